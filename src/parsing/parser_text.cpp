#include "parsing/parser_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include <QVarLengthArray>

#include "parsing/ecma/regex.h"
#include "text/shared_part.h"
#include "text/standard_trim.h"
#include "text/text_arena.h"

namespace korvis::parser_text {

namespace {

bool isAsciiDigit(QChar character)
{
    return character.unicode() >= u'0' && character.unicode() <= u'9';
}

// Tab and the Unicode space separators; deliberately no line breaks.
bool isInlineSpace(char16_t unit)
{
    return unit == u' ' || unit == u'\t' || unit == 0x00A0 || unit == 0x1680
           || (unit >= 0x2000 && unit <= 0x200A) || unit == 0x202F || unit == 0x205F
           || unit == 0x3000;
}

// Sign, digits with at most one point (at least one digit), optional exponent with digits.
bool isDecimalText(QStringView text)
{
    qsizetype position = 0;
    const auto digitsFrom = [&text, &position] {
        const qsizetype start = position;
        while (position < text.size() && isAsciiDigit(text[position]))
            ++position;
        return position - start;
    };
    if (position < text.size() && (text[position] == u'+' || text[position] == u'-'))
        ++position;
    qsizetype mantissaDigits = digitsFrom();
    if (position < text.size() && text[position] == u'.') {
        ++position;
        mantissaDigits += digitsFrom();
    }
    if (mantissaDigits == 0)
        return false;
    if (position < text.size() && (text[position] == u'e' || text[position] == u'E')) {
        ++position;
        if (position < text.size() && (text[position] == u'+' || text[position] == u'-'))
            ++position;
        if (digitsFrom() == 0)
            return false;
    }
    return position == text.size();
}

// The value of a decimal text without exponent and with at most 15 digits, which is every
// amount a message holds, worked out without a conversion to bytes; none for another text.
// Its digits as a whole number and the power of ten of its fraction are both exact doubles,
// so their quotient is the correctly rounded value, the one from_chars finds.
std::optional<double> shortDecimal(QStringView text)
{
    constexpr std::array<double, 16> powersOfTen = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    std::int64_t digits = 0;
    int digitCount = 0;
    int fractionDigits = 0;
    bool inFraction = false;
    for (const QChar character : text) {
        if (character == u'.' && !inFraction) {
            inFraction = true;
            continue;
        }
        if (!isAsciiDigit(character) || ++digitCount > 15)
            return std::nullopt;
        digits = digits * 10 + (character.unicode() - u'0');
        fractionDigits += inFraction ? 1 : 0;
    }
    const double value = double(digits) / powersOfTen[std::size_t(fractionDigits)];
    return negative ? -value : value;
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar character) { return character.unicode() < 0x80; });
}

// Room for any amount a message holds; a longer text is cleaned on the heap.
using NumberBuffer = QVarLengthArray<char16_t, 64>;

// `text` cleaned as `number` describes: a view into `text`, or into `buffer` when commas had to
// be taken out.
QStringView cleanNumber(QStringView text, NumberBuffer &buffer)
{
    if (text.contains(u',')) {
        for (const QChar character : text) {
            if (character != u',')
                buffer.append(character.unicode());
        }
        text = QStringView(buffer.constData(), buffer.size());
    }
    QStringView cleaned = trimSpaces(text);
    if (!cleaned.isEmpty() && !isAsciiDigit(cleaned.back()) && cleaned.back() != u'.')
        cleaned.chop(1);
    while (cleaned.endsWith(u'.'))
        cleaned.chop(1);
    return cleaned;
}

struct LoosePatterns
{
    std::array<EcmaRegex, 3> expressions;
};

const LoosePatterns &loosePatterns()
{
    static const LoosePatterns patterns = [] {
        const EcmaRegexOptions options{.ignoreCase = true, .multiline = false, .dotAll = false};
        return LoosePatterns{{
            EcmaRegex::compile(
                QStringLiteral(R"(from\s+(.+?)\s+(?:to|on|at|ref|reference|transaction|balance))"),
                options),
            EcmaRegex::compile(
                QStringLiteral(R"(by\s+(.+?)\s+(?:on|through|ref|reference|transaction|balance))"),
                options),
            EcmaRegex::compile(
                QStringLiteral(
                    R"(with\s+agent\s+(.+?)\s+(?:on|at|ref|reference|transaction|balance))"),
                options),
        }};
    }();
    return patterns;
}

constexpr std::array<const char16_t *, 3> excludedPayerPhrases = {u"your account", u"your telebirr",
                                                                  u"your mpesa"};

} // namespace

std::optional<QString> number(std::optional<QStringView> text, const QString &source,
                              TextArena *arena)
{
    if (!text)
        return std::nullopt;
    NumberBuffer buffer;
    const QStringView cleaned = cleanNumber(*text, buffer);
    // Separators taken out leave the cleaned text in `buffer`. The arena hands out an empty
    // text as a null one, which a transaction reads as no number.
    if (arena && !buffer.isEmpty() && !cleaned.isEmpty())
        return arena->add(cleaned);
    return sharedPart(source, cleaned);
}

std::optional<double> amount(std::optional<QStringView> text)
{
    if (!text)
        return std::nullopt;
    NumberBuffer buffer;
    return toDouble(cleanNumber(*text, buffer));
}

std::optional<InternedText> flow(std::optional<QStringView> text)
{
    static const InternedText debit(QStringLiteral("DEBIT"));
    static const InternedText credit(QStringLiteral("CREDIT"));
    if (!text)
        return std::nullopt;
    const auto contains = [&text](QLatin1StringView lowerWord) {
        // ASCII text lower-cases letter by letter within ASCII: no lowered copy is needed.
        if (isAscii(*text))
            return text->contains(lowerWord, Qt::CaseInsensitive);
        return text->toString().toLower().contains(lowerWord);
    };
    if (contains(QLatin1StringView("debit")))
        return debit;
    if (contains(QLatin1StringView("credit")))
        return credit;
    return std::nullopt;
}

std::optional<double> toDouble(std::optional<QStringView> text)
{
    if (!text)
        return std::nullopt;
    const QStringView trimmed = standardTrim(*text);
    if (!isDecimalText(trimmed))
        return std::nullopt;
    if (const auto exact = shortDecimal(trimmed))
        return exact;
    // Decimal text is ASCII, so each unit is one byte; a text longer than any amount still
    // parses, on the heap.
    QVarLengthArray<char, 64> ascii(trimmed.size());
    for (qsizetype index = 0; index < trimmed.size(); ++index)
        ascii[index] = char(trimmed[index].unicode());
    const char *first = ascii.constData();
    const char *const last = first + ascii.size();
    if (*first == '+')
        ++first; // from_chars takes no plus sign
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // An amount too large for a double would be written out as infinity: refuse it instead.
    if (error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

QStringView trimSpaces(QStringView text)
{
    while (!text.isEmpty() && isInlineSpace(text.front().unicode()))
        text = text.sliced(1);
    while (!text.isEmpty() && isInlineSpace(text.back().unicode()))
        text.chop(1);
    return text;
}

std::optional<QStringView> loosePayer(QStringView text)
{
    for (const EcmaRegex &expression : loosePatterns().expressions) {
        const EcmaMatch match = expression.match(text);
        if (!match)
            continue;
        const QStringView payer = trimSpaces(match.capturedView(1));
        if (payer.isEmpty())
            continue;
        const QString lowered = payer.toString().toLower();
        bool excluded = false;
        for (const char16_t *phrase : excludedPayerPhrases)
            excluded = excluded || lowered.contains(QStringView(phrase));
        if (!excluded)
            return payer;
    }
    return std::nullopt;
}

} // namespace korvis::parser_text
