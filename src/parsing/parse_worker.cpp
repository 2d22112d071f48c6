#include "parsing/parse_worker.h"

#include "parsing/config.h"
#include "text/parallel_ranges.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace korvis {

namespace {

// Large enough that handing out a range costs nothing beside parsing it, small enough that
// two threads finish close together.
constexpr qsizetype messagesPerRange = 2048;

// The bank of each distinct sender, resolved once: a Messages database holds few senders with
// many messages each.
class SenderBanks
{
public:
    explicit SenderBanks(const BankCatalog &catalog)
        : m_catalog(catalog)
    {
    }

    const Bank *bankOf(const QString &sender)
    {
        const auto found = m_banks.constFind(sender);
        if (found != m_banks.cend())
            return *found;
        const Bank *bank = m_catalog.resolve(sender);
        m_banks.insert(sender, bank);
        return bank;
    }

private:
    const BankCatalog &m_catalog;
    QHash<QString, const Bank *> m_banks;
};

ScannedMessage scanned(const Parser &parser, SenderBanks &banks, const RawRecord &record)
{
    // Held in UTC: the same instant as local time, but epochMs() is then a plain read
    // instead of a time-zone lookup, which filters and sorting do for every message.
    const QDateTime receivedAt = QDateTime::fromMSecsSinceEpoch(record.receivedMs, Qt::UTC);
    ParseOutcome outcome = parser.scanForBank(record.text, receivedAt, banks.bankOf(record.sender));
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
    return message;
}

// The record behind each position of the returned list. The order depends on the received
// times alone (equal times keep the scan's order), so it is fixed before any parsing and
// every thread can write its messages straight into their final places.
std::vector<qsizetype> newestFirst(const QList<RawRecord> &records)
{
    struct Key
    {
        qint64 receivedMs;
        qsizetype record;
    };
    std::vector<Key> keys;
    keys.reserve(std::size_t(records.size()));
    for (qsizetype record = 0; record < records.size(); ++record)
        keys.push_back({records[record].receivedMs, record});
    std::sort(keys.begin(), keys.end(), [](const Key &left, const Key &right) {
        return left.receivedMs != right.receivedMs ? left.receivedMs > right.receivedMs
                                                   : left.record < right.record;
    });
    std::vector<qsizetype> order;
    order.reserve(keys.size());
    for (const Key &key : keys)
        order.push_back(key.record);
    return order;
}

} // namespace

QList<ScannedMessage> parseMessages(const ParseRequest &request, int threadCount)
{
    const ParsingConfig config =
        ParsingConfig::fromJsonStrings(request.banksJson, request.patternsJson);
    const Parser parser = config.parser();

    const std::vector<qsizetype> order = newestFirst(request.records);
    QList<ScannedMessage> messages(request.records.size());
    ScannedMessage *const placed = messages.data();
    const RawRecord *const records = request.records.constData();
    forEachRange(messages.size(), messagesPerRange, threadCount,
                 [&](qsizetype first, qsizetype last) {
                     SenderBanks banks(parser.catalog());
                     for (qsizetype position = first; position < last; ++position) {
                         const RawRecord &record = records[order[std::size_t(position)]];
                         placed[position] = scanned(parser, banks, record);
                     }
                 });
    return messages;
}

} // namespace korvis
