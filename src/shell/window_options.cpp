/*
 * Turns the command line into a WindowOptions value in three stages: declare the options, parse
 * the arguments, then check the combinations and fill the result. BackupOption takes part in each
 * stage, because --backup may stand with or without a path: it declares the option, rewrites the
 * arguments before the parse and reads the folder after it. Errors leave as exceptions, while help
 * and version end the process here.
 */
#include "shell/window_options.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <QCommandLineParser>

#include "app/backup_option.h"
#include "app/default_places.h"

namespace korvis::shell {

WindowOptions parseWindowOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Review the bank SMS forwarded to this computer and hand them to the "
                       "Korvis phone app."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("db"), QStringLiteral("The Messages database to read."),
                      QStringLiteral("PATH")});
    parser.addOption({QStringLiteral("demo"), QStringLiteral("Use the bundled sample database.")});
    // The window has no command names: any word after --backup that is not an option is its
    // path.
    BackupOption::addTo(parser,
                        QStringLiteral("Open the phone backup sheet on PATH: a device backup or a "
                                       "folder of them (alone: the standard backup folders)."));
    parser.addOption({QStringLiteral("device"),
                      QStringLiteral("With --backup: the device to select, by id or name."),
                      QStringLiteral("ID-or-name")});
    parser.addOption({QStringLiteral("config"),
                      QStringLiteral("Read banks.json and sms_patterns.json from DIR."),
                      QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("appearance"),
                      QStringLiteral("Force the light or dark appearance."),
                      QStringLiteral("light|dark")});
    // parse() reports a bad command line by returning false, where process() would print the error
    // and exit; this lets the caller choose how to show it.
    if (!parser.parse(BackupOption::resolved(arguments)))
        throw std::invalid_argument(parser.errorText().toStdString());
    // Help and version come before the checks below, so "--demo --db x --help" still prints the
    // help instead of failing on the conflict.
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(BackupOption::helpText(parser).toUtf8().constData(), stdout);
        std::exit(0);
    }
    // showVersion() does not return: it prints the version and exits.
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty())
        throw std::invalid_argument("unexpected argument: "
                                    + parser.positionalArguments().first().toStdString());

    WindowOptions options;
    const bool demo = parser.isSet(QStringLiteral("demo"));
    const bool database = parser.isSet(QStringLiteral("db"));
    const bool backup = BackupOption::isGiven(parser);
    options.opensBackupSheet = backup;
    // Each flag counts as 0 or 1, so --db with --demo adds up to 2 and is refused, while none at
    // all gives 0 and passes.
    if (int(demo) + int(database) + int(backup) > 1)
        throw std::invalid_argument("give one of --db, --demo and --backup");
    if (database && parser.value(QStringLiteral("db")).isEmpty())
        throw std::invalid_argument("--db needs the path of a Messages database");
    options.backupPath = BackupOption::folder(parser);
    // Only a path given as empty text is refused; no path at all is let through.
    if (options.backupPath && options.backupPath->isEmpty())
        throw std::invalid_argument("--backup needs a folder: a device backup or a folder of them");
    if (parser.isSet(QStringLiteral("device"))) {
        if (!backup)
            throw std::invalid_argument("--device goes with --backup");
        options.device = parser.value(QStringLiteral("device"));
        if (options.device.isEmpty())
            throw std::invalid_argument("--device needs a device’s id or name");
    }
    // --backup alone leaves this false, and databasePath below still gets the default place.
    options.sourceNamed = demo || database;
    options.demo = demo;
    if (!demo)
        options.databasePath =
            database ? parser.value(QStringLiteral("db")) : defaultDatabasePath();
    if (parser.isSet(QStringLiteral("config"))) {
        // Assigned only when --config is given: an empty optional tells the caller to use the
        // shipped documents.
        options.configDirectory = parser.value(QStringLiteral("config"));
        if (options.configDirectory->isEmpty())
            throw std::invalid_argument("--config needs the folder of the two documents");
    }
    // Without the option the optional stays empty, so nothing is forced. The comparison is exact:
    // "Dark" is refused.
    if (parser.isSet(QStringLiteral("appearance"))) {
        const QString appearance = parser.value(QStringLiteral("appearance"));
        if (appearance == QStringLiteral("light"))
            options.appearance = ui::Brightness::light;
        else if (appearance == QStringLiteral("dark"))
            options.appearance = ui::Brightness::dark;
        else
            throw std::invalid_argument("--appearance takes light or dark");
    }
    return options;
}

} // namespace korvis::shell
