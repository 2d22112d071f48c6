/*
 * Loads, stores and sets aside the user's rules document. A document that does not parse comes
 * back as error text, which withUserRules passes on inside the documents instead of throwing; the
 * two writing functions throw FileWriteError. Saving replaces whatever is at the path, so a broken
 * document has to be set aside first.
 */
#include "app/user_rules_file.h"

#include "export/durable_file.h"
#include "parsing/config_documents.h"
#include "parsing/config_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace korvis {

QString userRulesPath()
{
    // Named like the preferences, whichever program asks.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Korvis/Korvis Export/my_rules.json");
}

LoadedUserRules loadUserRules(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {};
    try {
        return {userRulesFromJson(readTextFile(path)), {}};
    } catch (const ConfigError &error) {
        // Only a ConfigError becomes text; other exceptions go on to the caller.
        return {{}, QString::fromUtf8(error.what())};
    }
}

ConfigDocuments withUserRules(ConfigDocuments documents, const QString &path)
{
    LoadedUserRules loaded = loadUserRules(path);
    documents.userRules = std::move(loaded.rules);
    documents.userRulesProblem = std::move(loaded.error);
    documents.userRulesPath = path;
    return documents;
}

QString setAsideUserRules(const QString &path)
{
    const QString aside = path + QStringLiteral(".broken");
    // QFile::rename does not overwrite, so an older .broken file must go first. The result is
    // ignored because a leftover file makes the rename fail.
    QFile::remove(aside);
    if (!QFile::rename(path, aside))
        throw FileWriteError("Couldn't move " + path.toStdString() + " aside");
    return aside;
}

void saveUserRules(const QList<UserRule> &rules, const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw FileWriteError("Couldn't create " + folder.toStdString());
    replaceFileDurably(path, path + QStringLiteral(".tmp"), userRulesToJson(rules));
}

} // namespace korvis
