/*
 * Parses the command line, picks one command and turns its result into the exit status. After
 * parsing, help and version are answered first, then empty paths are refused, and the first
 * positional word is looked up in the command table. The command gets a context with the parser,
 * its remaining arguments and the two output streams. Commands report trouble by return value or
 * by exception, and the handlers at the end of main map exceptions to a message on standard error
 * and a status.
 */
#include <cstdio>
#include <functional>
#include <map>

#include <QCoreApplication>

#include "app/backup_option.h"
#include "backup/backup_exception.h"
#include "cli/commands.h"
#include "cli/database_source.h"
#include "parsing/config_error.h"
#include "system/termination_cleanup.h"

using namespace korvis::cli;

namespace {

// Returns the same table on each call, by reference. main compares an iterator from find with one
// from end, taken in separate calls, and that is valid only because both belong to one map.
const std::map<QString, std::function<int(const CliContext &)>> &commands()
{
    static const std::map<QString, std::function<int(const CliContext &)>> table = {
        {QStringLiteral("scan"), scanCommand},
        {QStringLiteral("rules"), rulesCommand},
        {QStringLiteral("export"), exportCommand},
        {QStringLiteral("bundle"), bundleCommand},
        {QStringLiteral("send"), sendCommand},
        {QStringLiteral("demo-db"), demoDatabaseCommand},
        {QStringLiteral("explain"), explainCommand},
        {QStringLiteral("samples"), samplesCommand},
        {QStringLiteral("backups"), backupsCommand},
        {QStringLiteral("demo-backup"), demoBackupCommand},
        {QStringLiteral("try"), tryCommand},
    };
    return table;
}

// Declares the options in one flat list, so the parser accepts any of them with any command: scan
// --seed 5 parses, and it is up to the command to look at an option or to reject it.
void describe(QCommandLineParser &parser)
{
    // The command list here is plain text, separate from the table in commands(), so a new command
    // needs an entry in both. The exit statuses at its end must agree with the handlers in main.
    parser.setApplicationDescription(QStringLiteral(
        "Reads bank SMS and parses them with the Korvis configuration.\n\n"
        "Commands:\n"
        "  scan [--json]                load the database; the closing summary and statistics\n"
        "  export --out DIR [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--exclude SENDER]...\n"
        "                               write transactions.txt and failed_parsings.txt\n"
        "  bundle --out FILE [filter options]  save the bundle the phone imports\n"
        "  send [filter options] [--listen ADDRESS]  serve the bundle to the phone once,\n"
        "                               with a QR code; waits for the phone's result\n"
        "  rules                        rule health: counts and every broken rule; with --db\n"
        "                               or --demo, how many messages each rule parsed\n"
        "  explain ROWID                the verdict, rule, fields and captures of a message\n"
        "  explain --sender S --text T  the same for a message given on the command line\n"
        "  samples [FILE]               parse the sample messages and compare the verdicts\n"
        "  try --bank BANK --pattern P [--type T] [--before] [--json]  run a draft rule over\n"
        "                               the database: what it would parse, with examples\n"
        "  demo-db --out PATH [--rows N] [--seed S]  write a sample Messages database\n"
        "  backups [PATH] [--json]      the phone backups under PATH (default: the standard\n"
        "                               backup folders): device, date, encrypted, complete\n"
        "  demo-backup --out DIR [--password-file FILE]  wrap the sample database (or --db)\n"
        "                               in a phone backup, encrypted when a password is given\n\n"
        "Sources: --db PATH, --demo, or --backup [PATH] (a device backup or a folder of them;\n"
        "alone: the standard backup folders) with --device and --password-file. Passwords\n"
        "are never taken on the command line: without --password-file, a terminal is asked.\n\n"
        "Exit status: 0 success, 2 bad usage, 3 the database refused access (Full Disk\n"
        "Access), 1 any other failure."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {QStringLiteral("db"),
         QStringLiteral("The Messages database (default ~/Library/Messages/chat.db)."),
         QStringLiteral("PATH")},
        {QStringLiteral("demo"), QStringLiteral("Use the bundled sample database.")},
    });
    // The PATH of --backup may be left out, which QCommandLineParser has no way to declare. The
    // option is therefore added apart from the others, and main passes the arguments through
    // BackupOption::resolved before parsing.
    korvis::BackupOption::addTo(
        parser, QStringLiteral("Read the SMS of a phone backup: a device folder or a folder of "
                               "them (alone: the standard backup folders)."));
    parser.addOptions({
        {QStringLiteral("device"),
         QStringLiteral("The device backup to read, by id or name, where there are several."),
         QStringLiteral("ID")},
        {QStringLiteral("password-file"),
         QStringLiteral("Read an encrypted backup's password from the first line of FILE "
                        "(- for standard input)."),
         QStringLiteral("FILE")},
        {QStringLiteral("incomplete"),
         QStringLiteral("Read a backup that did not finish, when its SMS database is whole.")},
        {QStringLiteral("config"),
         QStringLiteral("Read banks.json and sms_patterns.json from DIR."), QStringLiteral("DIR")},
        {QStringLiteral("sender"), QStringLiteral("The sender of the message to explain."),
         QStringLiteral("S")},
        {QStringLiteral("text"), QStringLiteral("The text of the message to explain."),
         QStringLiteral("T")},
        {QStringLiteral("json"), QStringLiteral("scan: print the statistics as one JSON object.")},
        {QStringLiteral("out"), QStringLiteral("export: the folder; bundle, demo-db: the file."),
         QStringLiteral("PATH")},
        {QStringLiteral("from"), QStringLiteral("export: first day (YYYY-MM-DD)."),
         QStringLiteral("DATE")},
        {QStringLiteral("to"), QStringLiteral("export: last day (YYYY-MM-DD)."),
         QStringLiteral("DATE")},
        {QStringLiteral("listen"),
         QStringLiteral("send: serve on this IPv4 address only (default: every network)."),
         QStringLiteral("ADDRESS")},
        {QStringLiteral("exclude"), QStringLiteral("export: leave out this sender (repeatable)."),
         QStringLiteral("SENDER")},
        {QStringLiteral("rows"), QStringLiteral("demo-db: number of message rows."),
         QStringLiteral("N")},
        {QStringLiteral("seed"), QStringLiteral("demo-db: random seed."), QStringLiteral("S")},
        {QStringLiteral("bank"),
         QStringLiteral("try: the draft rule's bank, by number, name or code."),
         QStringLiteral("BANK")},
        {QStringLiteral("pattern"), QStringLiteral("try: the draft rule's regular expression."),
         QStringLiteral("P")},
        {QStringLiteral("type"), QStringLiteral("try: the draft rule's type (default DEBIT)."),
         QStringLiteral("T")},
        {QStringLiteral("before"),
         QStringLiteral("try: place the draft before its bank's rules, not after them.")},
    });
    // Serves the help text; QCommandLineParser does not enforce it, so main checks for a missing
    // command itself.
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("What to do."));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    korvis::TerminationCleanup::installHandlers();
    QCoreApplication::setApplicationName(QStringLiteral("korvis-export-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVIS_VERSION));

    // QTextStream buffers, and what is left is flushed when these streams are destroyed as main
    // returns. A command must therefore return its status rather than call exit, which would skip
    // their destructors.
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser parser;
    describe(parser);
    // parse reports an error by returning false, where process would print it and exit with status
    // 1; bad usage must give 2 here. The callback tells the --backup handling which words are
    // commands, since the word after --backup may be a path or a command, as in --backup scan.
    if (!parser.parse(
            korvis::BackupOption::resolved(application.arguments(), [](const QString &word) {
                return commands().contains(word);
            }))) {
        err << parser.errorText() << "\nTry --help.\n";
        return badUsage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out << korvis::BackupOption::helpText(parser);
        return success;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        out << QCoreApplication::applicationName() << ' ' << KORVIS_VERSION << '\n';
        return success;
    }

    // An empty path would name the current or the root folder by accident.
    for (const char *option : {"db", "config", "backup", "password-file", "out"}) {
        // An absent option also has an empty value, so isSet is what separates an empty --out from
        // no --out at all.
        if (parser.isSet(QLatin1String(option)) && parser.value(QLatin1String(option)).isEmpty()) {
            err << "--" << option << " needs a path, not an empty text.\nTry --help.\n";
            return badUsage;
        }
    }

    QStringList arguments = parser.positionalArguments();
    // takeFirst removes the command's name from this copy of the list, so for explain 42 the
    // command sees the one argument 42.
    const auto command =
        arguments.isEmpty() ? commands().end() : commands().find(arguments.takeFirst());
    if (command == commands().end()) {
        // The copy is empty both when no word was given and after a single unknown one was taken,
        // so the parser's own list decides: with foo alone it still holds foo, and the message
        // names it.
        err << (arguments.isEmpty() && parser.positionalArguments().isEmpty()
                    ? QStringLiteral("Name a command.")
                    : QStringLiteral("Unknown command: ") + parser.positionalArguments().first())
            << " Try --help.\n";
        return badUsage;
    }
    const CliContext context{parser, arguments, out, err};
    // Handlers are tried in order, so std::exception must stay last; placed earlier, it would
    // catch any type derived from it and the more exact status would be lost.
    try {
        return command->second(context);
    } catch (const UsageError &error) {
        err << error.what() << "\nTry --help.\n";
        return badUsage;
    } catch (const korvis::backup::BackupException &error) {
        err << error.message() << '\n';
        // A refused read gets its own status, the same one ModelSession::load returns, so a script
        // can tell a missing permission from other failures.
        return error.kind() == korvis::backup::BackupErrorKind::denied ? accessRefused : failure;
    } catch (const korvis::ConfigError &error) {
        err << "Configuration: " << error.what() << '\n';
        return failure;
    } catch (const std::exception &error) {
        err << error.what() << '\n';
        return failure;
    }
}
