/*
 * Decides whether a sender is a phone number in one pass over its address, which ends at the first
 * character that cannot belong to one.
 */
#include "messages/sender_filter.h"

#include "text/filter_tag.h"

namespace korvis::SenderFilter {

namespace {

constexpr qsizetype minimumPersonalDigits = 7;

bool isSeparator(QChar character)
{
    switch (character.unicode()) {
    case u' ':
    case u'-':
    case u'(':
    case u')':
    case u'.':
        return true;
    default:
        return false;
    }
}

} // namespace

bool isPersonalNumber(QStringView sender)
{
    qsizetype digits = 0;
    bool plusAllowed = true; // only as the first character left after the separators
    for (const QChar character : splitFilterTag(sender).address) {
        if (isSeparator(character))
            continue;
        // A plus counts as leading even after a bracket, as in "(+12) 345-67", which has seven
        // digits and passes; in "1+234567" it ends the check with false.
        const bool leadingPlus = plusAllowed && character == u'+';
        plusAllowed = false;
        if (leadingPlus)
            continue;
        if (character < u'0' || character > u'9')
            return false;
        ++digits;
    }
    return digits >= minimumPersonalDigits;
}

} // namespace korvis::SenderFilter
