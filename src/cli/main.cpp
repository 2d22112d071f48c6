#include "cli/commands.h"
#include "parsing/config_error.h"

#include <QCoreApplication>

#include <cstdio>
#include <functional>
#include <map>

using namespace korvis::cli;

namespace {

const std::map<QString, std::function<int(const CliContext &)>> &commands()
{
    static const std::map<QString, std::function<int(const CliContext &)>> table = {
        {QStringLiteral("rules"), rulesCommand},
        {QStringLiteral("explain"), explainCommand},
        {QStringLiteral("samples"), samplesCommand},
    };
    return table;
}

void describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Reads bank SMS and parses them with the Korvis configuration.\n\n"
        "Commands:\n"
        "  rules                        rule health: counts and every broken rule\n"
        "  explain --sender S --text T  the verdict, rule, fields and captures of a message\n"
        "  samples [FILE]               parse the sample messages and compare the verdicts"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {QStringLiteral("config"),
         QStringLiteral("Read banks.json and sms_patterns.json from DIR."), QStringLiteral("DIR")},
        {QStringLiteral("sender"), QStringLiteral("The sender of the message to explain."),
         QStringLiteral("S")},
        {QStringLiteral("text"), QStringLiteral("The text of the message to explain."),
         QStringLiteral("T")},
    });
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("What to do."));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvis-export-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVIS_VERSION));

    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser parser;
    describe(parser);
    if (!parser.parse(application.arguments())) {
        err << parser.errorText() << "\nTry --help.\n";
        return badUsage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out << parser.helpText();
        return success;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        out << QCoreApplication::applicationName() << ' ' << KORVIS_VERSION << '\n';
        return success;
    }

    QStringList arguments = parser.positionalArguments();
    const auto command = arguments.isEmpty() ? commands().end()
                                             : commands().find(arguments.takeFirst());
    if (command == commands().end()) {
        err << "Name a command: rules, explain or samples. Try --help.\n";
        return badUsage;
    }
    const CliContext context{parser, arguments, out, err};
    try {
        return command->second(context);
    } catch (const UsageError &error) {
        err << error.what() << "\nTry --help.\n";
        return badUsage;
    } catch (const korvis::ConfigError &error) {
        err << "Configuration: " << error.what() << '\n';
        return failure;
    } catch (const std::exception &error) {
        err << error.what() << '\n';
        return failure;
    }
}
