/*
 * Measures parsing at two scopes over the sample messages: parseStage times whole parseMessages
 * calls on many copies, while scanSamples times only Parser::scan on one copy, with the parser
 * made beforehand. Both take their input from sampleRecords, outside the timed loop.
 */
#include <benchmark/benchmark.h>

#include "parsing/config.h"
#include "parsing/config_documents.h"
#include "parsing/parse_worker.h"
#include "parsing/sample_messages.h"

using namespace korvis;

namespace {

QList<RawRecord> sampleRecords(int copies)
{
    const QList<SampleMessage> samples =
        readSampleMessages(readTextFile(QStringLiteral(":/configuration/sample_messages.json")));
    QList<RawRecord> records;
    // Runs on across the copies, so repeated samples still get distinct row ids and times.
    qint64 rowId = 0;
    const qint64 start = defaultSampleTime().toMSecsSinceEpoch();
    for (int copy = 0; copy < copies; ++copy) {
        for (const SampleMessage &sample : samples) {
            ++rowId;
            // Each record is a minute older than the one before: row 1 lies 60,000 ms before the
            // start, row 3 180,000 ms.
            records.append({rowId, sample.sender, sample.text, start - rowId * 60'000});
        }
    }
    return records;
}

// The parse stage as the load runs it: configuration built from the two texts, every
// record scanned, the list sorted newest first.
void parseStage(benchmark::State &state)
{
    const ConfigDocuments documents = ConfigDocuments::shipped();
    // Passed to each call without being moved from, so the same records serve every iteration and
    // can be counted after the loop.
    const ParseRequest request{documents.banksJson, documents.patternsJson,
                               sampleRecords(int(state.range(0)))};
    for (auto _ : state)
        benchmark::DoNotOptimize(parseMessages(request));
    state.SetItemsProcessed(state.iterations() * request.records.size());
    state.counters["messages/s"] = benchmark::Counter(
        double(state.iterations() * request.records.size()), benchmark::Counter::kIsRate);
}
// The argument counts copies of the sample set, not messages.
BENCHMARK(parseStage)->Arg(100)->Unit(benchmark::kMillisecond);

// One message at a time through a ready parser: the cost per message without set-up.
void scanSamples(benchmark::State &state)
{
    const ConfigDocuments documents = ConfigDocuments::shipped();
    const ParsingConfig config =
        ParsingConfig::fromJsonStrings(documents.banksJson, documents.patternsJson);
    const Parser parser = config.parser();
    const QList<RawRecord> records = sampleRecords(1);
    const QDateTime time = defaultSampleTime();
    // One iteration scans the whole set, so the reported time is per set; the rate below is per
    // message.
    for (auto _ : state) {
        for (const RawRecord &record : records)
            benchmark::DoNotOptimize(parser.scan(record.text, time, record.sender));
    }
    state.counters["messages/s"] = benchmark::Counter(double(state.iterations() * records.size()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(scanSamples);

} // namespace
