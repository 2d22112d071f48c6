#include "messages/message_scan.h"
#include "messages/message_store.h"
#include "messages/sender_filter.h"

namespace korvis {

QList<RawRecord> readMessages(const QString &path, const ScanProgress &progress)
{
    const MessageStore store(path);
    const MessageSnapshot snapshot = store.snapshot();
    QList<RawRecord> records;
    if (snapshot.count == 0)
        return records; // nothing to read: one query in all

    qint64 after = 0;
    qint64 rowsRead = 0;
    while (after < snapshot.maxRowId) {
        const MessageBatch batch = store.readBatch(after, snapshot.maxRowId);
        rowsRead += batch.rowsFetched;
        for (const RawMessage &message : batch.messages) {
            if (message.text.isEmpty() || SenderFilter::isPersonalNumber(message.sender))
                continue;
            records.append({message.rowId, message.sender, message.text,
                            unixMillisecondsFromAppleDate(message.appleDate)});
        }
        if (progress)
            progress(rowsRead, records.size());
        // Counted by what the statement returned, so rows without a sender (which the store
        // leaves out) neither end the scan early nor keep it from moving past them.
        if (batch.rowsFetched == 0)
            break;
        after = batch.lastRowId;
        if (batch.rowsFetched < MessageStore::batchSize)
            break;
    }
    return records;
}

} // namespace korvis
