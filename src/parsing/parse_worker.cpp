#include "parsing/parse_worker.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include <QHash>

#include "parsing/config.h"
#include "text/parallel_ranges.h"
#include "text/text_arena.h"

namespace korvis {

namespace {

// Large enough that handing out a range costs nothing beside parsing it, small enough that
// two threads finish close together.
constexpr qsizetype messagesPerRange = 2048;

// A parser of its own for one thread, with each distinct sender resolved to its bank and
// interned once (a Messages database holds few senders with many messages each).
class ThreadParser
{
public:
    explicit ThreadParser(const ParseRequest &request)
        : m_config(ParsingConfig::fromJsonStrings(request.banksJson, request.patternsJson,
                                                  request.userRules))
        , m_parser(m_config.parser())
    {}

    // Fills in the message of `record`, whose text is `text`, but for its verdict, in its place
    // in the list.
    void place(const RawRecord &record, QString text, ScannedMessage &message)
    {
        const Sender &sender = senderOf(record.sender);
        message.rowId = record.rowId;
        message.sender = sender.text;
        message.body = std::move(text);
        // Held in UTC: the same instant as local time, but epochMs() is then a plain read
        // instead of a time-zone lookup, which filters and sorting do for every message.
        message.receivedAt = QDateTime::fromMSecsSinceEpoch(record.timeMs(), Qt::UTC);
        message.hasDate = record.receivedMs.has_value();
        if (!sender.bank)
            return; // the default verdict: unknownBank
        message.bankId = sender.bank->id;
    }

    // Gives a placed message of a known bank its verdict and transaction.
    void parse(ScannedMessage &message)
    {
        if (!message.bankId)
            return;
        const Bank &bank = bankOf(*message.bankId);
        RulesOutcome outcome =
            m_parser.applyRules(bank, message.body, message.receivedAt, &m_numbers);
        message.transaction = std::move(outcome.transaction);
        message.status = message.transaction ? MatchStatus::matched : MatchStatus::unmatched;
        message.ruleIndex = outcome.ruleIndex;
        for (const int rule : std::as_const(outcome.exhaustedRules))
            ++m_exhausted[rule];
    }

    const ExhaustedRuleCounts &exhausted() const { return m_exhausted; }
    // Ready for another parse: the tally of the last one forgotten.
    void forgetTally() { m_exhausted.clear(); }

private:
    struct Sender
    {
        InternedText text;
        const Bank *bank;
    };

    const Sender &senderOf(const QString &text)
    {
        auto found = m_senders.constFind(text);
        if (found == m_senders.cend()) {
            const InternedText interned(text);
            found = m_senders.insert(interned, {interned, m_config.catalog().resolve(text)});
        }
        return *found;
    }

    // Messages of one bank come in runs, so the last bank answers most lookups.
    const Bank &bankOf(qint64 id)
    {
        if (!m_lastBank || m_lastBank->id != id)
            m_lastBank = m_config.catalog().bank(id);
        return *m_lastBank;
    }

    ParsingConfig m_config;
    Parser m_parser;
    QHash<QString, Sender> m_senders;
    const Bank *m_lastBank = nullptr;
    // The balances written with separators, cleaned: a few characters each, which in buffers of
    // their own would cost an allocation apiece on a large share of the messages.
    TextArena m_numbers;
    // The rules that gave up, with the messages each gave up on, over this thread's messages.
    ExhaustedRuleCounts m_exhausted;
};

// The thread parsers of the last parse, kept for the next one with the same two documents:
// building one compiles every rule, a few milliseconds that each load and reload would pay again
// on every thread. Parses may run at once; each parser serves one of them at a time.
class ParserPool
{
public:
    static ParserPool &shared()
    {
        static ParserPool pool;
        return pool;
    }

    // A parser for `request`'s documents: a kept one, or a new one (which raises ConfigError
    // when they do not build).
    std::unique_ptr<ThreadParser> take(const ParseRequest &request)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_parsers.empty() && holdsDocumentsOf(request)) {
                std::unique_ptr<ThreadParser> parser = std::move(m_parsers.back());
                m_parsers.pop_back();
                return parser;
            }
        }
        return std::make_unique<ThreadParser>(request);
    }

    // Keeps the parsers of a finished parse, in place of any kept for other documents.
    void keep(const ParseRequest &request, std::vector<std::unique_ptr<ThreadParser>> parsers)
    {
        const std::lock_guard lock(m_mutex);
        if (!holdsDocumentsOf(request)) {
            m_parsers.clear();
            m_banksJson = request.banksJson;
            m_patternsJson = request.patternsJson;
            m_userRules = request.userRules;
        }
        for (std::unique_ptr<ThreadParser> &parser : parsers) {
            if (!parser)
                continue;
            parser->forgetTally();
            m_parsers.push_back(std::move(parser));
        }
    }

private:
    bool holdsDocumentsOf(const ParseRequest &request) const
    {
        return m_banksJson == request.banksJson && m_patternsJson == request.patternsJson
               && m_userRules == request.userRules;
    }

    std::mutex m_mutex;
    QString m_banksJson;
    QString m_patternsJson;
    QList<UserRule> m_userRules;
    std::vector<std::unique_ptr<ThreadParser>> m_parsers;
};

// The order of records that come oldest first, as row ids grow with the arrival of messages:
// theirs backwards, but for each run of equal times, which keeps its own.
std::vector<qsizetype> reversedKeepingEqualTimes(const QList<RawRecord> &records)
{
    std::vector<qsizetype> order;
    order.reserve(std::size_t(records.size()));
    for (qsizetype end = records.size(); end > 0;) {
        qsizetype begin = end - 1;
        while (begin > 0 && records[begin - 1].timeMs() == records[end - 1].timeMs())
            --begin;
        for (qsizetype record = begin; record < end; ++record)
            order.push_back(record);
        end = begin;
    }
    return order;
}

// The record behind each position of the returned list. The order depends on the received
// times alone (equal times keep the scan's order), so it is fixed before any parsing and
// every thread can write its messages straight into their final places.
std::vector<qsizetype> newestFirst(const QList<RawRecord> &records)
{
    const auto byTime = [](const RawRecord &left, const RawRecord &right) {
        return left.timeMs() < right.timeMs();
    };
    if (std::is_sorted(records.cbegin(), records.cend(), byTime))
        return reversedKeepingEqualTimes(records);

    struct Key
    {
        qint64 receivedMs;
        qsizetype record;
    };
    std::vector<Key> keys;
    keys.reserve(std::size_t(records.size()));
    for (qsizetype record = 0; record < records.size(); ++record)
        keys.push_back({records[record].timeMs(), record});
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
// record and its sender is a wait on main memory. The record a few places ahead is fetched, and
// the sender's text (which the look-up of its bank reads) of one nearer, whose record has
// arrived by then.
void prefetchRecordAhead(const RawRecord *records, const std::vector<qsizetype> &order,
                         qsizetype position, qsizetype last)
{
#if defined(__GNUC__)
    constexpr qsizetype recordDistance = 16;
    constexpr qsizetype senderDistance = 8;
    if (position + recordDistance < last)
        __builtin_prefetch(&records[order[std::size_t(position + recordDistance)]]);
    if (position + senderDistance < last) {
        __builtin_prefetch(
            records[order[std::size_t(position + senderDistance)]].sender.constData());
    }
#else
    Q_UNUSED(records);
    Q_UNUSED(order);
    Q_UNUSED(position);
    Q_UNUSED(last);
#endif
}

// The texts lie wherever the scan put them; the one a few messages ahead is fetched, at both
// ends, which trimming reads first.
void prefetchTextAhead(const ScannedMessage *messages, qsizetype position, qsizetype last)
{
#if defined(__GNUC__)
    constexpr qsizetype textDistance = 4;
    if (position + textDistance < last) {
        const QString &text = messages[position + textDistance].body;
        __builtin_prefetch(text.constData());
        __builtin_prefetch(text.constData() + text.size() - 1);
    }
#else
    Q_UNUSED(messages);
    Q_UNUSED(position);
    Q_UNUSED(last);
#endif
}

} // namespace

QList<ScannedMessage> parseMessages(ParseRequest request, ExhaustedRuleCounts *exhausted,
                                    int threadCount)
{
    // One configuration per thread, the first taken here (kept from the last parse, or built)
    // so that a broken one fails before any work: with nothing shared (each thread has its own
    // compiled rules, matching state and senders), the threads never wait on each other's
    // caches.
    ParserPool &pool = ParserPool::shared();
    std::vector<std::unique_ptr<ThreadParser>> parsers(std::size_t(rangeThreads(threadCount)));
    parsers.front() = pool.take(request);
    const auto parserOf = [&](int thread) -> ThreadParser & {
        std::unique_ptr<ThreadParser> &parser = parsers[std::size_t(thread)];
        if (!parser)
            parser = pool.take(request);
        return *parser;
    };

    // Every message is placed before any is parsed, so that the records (and, when this call
    // holds the only copy of them, the senders as scanned) are gone before the transactions
    // take their room: a load's peak memory holds one list, not both.
    const std::vector<qsizetype> order = newestFirst(request.records);
    QList<ScannedMessage> messages(request.records.size());
    ScannedMessage *const placed = messages.data();
    const RawRecord *const records = request.records.constData();
    // Texts are taken from records that this call alone holds, and shared otherwise.
    RawRecord *const owned = request.records.isDetached() ? request.records.data() : nullptr;
    forEachRange(messages.size(), messagesPerRange, threadCount,
                 [&](int thread, qsizetype first, qsizetype last) {
                     ThreadParser &parser = parserOf(thread);
                     for (qsizetype position = first; position < last; ++position) {
                         prefetchRecordAhead(records, order, position, last);
                         const qsizetype record = order[std::size_t(position)];
                         parser.place(records[record],
                                      owned ? std::move(owned[record].text) : records[record].text,
                                      placed[position]);
                     }
                 });
    request.records = {};

    forEachRange(messages.size(), messagesPerRange, threadCount,
                 [&](int thread, qsizetype first, qsizetype last) {
                     ThreadParser &parser = parserOf(thread);
                     for (qsizetype position = first; position < last; ++position) {
                         prefetchTextAhead(placed, position, last);
                         parser.parse(placed[position]);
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
    pool.keep(request, std::move(parsers));
    return messages;
}

} // namespace korvis
