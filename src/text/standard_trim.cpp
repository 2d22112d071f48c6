/*
 * Classifies single UTF-16 code units as white space and trims by moving two indexes inwards,
 * copying only when an owned string really gets shorter.
 */
#include "text/standard_trim.h"

namespace korvis {

bool isStandardSpace(char16_t codeUnit) noexcept
{
    // Almost every code unit of real text lands in this gap; decide it with two comparisons.
    if (codeUnit > u' ' && codeUnit < 0x85)
        return false;
    if (codeUnit <= u' ')
        return codeUnit == u' ' || (codeUnit >= 0x09 && codeUnit <= 0x0D);
    // Only 0x85 and above get this far, so two values settle everything below 0x1680.
    if (codeUnit < 0x1680)
        return codeUnit == 0x85 || codeUnit == 0xA0;
    if (codeUnit >= 0x2000 && codeUnit <= 0x200A)
        return true;
    switch (codeUnit) {
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return false;
    }
}

QStringView standardTrim(QStringView text) noexcept
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Text made up of spaces alone moves `begin` up to `end`, which leaves an empty view and
    // nothing for the second loop.
    while (begin < end && isStandardSpace(text[begin].unicode()))
        ++begin;
    while (end > begin && isStandardSpace(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

QString standardTrim(const QString &text)
{
    const QStringView trimmed = standardTrim(QStringView(text));
    // Trimming can only shorten, so equal sizes mean that nothing was removed.
    if (trimmed.size() == text.size())
        return text;
    return trimmed.toString();
}

} // namespace korvis
