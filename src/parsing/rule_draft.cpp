#include "parsing/rule_draft.h"

#include <algorithm>

#include <QRegularExpression>

#include "parsing/ecma/character_sets.h"

namespace korvis {

namespace {

// Words of literal text kept before each field: enough to tell the field apart, few enough
// that a differently worded start of the message does not matter.
constexpr int contextWords = 2;

// As the pattern's \\s and \\d read them.
bool isSpace(QChar unit)
{
    return ecma::whiteSpaceSet().contains(unit.unicode());
}

bool isDigit(QChar unit)
{
    return unit >= u'0' && unit <= u'9';
}

QString escaped(QStringView literal)
{
    static const QString syntax = QStringLiteral("\\^$.*+?()[]{}|/");
    QString pattern;
    for (const QChar unit : literal) {
        if (syntax.contains(unit))
            pattern += u'\\';
        pattern += unit;
    }
    return pattern;
}

// Literal text as a pattern: runs of white space match any white space, runs of digits any
// digits (so dates, times, masked accounts and codes match other values), the rest itself.
QString generalised(QStringView literal)
{
    QString pattern;
    qsizetype index = 0;
    while (index < literal.size()) {
        const QChar unit = literal[index];
        if (isSpace(unit) || isDigit(unit)) {
            const bool space = isSpace(unit);
            while (index < literal.size()
                   && (space ? isSpace(literal[index]) : isDigit(literal[index])))
                ++index;
            pattern += space ? QStringLiteral("\\s+") : QStringLiteral("\\d+");
            continue;
        }
        pattern += escaped(literal.sliced(index, 1));
        ++index;
    }
    return pattern;
}

// Where the last `contextWords` words before `end` begin, not before `limit`.
qsizetype contextStart(QStringView text, qsizetype limit, qsizetype end)
{
    qsizetype start = end;
    int words = 0;
    // White space right before the field belongs to the context.
    while (start > limit && isSpace(text[start - 1]))
        --start;
    while (start > limit && words < contextWords) {
        while (start > limit && !isSpace(text[start - 1]))
            --start;
        ++words;
        if (words == contextWords)
            break;
        while (start > limit && isSpace(text[start - 1]))
            --start;
    }
    return start;
}

QString valuePattern(DraftField field, bool followedByText)
{
    switch (field) {
    case DraftField::Amount:
    case DraftField::Balance:
    case DraftField::ServiceCharge:
    case DraftField::Vat:
        return QStringLiteral("\\d[\\d,]*(?:\\.\\d+)?");
    case DraftField::Reference:
        return QStringLiteral("[A-Za-z0-9]+");
    case DraftField::Account:
        return QStringLiteral("[\\w*]+");
    case DraftField::Type:
        return QStringLiteral("\\w+");
    case DraftField::Receiver:
    case DraftField::Creditor:
    case DraftField::Payer:
        // A name runs to the text that follows it, or else to the end of its sentence.
        return followedByText ? QStringLiteral(".+?") : QStringLiteral("[^.,\\n]+");
    }
    return QStringLiteral(".+?");
}

// The text after a name that tells where the name ends: up to and including the first word
// without a digit (the words with digits are generalised, so they cannot end a name alone).
// Empty when the message ends first.
QStringView textEndingName(QStringView text, qsizetype from)
{
    qsizetype end = from;
    while (end < text.size()) {
        while (end < text.size() && isSpace(text[end]))
            ++end;
        const qsizetype wordStart = end;
        while (end < text.size() && !isSpace(text[end]))
            ++end;
        const QStringView word = text.sliced(wordStart, end - wordStart);
        if (!word.isEmpty()
            && std::none_of(word.begin(), word.end(), [](QChar unit) { return isDigit(unit); }))
            return text.sliced(from, end - from);
    }
    return {};
}

bool isName(DraftField field)
{
    return field == DraftField::Receiver || field == DraftField::Creditor
           || field == DraftField::Payer;
}

} // namespace

QString groupNameOf(DraftField field)
{
    switch (field) {
    case DraftField::Amount:
        return QStringLiteral("amount");
    case DraftField::Reference:
        return QStringLiteral("reference");
    case DraftField::Account:
        return QStringLiteral("account");
    case DraftField::Balance:
        return QStringLiteral("balance");
    case DraftField::Receiver:
        return QStringLiteral("receiver");
    case DraftField::Creditor:
        return QStringLiteral("creditor");
    case DraftField::Payer:
        return QStringLiteral("payer");
    case DraftField::ServiceCharge:
        return QStringLiteral("serviceCharge");
    case DraftField::Vat:
        return QStringLiteral("vat");
    case DraftField::Type:
        return QStringLiteral("type");
    }
    return {};
}

QString labelOf(DraftField field)
{
    switch (field) {
    case DraftField::ServiceCharge:
        return QStringLiteral("service charge");
    case DraftField::Vat:
        return QStringLiteral("VAT");
    default:
        return groupNameOf(field);
    }
}

const QList<DraftField> &allDraftFields()
{
    static const QList<DraftField> fields = {
        DraftField::Amount,   DraftField::Reference, DraftField::Account, DraftField::Balance,
        DraftField::Receiver, DraftField::Creditor,  DraftField::Payer,   DraftField::ServiceCharge,
        DraftField::Vat,      DraftField::Type,
    };
    return fields;
}

QString draftPattern(QStringView text, QList<DraftSpan> spans)
{
    std::sort(spans.begin(), spans.end(), [](const DraftSpan &left, const DraftSpan &right) {
        return left.start < right.start;
    });
    QList<DraftSpan> kept;
    for (const DraftSpan &span : spans) {
        const bool valid = span.start >= 0 && span.start < span.end && span.end <= text.size();
        const bool overlaps = !kept.isEmpty() && span.start < kept.back().end;
        const bool repeated = std::any_of(kept.begin(), kept.end(), [&](const DraftSpan &other) {
            return other.field == span.field;
        });
        if (valid && !overlaps && !repeated)
            kept.append(span);
    }

    QString pattern;
    qsizetype previousEnd = 0;
    for (qsizetype index = 0; index < kept.size(); ++index) {
        const DraftSpan &span = kept[index];
        // A name ends where the literal text after it begins, so that text is kept whole.
        const bool afterName = index > 0 && isName(kept[index - 1].field);
        const qsizetype start =
            afterName ? previousEnd : contextStart(text, previousEnd, span.start);
        if (index > 0 && start > previousEnd)
            pattern += QStringLiteral(".*?");
        pattern += generalised(text.sliced(start, span.start - start));
        const bool last = index + 1 == kept.size();
        const bool bounded = !last || !textEndingName(text, span.end).isEmpty();
        pattern += QStringLiteral("(?<") + groupNameOf(span.field) + u'>'
                   + valuePattern(span.field, bounded) + u')';
        previousEnd = span.end;
    }
    if (!kept.isEmpty() && isName(kept.back().field))
        pattern += generalised(textEndingName(text, kept.back().end));
    return pattern;
}

QString draftType(QStringView message)
{
    // Letters of any script are parts of words, so neither "unreceived" nor "receivedé" says it.
    static const QRegularExpression credit(QStringLiteral("\\b(?:credited|received|deposited)\\b"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::UseUnicodePropertiesOption);
    return credit.match(message).hasMatch() ? QStringLiteral("CREDIT") : QStringLiteral("DEBIT");
}

} // namespace korvis
