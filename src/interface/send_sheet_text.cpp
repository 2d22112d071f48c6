/*
 * Turns a set of sendable messages, or a date, into text for the user; both functions depend on
 * their argument alone and keep no state.
 */
#include "interface/send_sheet_text.h"

#include "interface/kit/format.h"

namespace korvis::ui {

QString sendSummary(const SendableMessages &sendable)
{
    if (sendable.count == 0)
        return QStringLiteral("Nothing to send — the current filters leave no bank messages.");
    return QStringLiteral("%1 bank messages from %2 to %3 (%4 parsed here). Korvis parses them "
                          "again on the phone and skips anything it already has, so overlapping "
                          "dates are safe.")
        .arg(Format::count(sendable.count), Format::dateOnly(sendable.first),
             Format::dateOnly(sendable.last), Format::count(sendable.parsed));
}

QString bundleFileName(QDate day)
{
    // Padding month and day to two digits makes the names sort by date as plain text.
    return QStringLiteral("korvis-history-%1-%2-%3.json")
        .arg(day.year())
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

} // namespace korvis::ui
