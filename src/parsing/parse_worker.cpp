#include "parsing/parse_worker.h"

#include "parsing/config.h"
#include "text/parallel_ranges.h"

#include <QHash>

#include <algorithm>
#include <memory>
#include <vector>

namespace korvis {

namespace {

// Large enough that handing out a range costs nothing beside parsing it, small enough that
// two threads finish close together.
constexpr qsizetype messagesPerRange = 2048;

// A parser of its own for one thread, with each distinct sender resolved to its bank once (a
// Messages database holds few senders with many messages each) and copied once, so that the
// messages of this thread share this thread's copy.
class ThreadParser
{
public:
    explicit ThreadParser(const ParseRequest &request)
        : m_config(ParsingConfig::fromJsonStrings(request.banksJson, request.patternsJson))
        , m_parser(m_config.parser())
    {}

    // Fills in the message of `record`, in its place in the list.
    void parse(const RawRecord &record, ScannedMessage &message)
    {
        const Sender &sender = senderOf(record.sender);
        message.rowId = record.rowId;
        message.sender = sender.text;
        message.body = record.text;
        // Held in UTC: the same instant as local time, but epochMs() is then a plain read
        // instead of a time-zone lookup, which filters and sorting do for every message.
        message.receivedAt = QDateTime::fromMSecsSinceEpoch(record.receivedMs, Qt::UTC);
        if (!sender.bank) {
            message.status = MatchStatus::unknownBank;
            return;
        }
        message.bankId = sender.bank->id;
        message.bankShortName = sender.bank->shortName;
        int ruleIndex = -1;
        message.transaction = m_parser.transactionOf(*sender.bank, record.text,
                                                     message.receivedAt, ruleIndex, &m_gaveUp);
        message.status = message.transaction ? MatchStatus::matched : MatchStatus::unmatched;
        if (!m_gaveUp.isEmpty()) {
            for (const int rule : std::as_const(m_gaveUp))
                ++m_exhausted[rule];
            m_gaveUp.clear();
        }
    }

    const ExhaustedRuleCounts &exhausted() const { return m_exhausted; }

private:
    struct Sender
    {
        QString text;
        const Bank *bank;
    };

    const Sender &senderOf(const QString &text)
    {
        auto found = m_senders.constFind(text);
        if (found == m_senders.cend()) {
            QString copy(text.constData(), text.size());
            found = m_senders.insert(copy, {copy, m_config.catalog().resolve(text)});
        }
        return *found;
    }

    ParsingConfig m_config;
    Parser m_parser;
    QHash<QString, Sender> m_senders;
    // The rules that gave up on the current message, and the tally over this thread's messages.
    QList<int> m_gaveUp;
    ExhaustedRuleCounts m_exhausted;
};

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

// The records come in order of time, which is not the order they lie in: without a hint, each
// record and its text is a wait on main memory. The record a few places ahead is fetched, and
// the text (with the header before it, which copying the text updates) of one nearer, whose
// record has arrived by then.
void prefetchAhead(const RawRecord *records, const std::vector<qsizetype> &order,
                   qsizetype position, qsizetype last)
{
#if defined(__GNUC__)
    constexpr qsizetype recordDistance = 16;
    constexpr qsizetype textDistance = 8;
    if (position + recordDistance < last)
        __builtin_prefetch(&records[order[std::size_t(position + recordDistance)]]);
    if (position + textDistance < last) {
        const auto *text = reinterpret_cast<const char *>(
            records[order[std::size_t(position + textDistance)]].text.constData());
        __builtin_prefetch(text - sizeof(QArrayData));
        __builtin_prefetch(text);
    }
#else
    Q_UNUSED(records);
    Q_UNUSED(order);
    Q_UNUSED(position);
    Q_UNUSED(last);
#endif
}

} // namespace

QList<ScannedMessage> parseMessages(const ParseRequest &request, ExhaustedRuleCounts *exhausted,
                                    int threadCount)
{
    // One configuration per thread, the first built here so that a broken one fails before
    // any work: with nothing shared, not even the reference counts of the texts that every
    // message copies from it (a bank's name, a rule's type and description), the threads never
    // wait on each other's caches.
    std::vector<std::unique_ptr<ThreadParser>> parsers(std::size_t(rangeThreads(threadCount)));
    parsers.front() = std::make_unique<ThreadParser>(request);

    const std::vector<qsizetype> order = newestFirst(request.records);
    QList<ScannedMessage> messages(request.records.size());
    ScannedMessage *const placed = messages.data();
    const RawRecord *const records = request.records.constData();
    forEachRange(messages.size(), messagesPerRange, threadCount,
                 [&](int thread, qsizetype first, qsizetype last) {
                     std::unique_ptr<ThreadParser> &parser = parsers[std::size_t(thread)];
                     if (!parser)
                         parser = std::make_unique<ThreadParser>(request);
                     for (qsizetype position = first; position < last; ++position) {
                         prefetchAhead(records, order, position, last);
                         const RawRecord &record = records[order[std::size_t(position)]];
                         parser->parse(record, placed[position]);
                     }
                 });
    if (exhausted) {
        for (const std::unique_ptr<ThreadParser> &parser : parsers) {
            if (!parser)
                continue;
            for (const auto &[rule, count] : parser->exhausted())
                (*exhausted)[rule] += count;
        }
    }
    return messages;
}

} // namespace korvis
