/*
 * Checks the configured rules against sample messages whose verdicts are known. Each sample is
 * parsed, its outcome turned into JSON and compared with the expected JSON, and the count of
 * differences decides the exit status.
 */
#include "cli/commands.h"
#include "cli/verdict_text.h"
#include "parsing/sample_messages.h"

namespace korvis::cli {

// Parses the sample messages that ship with the configuration (or those of FILE) and prints
// each verdict, marking every one that differs from what the sample expects.
int samplesCommand(const CliContext &context)
{
    if (context.arguments.size() > 1)
        throw UsageError("samples takes at most one FILE");
    const QString path = context.arguments.isEmpty()
                             ? QStringLiteral(":/configuration/sample_messages.json")
                             : context.arguments.first();
    const QList<SampleMessage> samples = readSampleMessages(readTextFile(path));
    const ParsingConfig config = context.parsingConfig();
    const Parser parser = config.parser();

    int differing = 0;
    for (const SampleMessage &sample : samples) {
        // A sample without a time of its own gets the default one, as the parser needs a time for
        // each message.
        const ParseOutcome outcome = parser.scan(
            sample.text, sample.receivedAt.value_or(defaultSampleTime()), sample.sender);
        const nlohmann::json verdict = verdictOf(outcome);
        // The whole JSON values are compared, so a missing or additional field counts as a
        // difference just as a wrong one does.
        const bool expected = verdict == sample.expected;
        differing += expected ? 0 : 1;
        context.out << (expected ? "ok   " : "DIFF ") << sample.sender << ": "
                    << verdictLine(verdict, config.catalog());
        if (const QString fields = fieldsLine(verdict); !fields.isEmpty())
            context.out << " · " << fields;
        context.out << '\n';
        if (!expected) {
            context.out << "     expected " << QString::fromStdString(sample.expected.dump())
                        << "\n     message  " << sample.text << '\n';
        }
    }
    context.out << samples.size() << " samples: " << (samples.size() - differing)
                << " as expected, " << differing << " differ\n";
    // One differing sample is enough for a failing status, which lets a script use the command as
    // a test.
    return differing == 0 ? success : failure;
}

} // namespace korvis::cli
