#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include "app/demo_database.h"
#include "app/filters.h"
#include "app/ledger_scope.h"
#include "app/load_workers.h"
#include "app/message_search.h"
#include "app/search_index.h"
#include "messages/message_scan.h"
#include "parsing/config_documents.h"
#include "parsing/parse_worker.h"

using namespace korvis;

namespace {

constexpr qsizetype messageCount = 200'000;

// What the ledger searches after loading a large demo database: its newest 200,000 parsed
// messages and their index. Made once for the whole run; writing and parsing take seconds.
struct Ledger
{
    QList<ScannedMessage> messages;
    SearchIndex index;
};

// The newest messageCount candidates of the database, parsed (fewer when it holds fewer).
QList<ScannedMessage> newestParsedMessages(const QString &path)
{
    QList<RawRecord> records = readMessages(path);
    std::stable_sort(records.begin(), records.end(),
                     [](const RawRecord &left, const RawRecord &right) {
                         return left.timeMs() > right.timeMs();
                     });
    if (records.size() > messageCount)
        records.resize(messageCount);
    const ConfigDocuments documents = ConfigDocuments::shipped();
    return parseMessages({documents.banksJson, documents.patternsJson, std::move(records)});
}

QList<ScannedMessage> parsedDemoMessages(int rows)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        throw std::runtime_error("cannot make a temporary folder");
    const QString path = folder.filePath(QStringLiteral("chat.db"));
    DemoDatabase::write(path, rows);
    return newestParsedMessages(path);
}

// `make bench` names the demo database it has made already in KORVIS_BENCH_DATABASE; without
// it, one is made here.
const Ledger &ledger()
{
    static const Ledger made = [] {
        const QString named = qEnvironmentVariable("KORVIS_BENCH_DATABASE");
        QList<ScannedMessage> messages;
        int rows = int(messageCount);
        if (!named.isEmpty()) {
            messages = newestParsedMessages(named);
        } else {
            // Not every row of the database is a bank message: when the first database falls
            // short, a second one is made larger by the shortfall's share.
            messages = parsedDemoMessages(rows);
            if (messages.size() < messageCount) {
                rows = int(double(rows) * double(messageCount) / double(messages.size()) * 1.02);
                messages = parsedDemoMessages(rows);
            }
        }
        if (messages.size() < messageCount)
            throw std::runtime_error("the demo database holds too few bank messages");
        const QString source =
            named.isEmpty() ? QStringLiteral("a demo database of %1 rows").arg(rows) : named;
        std::fprintf(stderr, "%lld messages, the newest of %s\n",
                     static_cast<long long>(messages.size()), qPrintable(source));
        SearchIndex index(messages);
        return Ledger{std::move(messages), std::move(index)};
    }();
    return made;
}

qsizetype bodiesUtf16Bytes(const QList<ScannedMessage> &messages)
{
    qsizetype bytes = 0;
    for (const ScannedMessage &message : messages)
        bytes += message.body.size() * qsizetype(sizeof(char16_t));
    return bytes;
}

// A search as the ledger runs it at every keystroke: the query split, then every message
// tried, through the index.
void indexedSearch(benchmark::State &state, const char *text)
{
    const Ledger &data = ledger();
    const QString query = QString::fromUtf8(text);
    qsizetype matched = 0;
    for (auto _ : state) {
        const QList<qsizetype> rows = MessageSearch::Query(query).matchingRows(data.index);
        matched = rows.size();
        benchmark::DoNotOptimize(rows.constData());
    }
    state.counters["matched"] = double(matched);
    state.counters["indexBytes"] = double(data.index.memoryBytes());
    state.counters["bodyUtf16Bytes"] = double(bodiesUtf16Bytes(data.messages));
}

// The same search through each message's own strings.
void perMessageSearch(benchmark::State &state, const char *text)
{
    const Ledger &data = ledger();
    const QString query = QString::fromUtf8(text);
    qsizetype matched = 0;
    for (auto _ : state) {
        const MessageSearch::Query prepared(query);
        QList<qsizetype> rows;
        for (qsizetype row = 0; row < data.messages.size(); ++row) {
            if (prepared.matches(data.messages[row]))
                rows.append(row);
        }
        matched = rows.size();
        benchmark::DoNotOptimize(rows.constData());
    }
    state.counters["matched"] = double(matched);
}

// What the window works out at each keystroke in the search box: the root view's derived sets
// under the default filter and lens, with the query as typed.
void ledgerScope(benchmark::State &state, const char *text)
{
    const Ledger &data = ledger();
    LedgerState browsing;
    browsing.query = QString::fromUtf8(text);
    qsizetype visible = 0;
    for (auto _ : state) {
        const LedgerScope scope = deriveLedgerScope(data.messages, data.index, browsing);
        visible = scope.visibleRows.size();
        benchmark::DoNotOptimize(scope.visibleRows.constData());
    }
    state.counters["visible"] = double(visible);
}

struct NamedQuery
{
    const char *name;
    const char *text;
};

constexpr NamedQuery queries[] = {
    {"oneTerm", "tigist"},
    {"threeTerms", "abebe debited 15"},
    // Found by amount as well as by text.
    {"amount", "1,500"},
    // The first keystroke: a letter that nearly every message holds.
    {"oneLetter", "e"},
};

const bool searchesRegistered = [] {
    for (const NamedQuery &query : queries) {
        benchmark::RegisterBenchmark((std::string("Search/index/") + query.name).c_str(),
                                     indexedSearch, query.text)
            ->Unit(benchmark::kMillisecond);
    }
    for (const NamedQuery &query : queries) {
        benchmark::RegisterBenchmark((std::string("Search/ledgerScope/") + query.name).c_str(),
                                     ledgerScope, query.text)
            ->Unit(benchmark::kMillisecond);
    }
    for (const NamedQuery &query : queries) {
        benchmark::RegisterBenchmark((std::string("Search/perMessage/") + query.name).c_str(),
                                     perMessageSearch, query.text)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

// The export scope of a date range over the same list, as each rebuild works it out: the
// filter's day bounds once, then every message.
void exportFilterDateRange(benchmark::State &state)
{
    const Ledger &data = ledger();
    // The middle half of the ledger's time span; the list is newest first.
    const QDateTime to = data.messages[data.messages.size() / 4].receivedAt.toLocalTime();
    const QDateTime from = data.messages[data.messages.size() * 3 / 4].receivedAt.toLocalTime();
    const ExportFilter filter{
        .fromEnabled = true, .from = from, .toEnabled = true, .to = to, .excluded = {}};
    qsizetype admitted = 0;
    for (auto _ : state) {
        const ExportFilter::Prepared scope = filter.prepared();
        admitted = 0;
        for (const ScannedMessage &message : data.messages)
            admitted += scope.includes(message) ? 1 : 0;
        benchmark::DoNotOptimize(admitted);
    }
    state.counters["admitted"] = double(admitted);
}
BENCHMARK(exportFilterDateRange)
    ->Name("Search/exportFilter/dateRange")
    ->Unit(benchmark::kMillisecond);

// What a load adds on its worker for the index.
void buildIndex(benchmark::State &state)
{
    const Ledger &data = ledger();
    for (auto _ : state) {
        const SearchIndex index(data.messages);
        benchmark::DoNotOptimize(index.texts().data());
    }
}
BENCHMARK(buildIndex)->Name("Search/buildIndex")->Unit(benchmark::kMillisecond);

} // namespace
