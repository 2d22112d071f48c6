#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QtGlobal>

#include "messages/message_source.h"
#include "records/raw_record.h"
#include "text/apple_epoch.h"
#include "text/compact_optional.h"

namespace korvis {

// Called once after every batch read that returned rows, with the rows the batches returned so
// far (before any row is skipped, rows without a sender included) and the candidates kept so
// far; never for a scan that finds no sender but personal numbers. A scan that starts again
// counts again from nothing. It only observes: the scan's result does not depend on it.
using ScanProgress = std::function<void(qint64 rowsRead, qint64 candidates)>;

// Every candidate bank SMS of the Messages database of `source`, in ascending row id: rows with
// text whose sender is not a personal phone number, received time in Unix milliseconds.
// Reads in batches of row-id ranges up to the table's highest row id as the scan starts, so
// rows added meanwhile do not make the scan longer. The list is the database as it stood at
// one moment: a scan during which the files changed starts again, and after three such starts
// it fails (`query`, "the database kept changing…"). Throws MessageStoreException.
QList<RawRecord> readMessages(const MessageSource &source, const ScanProgress &progress = {});

// The same for the Messages database file at `path`.
inline QList<RawRecord> readMessages(const QString &path, const ScanProgress &progress = {})
{
    return readMessages(MessageSource::databaseFile(path), progress);
}

// Before macOS 10.13 and iOS 11 a Messages date counted seconds since 2001, since then
// nanoseconds; the sms.db of an older phone's backup still holds seconds. Nanoseconds pass
// this a hundred seconds into 2001, seconds not for three thousand years.
constexpr qint64 appleDatesInSecondsBelow = 100'000'000'000;

// A Messages date as milliseconds since the Unix epoch: a positive date below
// appleDatesInSecondsBelow counts seconds since 2001, any other nanoseconds (truncated toward
// zero to milliseconds).
constexpr qint64 unixMillisecondsFromAppleDate(qint64 appleDate)
{
    if (appleDate > 0 && appleDate < appleDatesInSecondsBelow)
        return appleDate * 1000 + appleEpochOffsetMs;
    return appleDate / 1000000 + appleEpochOffsetMs;
}

// The same for a date column that may be NULL, which gives no time at all.
inline OptionalMilliseconds unixMillisecondsFromAppleDate(std::optional<qint64> appleDate)
{
    return appleDate ? OptionalMilliseconds(unixMillisecondsFromAppleDate(*appleDate))
                     : OptionalMilliseconds();
}

} // namespace korvis
