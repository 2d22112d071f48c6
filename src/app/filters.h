#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include "parsing/scanned_message.h"

namespace korvis {

// Local calendar days as half-open ranges of Unix milliseconds. Only the day of the given
// date-time counts (taken in local time when the value carries another zone); its time of
// day is ignored. Expects a valid date-time.
namespace DayBounds {

// The first instant of the day: local midnight, or, where a daylight-saving jump skips
// midnight, the first local time that exists on that day.
qint64 start(const QDateTime &date);

// The first instant of the next calendar day (day + 1 by the calendar, never + 24 hours), so
// that days of 23 or 25 hours are covered exactly.
qint64 endExclusive(const QDateTime &date);

} // namespace DayBounds

// The date range and excluded senders that decide the export scope. Built with designated
// initialisers, e.g. ExportFilter{.fromEnabled = true, .from = day}; a filter built without
// any admits every message.
struct ExportFilter
{
    // The bounds worked out once, for narrowing many messages: working out a local day's
    // bounds asks the system's zone rules, too slow to repeat for every message.
    struct Prepared
    {
        QSet<QString> excluded;
        std::optional<qint64> fromMs;
        std::optional<qint64> toMs;

        bool includes(const ScannedMessage &message) const;
        // The date range's part of includes, for a message received at `epochMs`.
        bool admitsTime(qint64 epochMs) const
        {
            return (!fromMs || epochMs >= *fromMs) && (!toMs || epochMs < *toMs);
        }
    };

    bool fromEnabled = false;
    // Its calendar day is the first day exported.
    QDateTime from = QDateTime::currentDateTime();
    bool toEnabled = false;
    // Its calendar day is the last day exported.
    QDateTime to = QDateTime::currentDateTime();
    // Senders left out, compared exactly (case-sensitive) with ScannedMessage::sender.
    QSet<QString> excluded;

    // Views hand edits on as a new filter: this names that intent. The set is shared until
    // either side changes it, and never changes for the other side.
    ExportFilter copy() const { return *this; }

    bool isActive() const { return fromEnabled || toEnabled || !excluded.isEmpty(); }
    // The first millisecond admitted, when the lower bound applies.
    std::optional<qint64> fromMs() const;
    // The first millisecond no longer admitted, when the upper bound applies.
    std::optional<qint64> toMs() const;

    Prepared prepared() const;
    // Not excluded, and received in [fromMs, toMs). A filter whose From day lies after its
    // To day admits nothing while both bounds apply.
    bool includes(const ScannedMessage &message) const;
    // This filter with the bounds that are not in force moved to the days of the oldest and
    // the newest dated message of `messages` (newest first, as a load gives them), so that
    // ticking a bound narrows nothing until its day is changed. Bounds in force stay.
    ExportFilter fittedTo(const QList<ScannedMessage> &messages) const;
};

// The sidebar's narrowing: all messages, one match status, one bank, or the messages one rule
// parsed (chosen in the rules sheet). Only the ledger is narrowed by it; the export scope is not.
class Lens
{
public:
    enum class Kind { all, status, bank, rule };

    // The all-messages lens.
    Lens() = default;

    static const Lens &all();
    // The three status lenses, titled "Parsed", "Unmatched" and "Non-bank".
    static const Lens &parsed();
    static const Lens &unmatched();
    static const Lens &nonBank();
    // The constant status lens of `status`.
    static const Lens &forStatus(MatchStatus status);
    // A status lens with a title of the caller's choosing; equal to the constant of its status.
    static Lens statusLens(MatchStatus status, QString label);
    static Lens bank(qint64 bankId);
    // The messages parsed by the rule at `ruleIndex` of the configuration, titled `label`.
    static Lens rule(int ruleIndex, QString label);

    Kind kind() const { return m_kind; }
    bool isBank() const { return m_kind == Kind::bank; }
    // Meaningful for status lenses only.
    MatchStatus status() const { return m_status; }
    // The toolbar title of a status or rule lens; empty for the other kinds.
    const QString &label() const { return m_label; }
    // Meaningful for bank lenses only.
    qint64 bankId() const { return m_bankId; }
    // Meaningful for rule lenses only.
    int ruleIndex() const { return m_ruleIndex; }

    bool admits(const ScannedMessage &message) const;
    // The same for a message of that status, bank and rule (-1: unknown, which a rule lens
    // never admits); inline, as the ledger asks it of every message at every keystroke.
    bool admits(MatchStatus status, std::optional<qint64> bankId, int ruleIndex = -1) const
    {
        switch (m_kind) {
        case Kind::all:
            return true;
        case Kind::status:
            return status == m_status;
        case Kind::rule:
            return status == MatchStatus::matched && ruleIndex == m_ruleIndex;
        case Kind::bank:
            break;
        }
        return bankId && *bankId == m_bankId;
    }

    // Same kind, and the same status, bank id or rule; a lens's label is not compared.
    friend bool operator==(const Lens &left, const Lens &right) noexcept;

private:
    Lens(Kind kind, MatchStatus status, QString label, qint64 bankId);

    Kind m_kind = Kind::all;
    MatchStatus m_status = MatchStatus::matched;
    QString m_label;
    qint64 m_bankId = 0;
    int m_ruleIndex = -1;
};

// Consistent with operator==: the label takes no part, and a bank lens hashes "bank" with its id.
size_t qHash(const Lens &lens, size_t seed = 0) noexcept;

} // namespace korvis
