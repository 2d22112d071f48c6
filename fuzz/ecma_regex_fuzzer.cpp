// Any pattern, compiled with the flags of the first byte, then matched against the text that
// follows the first NUL: syntax errors are answers, and every match stays inside the text.
// Where PCRE2 runs the pattern, the backtracking matcher runs it too and must find the same
// match with the same captures (unless one of them gives up at its step limit).
#include <cstdlib>

#include "fuzz_input.h"
#include "parsing/ecma/regex.h"

namespace {

// The subject as UTF-16 code units taken two bytes at a time when the flags ask for it, so
// that lone surrogates and every other unit reach the matcher; as UTF-8 otherwise.
QString subjectOf(QByteArrayView bytes, bool rawUnits)
{
    if (!rawUnits)
        return QString::fromUtf8(bytes);
    QString subject;
    for (qsizetype index = 0; index + 1 < bytes.size(); index += 2) {
        subject.append(
            QChar(char16_t(std::uint8_t(bytes[index]) | std::uint8_t(bytes[index + 1]) << 8)));
    }
    return subject;
}

void checkMatch(const korvis::EcmaMatch &match, const korvis::EcmaRegex &regex,
                const QString &subject, qsizetype from)
{
    if (match.groupCount() != regex.captureCount() + 1 || !match.hasCaptured(0)
        || match.capturedStart(0) < from)
        std::abort();
    for (int group = 0; group < match.groupCount(); ++group) {
        if (!match.hasCaptured(group))
            continue;
        const qsizetype start = match.capturedStart(group);
        const qsizetype end = match.capturedEnd(group);
        if (start < 0 || start > end || end > subject.size())
            std::abort();
        if (match.capturedView(group).size() != end - start)
            std::abort();
    }
}

bool sameMatch(const korvis::EcmaMatch &first, const korvis::EcmaMatch &second)
{
    if (first.status() != second.status() || first.groupCount() != second.groupCount())
        return false;
    for (int group = 0; group < first.groupCount(); ++group) {
        if (first.capturedStart(group) != second.capturedStart(group)
            || first.capturedEnd(group) != second.capturedEnd(group))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace korvis;
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    const auto [patternBytes, subjectBytes] =
        fuzzing::splitAtNul(fuzzing::bytesOf(data + 1, size - 1));
    EcmaRegexOptions options;
    options.ignoreCase = flags & 1;
    options.multiline = flags & 2;
    options.dotAll = flags & 4;

    std::optional<EcmaRegex> regex;
    try {
        regex = EcmaRegex::compile(QString::fromUtf8(patternBytes), options);
    } catch (const EcmaSyntaxError &) {
        return 0;
    }
    options.exactMatcherOnly = true;
    const EcmaRegex exact = EcmaRegex::compile(QString::fromUtf8(patternBytes), options);
    const bool compare = regex->exactMatcherReason().isEmpty();
    for (const QString &name : regex->groupNames()) {
        const int group = regex->groupNumber(name);
        if (group < 1 || group > regex->captureCount())
            std::abort();
    }

    // Every match of the text, as a global search would walk it; a few at most.
    const QString subject = subjectOf(subjectBytes, flags & 8);
    qsizetype from = 0;
    for (int round = 0; round < 8 && from <= subject.size(); ++round) {
        const EcmaMatch match = regex->match(subject, from);
        const EcmaMatch exactMatch = exact.match(subject, from);
        const bool gaveUp = match.status() == EcmaMatchStatus::gaveUp
                            || exactMatch.status() == EcmaMatchStatus::gaveUp;
        if (compare && !gaveUp && !sameMatch(match, exactMatch))
            std::abort();
        if (!match)
            break;
        checkMatch(match, *regex, subject, from);
        const qsizetype end = match.capturedEnd(0);
        from = end > from ? end : from + 1;
    }
    return 0;
}
