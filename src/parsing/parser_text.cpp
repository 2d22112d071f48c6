#include "parsing/parser_text.h"

#include "parsing/ecma_regex.h"
#include "text/standard_trim.h"

#include <array>
#include <charconv>
#include <string>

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

constexpr std::array<const char16_t *, 3> excludedPayerPhrases = {
    u"your account", u"your telebirr", u"your mpesa"};

} // namespace

std::optional<QString> number(std::optional<QStringView> text)
{
    if (!text)
        return std::nullopt;
    QString withoutCommas = text->toString();
    withoutCommas.remove(u',');
    QStringView cleaned = trimSpaces(withoutCommas);
    if (!cleaned.isEmpty() && !isAsciiDigit(cleaned.back()) && cleaned.back() != u'.')
        cleaned.chop(1);
    while (cleaned.endsWith(u'.'))
        cleaned.chop(1);
    return cleaned.toString();
}

std::optional<QString> flow(std::optional<QStringView> text)
{
    if (!text)
        return std::nullopt;
    const QString lowered = text->toString().toLower();
    if (lowered.contains(u"debit"))
        return QStringLiteral("DEBIT");
    if (lowered.contains(u"credit"))
        return QStringLiteral("CREDIT");
    return std::nullopt;
}

std::optional<double> toDouble(std::optional<QStringView> text)
{
    if (!text)
        return std::nullopt;
    const QStringView trimmed = standardTrim(*text);
    if (!isDecimalText(trimmed))
        return std::nullopt;
    std::string ascii = trimmed.toLatin1().toStdString();
    const char *first = ascii.data();
    if (*first == '+')
        ++first; // from_chars takes no plus sign
    double value = 0;
    const auto [end, error] = std::from_chars(first, ascii.data() + ascii.size(), value);
    // An amount too large for a double would be written out as infinity: refuse it instead.
    if (error != std::errc() || end != ascii.data() + ascii.size())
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

std::optional<QString> loosePayer(QStringView text)
{
    for (const EcmaRegex &expression : loosePatterns().expressions) {
        const std::optional<EcmaMatch> match = expression.match(text);
        if (!match)
            continue;
        const QStringView payer = trimSpaces(match->capturedView(1));
        if (payer.isEmpty())
            continue;
        const QString lowered = payer.toString().toLower();
        bool excluded = false;
        for (const char16_t *phrase : excludedPayerPhrases)
            excluded = excluded || lowered.contains(QStringView(phrase));
        if (!excluded)
            return payer.toString();
    }
    return std::nullopt;
}

} // namespace korvis::parser_text
