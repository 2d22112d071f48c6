#include "parsing/transaction.h"

#include <algorithm>

namespace korvis {

QString matchStatusText(MatchStatus status)
{
    switch (status) {
    case MatchStatus::matched:
        return QStringLiteral("matched");
    case MatchStatus::unmatched:
        return QStringLiteral("unmatched");
    case MatchStatus::unknownBank:
        break;
    }
    return QStringLiteral("unknownBank");
}

std::optional<QString> Transaction::counterparty() const
{
    if (receiver && !receiver->isEmpty())
        return receiver;
    if (creditor && !creditor->isEmpty())
        return creditor;
    return std::nullopt;
}

bool isCreditType(QStringView type)
{
    // Upper-casing ASCII text leaves it ASCII, so a case-blind search finds the same; other
    // text (a dotless i upper-cases to I) takes the upper-cased copy.
    const bool ascii = std::all_of(type.begin(), type.end(),
                                   [](QChar character) { return character.unicode() < 0x80; });
    if (ascii)
        return type.contains(QLatin1StringView("CREDIT"), Qt::CaseInsensitive);
    return type.toString().toUpper().contains(u"CREDIT");
}

bool Transaction::isCredit() const
{
    return isCreditType(type);
}

} // namespace korvis
