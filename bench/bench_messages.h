/*
 * Makes up parsed messages directly, without running the parser. Every field is fixed or computed
 * from the index, so calls with the same count give equal lists. The list runs oldest first, with
 * row ids from 1.
 */
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "parsing/scanned_message.h"

namespace korvis::bench {

// `count` parsed bank messages, one a minute, each with a transaction of every field and the
// message text it came from: what the export and the bundle write.
inline QList<ScannedMessage> parsedTransactions(int count)
{
    QList<ScannedMessage> messages;
    messages.reserve(count);
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    for (int index = 0; index < count; ++index) {
        Transaction transaction;
        transaction.amount = 1234.5 + index;
        transaction.reference = QStringLiteral("FT24%1").arg(index, 8, 10, QChar(u'0'));
        // The last four digits repeat after 10,000 messages: index 42 and index 10,042 both give
        // 1*****0042, while their references differ.
        transaction.account = QStringLiteral("1*****%1").arg(index % 10'000, 4, 10, QChar(u'0'));
        transaction.balance = QStringLiteral("10250.75");
        transaction.type = index % 3 ? QStringLiteral("DEBIT") : QStringLiteral("CREDIT");
        transaction.serviceCharge = 10.0;
        transaction.vat = 1.5;
        transaction.timestamp = start.addSecs(index * 60);
        ScannedMessage message;
        message.rowId = index + 1;
        message.sender = QStringLiteral("CBE");
        message.body =
            QStringLiteral("Dear Customer, your Account %1 has been debited with ETB %2. "
                           "Current Balance is ETB 10,250.75. Ref No %3")
                .arg(*transaction.account)
                .arg(transaction.amount, 0, 'f', 2)
                .arg(*transaction.reference);
        message.status = MatchStatus::matched;
        message.receivedAt = *transaction.timestamp;
        // Cycles through ids 1 to 16: index 15 gives 16, index 16 gives 1 again.
        message.bankId = 1 + index % 16;
        // Moved only here, since the body and the receive time above are read from this
        // transaction.
        message.transaction = std::move(transaction);
        messages.append(std::move(message));
    }
    return messages;
}

} // namespace korvis::bench
