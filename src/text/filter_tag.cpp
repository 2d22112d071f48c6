/*
 * Splits a trailing bracketed tag off a sender by scanning back from the closing bracket, and maps
 * such a tag to a folder name.
 */
#include "text/filter_tag.h"

#include "text/standard_trim.h"

namespace korvis {

namespace {

bool isLowercaseLetter(char16_t unit)
{
    return unit >= u'a' && unit <= u'z';
}

bool isTagCharacter(char16_t unit)
{
    return isLowercaseLetter(unit) || (unit >= u'0' && unit <= u'9') || unit == u'_';
}

} // namespace

TaggedSender splitFilterTag(QStringView sender) noexcept
{
    const QStringView trimmed = standardTrim(sender);
    if (!trimmed.endsWith(u')'))
        return {trimmed, {}};
    // Walks back over the tag's characters from the closing bracket to its opening one.
    qsizetype open = trimmed.size() - 2;
    // The bound is tested first because a lone ")" starts `open` at -1.
    while (open >= 0 && isTagCharacter(trimmed[open].unicode()))
        --open;
    const qsizetype tagStart = open + 1;
    // In "CBE(smsft)", 10 units long, `open` stops at 3, so the tag starts at 4 and spans 10 - 1 -
    // 4 = 5.
    const qsizetype tagLength = trimmed.size() - 1 - tagStart;
    if (open < 0 || trimmed[open] != u'(' || tagLength == 0
        || !isLowercaseLetter(trimmed[tagStart].unicode()))
        return {trimmed, {}};
    // "(smsft)" alone leaves an empty address.
    return {standardTrim(trimmed.first(open)), trimmed.sliced(tagStart, tagLength)};
}

QString filterFolderName(QStringView tag)
{
    if (tag == u"smsft")
        return QStringLiteral("Transactions");
    if (tag == u"smsfp")
        return QStringLiteral("Promotions");
    return tag.toString();
}

} // namespace korvis
