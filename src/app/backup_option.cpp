#include "app/backup_option.h"

namespace korvis::BackupOption {

namespace {

const QString &standardFoldersFlag()
{
    static const QString name = QStringLiteral("backup-standard-roots");
    return name;
}

} // namespace

void addTo(QCommandLineParser &parser, const QString &description)
{
    parser.addOption({QStringLiteral("backup"), description, QStringLiteral("PATH")});
    QCommandLineOption standardFolders(standardFoldersFlag());
    standardFolders.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(standardFolders);
}

QStringList resolved(QStringList arguments,
                     const std::function<bool(const QString &)> &isCommandName)
{
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        if (arguments[index] == QLatin1String("--"))
            break;
        if (arguments[index] != QLatin1String("--backup"))
            continue;
        const bool pathFollows = index + 1 < arguments.size()
                                 && !arguments[index + 1].startsWith(u'-')
                                 && !(isCommandName && isCommandName(arguments[index + 1]));
        if (!pathFollows)
            arguments[index] = QLatin1String("--") + standardFoldersFlag();
    }
    return arguments;
}

bool isGiven(const QCommandLineParser &parser)
{
    return parser.isSet(QStringLiteral("backup")) || parser.isSet(standardFoldersFlag());
}

std::optional<QString> folder(const QCommandLineParser &parser)
{
    if (!parser.isSet(QStringLiteral("backup")))
        return std::nullopt;
    return parser.value(QStringLiteral("backup"));
}

QString helpText(const QCommandLineParser &parser)
{
    // Of the same width, so that the descriptions stay in their column.
    return parser.helpText().replace(QStringLiteral("--backup <PATH>"),
                                     QStringLiteral("--backup [PATH]"));
}

} // namespace korvis::BackupOption
