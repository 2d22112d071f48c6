#include "parsing/parse_worker.h"

#include "parsing/config.h"


#include <algorithm>

namespace korvis {

QList<ScannedMessage> parseMessages(const ParseRequest &request)
{
    const ParsingConfig config =
        ParsingConfig::fromJsonStrings(request.banksJson, request.patternsJson);
    const Parser parser = config.parser();

    QList<ScannedMessage> messages;
    messages.reserve(request.records.size());
    for (const RawRecord &record : request.records) {
        // Held in UTC: the same instant as local time, but epochMs() is then a plain read
        // instead of a time-zone lookup, which filters and sorting do for every message.
        const QDateTime receivedAt = QDateTime::fromMSecsSinceEpoch(record.receivedMs, Qt::UTC);
        ParseOutcome outcome = parser.scan(record.text, receivedAt, record.sender);
        ScannedMessage message;
        message.id = QString::number(record.rowId);
        message.sender = record.sender;
        message.body = record.text;
        message.receivedAt = receivedAt;
        if (outcome.bank) {
            message.bankId = outcome.bank->id;
            message.bankShortName = outcome.bank->shortName;
        }
        message.status = outcome.status;
        message.transaction = std::move(outcome.transaction);
        messages.append(std::move(message));
    }
    // Stable, so that equal times keep the database's order and every run gives one list.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const ScannedMessage &left, const ScannedMessage &right) {
                         return left.epochMs() > right.epochMs();
                     });
    return messages;
}

} // namespace korvis
