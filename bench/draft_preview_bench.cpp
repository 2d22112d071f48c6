#include <cstdio>
#include <stdexcept>

#include <benchmark/benchmark.h>

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include "app/demo_database.h"
#include "app/load_workers.h"
#include "messages/message_scan.h"
#include "parsing/config.h"
#include "parsing/config_documents.h"
#include "parsing/draft_preview.h"
#include "parsing/parse_worker.h"

using namespace korvis;

namespace {

// The messages of a 200,000-row database as a load leaves them: the one `make bench` names in
// KORVIS_BENCH_DATABASE, or one made here.
const QList<ScannedMessage> &loadedMessages()
{
    static const QList<ScannedMessage> messages = [] {
        QString path = qEnvironmentVariable("KORVIS_BENCH_DATABASE");
        QTemporaryDir folder;
        if (path.isEmpty()) {
            path = folder.filePath(QStringLiteral("chat.db"));
            DemoDatabase::write(path, 200'000);
        }
        const ConfigDocuments documents = ConfigDocuments::shipped();
        return parseMessages({documents.banksJson, documents.patternsJson, readMessages(path)});
    }();
    return messages;
}

// What the rule editor runs after a keystroke: a draft for CBE over the load, sorted by what it
// would change.
void previewOneDraft(benchmark::State &state)
{
    const QList<ScannedMessage> &messages = loadedMessages();
    const ConfigDocuments documents = ConfigDocuments::shipped();
    const BankCatalog catalog =
        ParsingConfig::fromJsonStrings(documents.banksJson, documents.patternsJson).catalog();
    DraftRule draft;
    draft.rule.bankId = 1;
    draft.rule.type = QStringLiteral("CREDIT");
    draft.rule.regex =
        QStringLiteral(R"(has\s+been\s+credited\s+with\s+ETB\s*(?<amount>\d[\d,]*(?:\.\d+)?))");
    DraftPreview preview;
    for (auto _ : state) {
        preview = previewDraft(catalog, draft, messages);
        benchmark::DoNotOptimize(preview.tried);
    }
    state.counters["tried"] = double(preview.tried);
    state.counters["newlyParsed"] = double(preview.newlyParsed.size());
    state.counters["leftToEarlier"] = double(preview.leftToEarlier.size());
}

} // namespace

BENCHMARK(previewOneDraft)->Unit(benchmark::kMillisecond);
