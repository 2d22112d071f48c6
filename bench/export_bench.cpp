#include "export/import_writer.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace korvis;

namespace {

QList<ScannedMessage> transactions(int count)
{
    QList<ScannedMessage> messages;
    messages.reserve(count);
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    for (int index = 0; index < count; ++index) {
        Transaction transaction;
        transaction.amount = 1234.5 + index;
        transaction.reference = QStringLiteral("FT24%1").arg(index, 8, 10, QChar(u'0'));
        transaction.account = QStringLiteral("1*****%1").arg(index % 10'000, 4, 10, QChar(u'0'));
        transaction.balance = QStringLiteral("10250.75");
        transaction.bankId = 1 + index % 16;
        transaction.type = index % 3 ? QStringLiteral("DEBIT") : QStringLiteral("CREDIT");
        transaction.serviceCharge = 10.0;
        transaction.vat = 1.5;
        transaction.timestamp = start.addSecs(index * 60);
        ScannedMessage message;
        message.status = MatchStatus::matched;
        message.receivedAt = *transaction.timestamp;
        message.transaction = std::move(transaction);
        messages.append(std::move(message));
    }
    return messages;
}

// transactions.txt for 100,000 parsed messages: build the lines, write, flush, rename.
void writeTransactionLines(benchmark::State &state)
{
    const QList<ScannedMessage> messages = transactions(int(state.range(0)));
    QTemporaryDir folder;
    for (auto _ : state)
        benchmark::DoNotOptimize(ImportWriter::writeTransactions(messages, folder.path()));
    state.counters["lines/s"] =
        benchmark::Counter(double(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(writeTransactionLines)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace
