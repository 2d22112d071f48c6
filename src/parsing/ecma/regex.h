#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

namespace korvis {

// Raised when a pattern is not valid ECMAScript. what() is a one-line reason suitable for the
// rule-health report, with the offset where the pattern goes wrong when there is one.
class EcmaSyntaxError : public std::runtime_error
{
public:
    explicit EcmaSyntaxError(const std::string &reason, qsizetype offset = -1)
        : std::runtime_error(reason)
        , m_offset(offset)
    {}

    // The UTF-16 offset into the pattern where it stops being valid; -1 when not known.
    qsizetype offset() const { return m_offset; }

private:
    qsizetype m_offset;
};

struct EcmaRegexOptions
{
    bool ignoreCase = true;
    bool multiline = true;
    bool dotAll = true;
    // Runs the pattern on the backtracking matcher even where PCRE2 would do (to compare them).
    bool exactMatcherOnly = false;
};

enum class EcmaMatchStatus {
    matched,
    noMatch,
    gaveUp,      // the search ran into the engine's step, depth or memory limits
    engineError, // the engine failed for another reason
};

// Start and end offsets of each group of a match, in pairs from group 0. Held in place for the
// group counts that rules have, so that a match allocates nothing.
using CaptureOffsets = QVarLengthArray<qsizetype, 32>;

// The outcome of a search, and when it matched, where. Offsets are UTF-16 code units into the
// subject; a group that did not take part in the match has start and end -1.
class EcmaMatch
{
public:
    explicit EcmaMatch(EcmaMatchStatus status = EcmaMatchStatus::noMatch);
    EcmaMatch(QStringView subject, CaptureOffsets offsets);

    EcmaMatchStatus status() const { return m_status; }
    bool matched() const { return m_status == EcmaMatchStatus::matched; }
    explicit operator bool() const { return matched(); }

    int groupCount() const; // including group 0, the whole match
    bool hasCaptured(int group) const;
    qsizetype capturedStart(int group) const;
    qsizetype capturedEnd(int group) const;
    // The group's text as a view into the subject; a null view when the group is unset.
    QStringView capturedView(int group) const;
    std::optional<QString> captured(int group) const;

private:
    EcmaMatchStatus m_status;
    QStringView m_subject;
    CaptureOffsets m_offsets;
};

// The work that several searches of one subject may do between them, in the engines' steps;
// each search draws what it spends, and once it is spent every further search gives up at once.
class EcmaWorkBudget
{
public:
    explicit EcmaWorkBudget(std::uint64_t steps)
        : m_remaining(steps)
    {}

    std::uint64_t remaining() const { return m_remaining; }
    void spend(std::uint64_t steps) { m_remaining -= std::min(steps, m_remaining); }

private:
    std::uint64_t m_remaining;
};

// An ECMAScript regular expression, as JavaScript's `new RegExp(source, flags)` without the
// `u` flag treats it, compiled once onto PCRE2 (16-bit, JIT), or onto our own backtracking
// matcher when PCRE2 cannot express it exactly. Immutable and cheap to copy; safe to match from
// several threads at once.
class EcmaRegex
{
public:
    // The most work one search may do, and a pattern's greatest length in UTF-16 units: no real
    // rule comes near either, and a longer pattern is refused before it is parsed.
    static constexpr std::uint64_t searchSteps = std::uint64_t(1) << 25;
    static constexpr qsizetype longestPattern = 16 * 1024;

    // Throws EcmaSyntaxError.
    static EcmaRegex compile(const QString &source, EcmaRegexOptions options = {});

    // The leftmost match at or after `from`. A pattern that backtracks catastrophically on this
    // subject gives up at the engines' limits instead of stalling.
    EcmaMatch match(QStringView subject, qsizetype from = 0) const;
    // The same search, doing at most what is left of `budget` and drawing what it spends.
    EcmaMatch match(QStringView subject, qsizetype from, EcmaWorkBudget &budget) const;

    // The number of the named group, or -1 when the pattern has no group of that name.
    int groupNumber(QStringView name) const;
    int captureCount() const;       // capturing groups, not counting group 0
    QStringList groupNames() const; // in order of their group numbers

    // Why the pattern runs on the backtracking matcher; empty when it runs on PCRE2.
    QString exactMatcherReason() const;

    // The PCRE2 pattern text the front end produced (for diagnostics and tests); empty on the
    // backtracking matcher.
    QString translatedPattern() const;

private:
    struct Compiled;
    explicit EcmaRegex(std::shared_ptr<const Compiled> compiled);
    std::shared_ptr<const Compiled> m_compiled;
};

} // namespace korvis
