#include "parsing/transaction.h"

#include <algorithm>
#include <string_view>

#include <QLatin1StringView>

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
    // Upper-casing ASCII text leaves it ASCII, so a case-blind comparison finds the same; other
    // text (a dotless i upper-cases to I) takes the upper-cased copy. Statistics ask this of
    // every parsed message, so the ASCII case is a plain loop.
    const bool ascii = std::all_of(type.begin(), type.end(),
                                   [](QChar character) { return character.unicode() < 0x80; });
    if (!ascii)
        return type.toString().toUpper().contains(u"CREDIT");
    constexpr std::u16string_view credit = u"CREDIT";
    const auto upper = [](char16_t unit) {
        return unit >= u'a' && unit <= u'z' ? char16_t(unit - (u'a' - u'A')) : unit;
    };
    for (qsizetype start = 0; start + qsizetype(credit.size()) <= type.size(); ++start) {
        qsizetype matched = 0;
        while (matched < qsizetype(credit.size())
               && upper(type[start + matched].unicode()) == credit[std::size_t(matched)])
            ++matched;
        if (matched == qsizetype(credit.size()))
            return true;
    }
    return false;
}

bool Transaction::isCredit() const
{
    return isCreditType(type.text());
}

} // namespace korvis
