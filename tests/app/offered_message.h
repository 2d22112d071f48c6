#pragma once

#include <QDateTime>
#include <QString>

#include "parsing/scanned_message.h"

namespace korvis::testing {

// A message offered to a send: from CBE, received on 7 March 2025 at 12:30, of bank 1 unless
// it is of no bank.
inline ScannedMessage offeredMessage(qint64 rowId, MatchStatus status,
                                     QString body = QStringLiteral("Birr 1"))
{
    ScannedMessage scanned;
    scanned.rowId = rowId;
    scanned.sender = QStringLiteral("CBE");
    scanned.body = std::move(body);
    scanned.receivedAt = QDateTime(QDate(2025, 3, 7), QTime(12, 30));
    scanned.hasDate = true;
    scanned.status = status;
    if (status != MatchStatus::unknownBank)
        scanned.bankId = 1;
    return scanned;
}

} // namespace korvis::testing
