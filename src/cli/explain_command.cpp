#include "cli/commands.h"
#include "cli/verdict_text.h"
#include "parsing/sample_messages.h"
#include "text/standard_trim.h"

namespace korvis::cli {

int explainCommand(const CliContext &context)
{
    if (!context.arguments.isEmpty())
        throw UsageError("explain reads a message from the database only once one is opened; "
                         "use explain --sender S --text T");
    if (!context.options.isSet(QStringLiteral("sender"))
        || !context.options.isSet(QStringLiteral("text")))
        throw UsageError("explain needs --sender S and --text T");
    const QString sender = context.options.value(QStringLiteral("sender"));
    const QString body = context.options.value(QStringLiteral("text"));

    const ParsingConfig config = context.parsingConfig();
    const Parser parser = config.parser();
    const ParseOutcome outcome = parser.scan(body, QDateTime::currentDateTime(), sender);
    const nlohmann::json verdict = verdictOf(outcome);

    context.out << verdictLine(verdict, config.catalog()) << '\n';
    if (outcome.ruleIndex >= 0) {
        const SmsPattern &rule = config.patterns()[std::size_t(outcome.ruleIndex)].pattern;
        context.out << "Rule: " << rule.description << '\n';
        context.out << "Fields: " << fieldsLine(verdict) << '\n';
    }
    context.out << "Message: " << markedText(standardTrim(body), parser.explain(body, sender))
                << '\n';
    return success;
}

} // namespace korvis::cli
