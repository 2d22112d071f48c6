#include "parsing/transaction.h"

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
    return type.toString().toUpper().contains(u"CREDIT");
}

bool Transaction::isCredit() const
{
    return isCreditType(type);
}

} // namespace korvis
