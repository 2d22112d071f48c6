#include "interface/send_sheet_text.h"

#include <algorithm>

#include "interface/kit/format.h"

namespace korvis::ui {

QString sendSummary(const QList<ScannedMessage> &eligible)
{
    if (eligible.isEmpty())
        return QStringLiteral("Nothing to send — the current filters leave no bank messages.");
    const auto byTime = [](const ScannedMessage &left, const ScannedMessage &right) {
        return left.receivedAt < right.receivedAt;
    };
    const auto [first, last] = std::minmax_element(eligible.begin(), eligible.end(), byTime);
    const auto parsed = std::count_if(eligible.begin(), eligible.end(), [](const auto &message) {
        return message.status == MatchStatus::matched;
    });
    return QStringLiteral("%1 bank messages from %2 to %3 (%4 parsed here). Korvis parses them "
                          "again on the phone and skips anything it already has, so overlapping "
                          "dates are safe.")
        .arg(Format::count(eligible.size()), Format::dateOnly(first->receivedAt),
             Format::dateOnly(last->receivedAt), Format::count(parsed));
}

QString bundleFileName(QDate day)
{
    return QStringLiteral("korvis-history-%1-%2-%3.json")
        .arg(day.year())
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

} // namespace korvis::ui
