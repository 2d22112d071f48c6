/*
 * Reports the health of the rules: how many there are, which failed to compile and which run on
 * the slower exact matcher. When the command line names a source, it also parses that database's
 * messages and prints how each rule did. A rule's index ties the parts together, so configuration,
 * labels and statistics must come from the same documents for the numbers to match.
 */
#include <algorithm>
#include <vector>

#include "app/load_workers.h"
#include "cli/commands.h"
#include "cli/database_source.h"
#include "messages/message_scan.h"
#include "parsing/parse_worker.h"
#include "parsing/rule_statistics.h"

using namespace Qt::StringLiterals;

namespace korvis::cli {

namespace {

QString describe(const SmsPattern &rule)
{
    return rule.description.isEmpty() ? QStringLiteral("(no description)") : rule.description;
}

// How each rule did on the database's messages, parsed as a load parses them.
std::vector<RuleStatistics> statisticsPerRule(const CliContext &context,
                                              const ConfigDocuments &documents,
                                              const ParsingConfig &config)
{
    ProgressLine progress;
    QList<RawRecord> records =
        readMessages(messageSource(context), [&progress](qint64 rowsRead, qint64 candidates) {
            progress.update(rowsRead, candidates);
        });
    progress.finish();
    ExhaustedRuleCounts gaveUp;
    // The parse starts from the raw documents rather than from config, and the records are moved
    // in, so they must not be used afterwards. Counts of rules that gave up come back through
    // gaveUp, apart from the messages.
    const QList<ScannedMessage> messages = parseMessages(
        {documents.banksJson, documents.patternsJson, std::move(records), documents.userRules},
        &gaveUp);
    return ruleStatistics(config.patterns(), messages, gaveUp);
}

// The rule as a rule author finds it in the documents: its position, and whose it is.
QString labelOf(const std::vector<CompiledPattern> &patterns, std::size_t index)
{
    const CompiledPattern &rule = patterns[index];
    // Numbers count from 1 while indexes count from 0: index 4 is shown as #5, the numbering
    // explain also uses for a rule that gave up.
    return u'#' + QString::number(index + 1) + u' ' + describe(rule.pattern)
           + (rule.isUserRule() ? QStringLiteral(" (mine)") : QString());
}

} // namespace

int rulesCommand(const CliContext &context)
{
    if (!context.arguments.isEmpty())
        throw UsageError("rules takes no arguments");
    // Read once: the user's rules document is a file that could change between two reads.
    const ConfigDocuments documents = context.configDocuments();
    const ParsingConfig config = ParsingConfig::fromDocuments(documents);
    const auto &patterns = config.patterns();
    // The total includes the broken rules, which stay in the list and so keep the numbers of the
    // rules after them unchanged.
    context.out << patterns.size() << " rules, " << config.catalog().banks().size() << " banks\n";
    context.out << "Failed to compile: " << config.brokenPatterns().size() << '\n';
    for (std::size_t index = 0; index < patterns.size(); ++index) {
        const CompiledPattern &rule = patterns[index];
        if (rule.isBroken()) {
            context.out << labelOf(patterns, index) << " — " << rule.brokenReason << '\n';
        }
    }
    // A rule author should know which rules are matched by the slower, exact engine, and why.
    const auto onExactMatcher = [](const CompiledPattern &rule) {
        // isBroken is tested first because compiled is dereferenced next, and a broken rule may
        // have nothing there.
        return !rule.isBroken() && !rule.compiled->exactMatcherReason().isEmpty();
    };
    context.out << "On the JavaScript-exact matcher: "
                << std::count_if(patterns.begin(), patterns.end(), onExactMatcher) << '\n';
    for (std::size_t index = 0; index < patterns.size(); ++index) {
        const CompiledPattern &rule = patterns[index];
        if (onExactMatcher(rule)) {
            context.out << labelOf(patterns, index) << " — " << rule.compiled->exactMatcherReason()
                        << '\n';
        }
    }
    // Without this check messageSource would fall back to the user's own Messages database, and a
    // plain rules call would read it.
    if (!namesSource(context))
        return success;

    const std::vector<RuleStatistics> statistics = statisticsPerRule(context, documents, config);
    context.out << "Messages parsed by each rule:\n";
    for (std::size_t index = 0; index < patterns.size(); ++index) {
        // Relies on ruleStatistics giving one entry per rule, in the order of config.patterns().
        const RuleStatistics &rule = statistics[index];
        context.out << labelOf(patterns, index) << ": " << rule.parsed << " of " << rule.tried
                    << " tried";
        if (rule.gaveUp > 0)
            context.out << ", gave up on " << rule.gaveUp;
        context.out << '\n';
    }
    return success;
}

} // namespace korvis::cli
