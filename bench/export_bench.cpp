/*
 * Times two ways of writing out parsed messages, a text file and a JSON bundle, over lists made by
 * parsedTransactions. Each benchmark takes its message count from its registered argument, builds
 * the list before the timed loop and sets its counters after it.
 */
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "bench_messages.h"
#include "export/import_writer.h"
#include "transfer/import_bundle.h"

using namespace korvis;

namespace {

constexpr int messageCount = 100'000;

// transactions.txt for 100,000 parsed messages: build the lines, write, flush, rename.
void writeTransactionLines(benchmark::State &state)
{
    const QList<ScannedMessage> messages = bench::parsedTransactions(int(state.range(0)));
    QTemporaryDir folder;
    for (auto _ : state)
        benchmark::DoNotOptimize(ImportWriter::writeTransactions(messages, folder.path()));
    // The total over all iterations, which kIsRate divides by the measured time: 20 iterations of
    // 100,000 lines in 4 seconds give 500,000 lines/s.
    state.counters["lines/s"] = benchmark::Counter(double(state.iterations() * state.range(0)),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(writeTransactionLines)->Arg(messageCount)->Unit(benchmark::kMillisecond);

// The bundle of 100,000 messages as the send sheet encodes it once: the JSON text in one buffer.
void encodeBundle(benchmark::State &state)
{
    const QList<ScannedMessage> messages = bench::parsedTransactions(int(state.range(0)));
    const QDateTime createdAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    qsizetype bytes = 0;
    for (auto _ : state) {
        // Lives for one iteration, so freeing the buffer is timed along with filling it.
        const QByteArray bundle = ImportBundle::encode(messages, QStringLiteral("Mac"), createdAt);
        bytes = bundle.size();
        benchmark::DoNotOptimize(bundle.constData());
    }
    state.counters["bytes"] = double(bytes);
    state.counters["messages/s"] = benchmark::Counter(double(state.iterations() * state.range(0)),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(encodeBundle)->Arg(messageCount)->Unit(benchmark::kMillisecond);

} // namespace
