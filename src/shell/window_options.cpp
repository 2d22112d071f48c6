#include "shell/window_options.h"

#include <stdexcept>

#include <QCommandLineParser>

#include "app/demo_database.h"
#include "messages/message_store.h"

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
    parser.addOption({QStringLiteral("config"),
                      QStringLiteral("Read banks.json and sms_patterns.json from DIR."),
                      QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("appearance"),
                      QStringLiteral("Force the light or dark appearance."),
                      QStringLiteral("light|dark")});
    if (!parser.parse(arguments))
        throw std::invalid_argument(parser.errorText().toStdString());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp();
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty())
        throw std::invalid_argument("unexpected argument: "
                                    + parser.positionalArguments().first().toStdString());

    WindowOptions options;
    const bool demo = parser.isSet(QStringLiteral("demo"));
    if (demo && parser.isSet(QStringLiteral("db")))
        throw std::invalid_argument("give either --db or --demo, not both");
    options.databasePath = demo ? DemoDatabase::temporaryCopy()
                           : parser.isSet(QStringLiteral("db"))
                               ? parser.value(QStringLiteral("db"))
                               : MessageStore::defaultPath();
    if (parser.isSet(QStringLiteral("config")))
        options.configDirectory = parser.value(QStringLiteral("config"));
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
