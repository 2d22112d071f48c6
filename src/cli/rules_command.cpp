#include "cli/commands.h"
#include "cli/database_source.h"
#include "messages/message_scan.h"

#include <QDateTime>

#include <algorithm>
#include <vector>

namespace korvis::cli {

namespace {

QString describe(const SmsPattern &rule)
{
    return rule.description.isEmpty() ? QStringLiteral("(no description)") : rule.description;
}

// How many of the database's messages each rule parsed.
std::vector<qsizetype> matchesPerRule(const CliContext &context, const ParsingConfig &config)
{
    ProgressLine progress;
    const QList<RawRecord> records =
        readMessages(messageSource(context), [&progress](qint64 rowsRead, qint64 candidates) {
            progress.update(rowsRead, candidates);
        });
    progress.finish();
    std::vector<qsizetype> counts(config.patterns().size(), 0);
    const Parser parser = config.parser();
    for (const RawRecord &record : records) {
        const ParseOutcome outcome = parser.scan(
            record.text, QDateTime::fromMSecsSinceEpoch(record.receivedMs), record.sender);
        if (outcome.ruleIndex >= 0)
            ++counts[std::size_t(outcome.ruleIndex)];
    }
    return counts;
}

} // namespace

int rulesCommand(const CliContext &context)
{
    if (!context.arguments.isEmpty())
        throw UsageError("rules takes no arguments");
    const ParsingConfig config = context.parsingConfig();
    const auto &patterns = config.patterns();
    context.out << patterns.size() << " rules, " << config.catalog().banks().size() << " banks\n";
    context.out << "Failed to compile: " << config.brokenPatterns().size() << '\n';
    for (std::size_t index = 0; index < patterns.size(); ++index) {
        const CompiledPattern &rule = patterns[index];
        if (rule.isBroken()) {
            context.out << '#' << (index + 1) << ' ' << describe(rule.pattern) << " — "
                        << rule.brokenReason << '\n';
        }
    }
    // A rule author should know which rules are matched by the slower, exact engine, and why.
    const auto onExactMatcher = [](const CompiledPattern &rule) {
        return !rule.isBroken() && !rule.compiled->exactMatcherReason().isEmpty();
    };
    context.out << "On the JavaScript-exact matcher: "
                << std::count_if(patterns.begin(), patterns.end(), onExactMatcher) << '\n';
    for (std::size_t index = 0; index < patterns.size(); ++index) {
        const CompiledPattern &rule = patterns[index];
        if (onExactMatcher(rule)) {
            context.out << '#' << (index + 1) << ' ' << describe(rule.pattern) << " — "
                        << rule.compiled->exactMatcherReason() << '\n';
        }
    }
    if (!namesSource(context))
        return success;

    const std::vector<qsizetype> counts = matchesPerRule(context, config);
    context.out << "Messages parsed by each rule:\n";
    for (std::size_t index = 0; index < patterns.size(); ++index) {
        context.out << '#' << (index + 1) << ' ' << describe(patterns[index].pattern) << ": "
                    << counts[index] << '\n';
    }
    return success;
}

} // namespace korvis::cli
