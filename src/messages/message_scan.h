#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QtGlobal>

#include "messages/message_source.h"
#include "messages/raw_record.h"

namespace korvis {

// Called once after every batch read that returned rows, with the rows the batches returned so
// far (before any row is skipped, rows without a sender included) and the candidates kept so
// far; never for a scan that finds no sender but personal numbers. It only observes: the
// scan's result does not depend on it.
using ScanProgress = std::function<void(qint64 rowsRead, qint64 candidates)>;

// Milliseconds from the Unix epoch to the Messages epoch, 2001-01-01T00:00:00 UTC.
constexpr qint64 appleEpochOffsetMs = 978307200000;

// Every candidate bank SMS of the Messages database of `source`, in ascending row id: rows with
// text whose sender is not a personal phone number, received time in Unix milliseconds.
// Reads in batches of row-id ranges up to the table's highest row id as the scan starts, so
// rows added meanwhile do not make the scan longer. Throws MessageStoreException.
QList<RawRecord> readMessages(const MessageSource &source, const ScanProgress &progress = {});

// The same for the Messages database file at `path`.
inline QList<RawRecord> readMessages(const QString &path, const ScanProgress &progress = {})
{
    return readMessages(MessageSource::databaseFile(path), progress);
}

// A Messages date (nanoseconds since 2001, truncated toward zero to milliseconds) as
// milliseconds since the Unix epoch.
constexpr qint64 unixMillisecondsFromAppleDate(qint64 appleDate)
{
    return appleDate / 1000000 + appleEpochOffsetMs;
}

} // namespace korvis
