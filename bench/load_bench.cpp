#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QTemporaryDir>

#include "app/demo_database.h"
#include "app/load_workers.h"
#include "messages/message_scan.h"
#include "parsing/config_documents.h"
#include "parsing/parse_worker.h"

using namespace korvis;

namespace {

// One generated database per process and row count: making it takes longer than loading it.
const QString &databaseWithRows(int rows)
{
    static QTemporaryDir folder;
    static std::map<int, QString> paths;
    auto found = paths.find(rows);
    if (found == paths.end()) {
        const QString path = folder.filePath(QStringLiteral("chat-%1.db").arg(rows));
        DemoDatabase::write(path, rows);
        found = paths.emplace(rows, path).first;
    }
    return found->second;
}

double peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
#ifdef __APPLE__
    return double(usage.ru_maxrss) / (1024.0 * 1024.0); // bytes on macOS
#else
    return double(usage.ru_maxrss) / 1024.0; // kibibytes on Linux
#endif
}

// The whole load as the model runs it, both stages one after the other.
void loadDatabase(benchmark::State &state)
{
    const QString &path = databaseWithRows(int(state.range(0)));
    const ConfigDocuments documents = ConfigDocuments::shipped();
    qsizetype messages = 0;
    for (auto _ : state) {
        messages =
            parseMessages({documents.banksJson, documents.patternsJson, readMessages(path)}).size();
    }
    state.counters["rows/s"] = benchmark::Counter(double(state.iterations() * state.range(0)),
                                                  benchmark::Counter::kIsRate);
    state.counters["messages"] = double(messages);
    state.counters["peakMiB"] = peakResidentMiB();
}
BENCHMARK(loadDatabase)->Arg(200'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The scan stage alone: SQLite, the body decoder and the sender filter.
void scanDatabase(benchmark::State &state)
{
    const QString &path = databaseWithRows(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(readMessages(path));
    state.counters["rows/s"] = benchmark::Counter(double(state.iterations() * state.range(0)),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(scanDatabase)->Arg(200'000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
