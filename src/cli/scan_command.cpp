#include <QLocale>

#include "cli/commands.h"
#include "cli/model_session.h"
#include "text/json_writer.h"

using namespace Qt::StringLiterals;

namespace korvis::cli {

namespace {

JsonValue statsJson(const Stats &stats)
{
    JsonArray banks;
    for (const auto &[bankId, tally] : stats.byBank) {
        banks.append(JsonObject{
            {u"bankId"_s, bankId}, {u"total"_s, tally.total}, {u"parsed"_s, tally.parsed}});
    }
    return JsonObject{{u"total"_s, stats.total},           {u"parsed"_s, stats.parsed},
                      {u"unmatched"_s, stats.unmatched},   {u"nonBank"_s, stats.nonBank},
                      {u"debitTotal"_s, stats.debitTotal}, {u"creditTotal"_s, stats.creditTotal},
                      {u"byBank"_s, std::move(banks)}};
}

void printStats(QTextStream &out, const Stats &stats, const BankCatalog &catalog)
{
    out << "Messages: " << stats.total << " · parsed " << stats.parsed << " · unmatched "
        << stats.unmatched << " · non-bank " << stats.nonBank << '\n';
    // In cents with thousands separators, as the window shows money; --json keeps the sums exact.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    out << "Money out: " << english.toString(stats.debitTotal, 'f', 2)
        << " · money in: " << english.toString(stats.creditTotal, 'f', 2) << '\n';
    for (const auto &[bankId, tally] : stats.byBank) {
        const Bank *bank = catalog.bank(bankId);
        const QString name =
            bank && !bank->shortName.isEmpty() ? bank->shortName : u"bank %1"_s.arg(bankId);
        out << "  " << name << ": " << tally.total << " messages, " << tally.parsed << " parsed\n";
    }
}

} // namespace

int scanCommand(const CliContext &context)
{
    if (!context.arguments.isEmpty())
        throw UsageError("scan takes no arguments");
    // Left on purpose for the end of the process to reclaim: freeing the loaded messages one by
    // one would take longer than printing their statistics, and the process ends right after.
    ModelSession &session = *new ModelSession(context);
    const bool json = context.options.isSet(u"json"_s);
    QString closingLine;
    QTextStream quiet(&closingLine);
    // With --json the standard output holds the one JSON object and nothing else.
    const int status = session.load(json ? quiet : context.out);
    if (status != success)
        return status;
    const Stats stats = session.model().stats();
    if (json)
        context.out << JsonWriter::compact(statsJson(stats), JsonKeyOrder::inserted) << '\n';
    else
        printStats(context.out, stats, session.model().config().catalog());
    return success;
}

} // namespace korvis::cli
