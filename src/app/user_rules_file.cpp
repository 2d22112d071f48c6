#include "app/user_rules_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QStandardPaths>

#include "export/durable_file.h"
#include "parsing/config_documents.h"
#include "parsing/config_error.h"

namespace korvis {

namespace {

// How long a save waits for another program's save of the same document to finish: far longer
// than one takes, short enough that a stuck one is reported instead of hanging the window.
constexpr int lockWaitMs = 10'000;

QByteArray digestOf(const QByteArray &content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256);
}

// Its own name for every save, so that two programs saving at once never write into, or rename
// away, each other's file.
QString temporaryPathFor(const QString &path)
{
    return path + QStringLiteral(".tmp-")
           + QString::number(QRandomGenerator::system()->generate64(), 36);
}

} // namespace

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
    QByteArray content;
    try {
        content = readRegularFile(path);
    } catch (const ConfigError &error) {
        return {{}, QString::fromUtf8(error.what()), {}};
    }
    const QByteArray digest = digestOf(content);
    try {
        return {userRulesFromJson(QString::fromUtf8(content)), {}, digest};
    } catch (const ConfigError &error) {
        return {{}, QString::fromUtf8(error.what()), digest};
    }
}

ConfigDocuments withUserRules(ConfigDocuments documents, const QString &path)
{
    LoadedUserRules loaded = loadUserRules(path);
    documents.userRules = std::move(loaded.rules);
    documents.userRulesProblem = std::move(loaded.error);
    documents.userRulesPath = path;
    documents.userRulesDigest = std::move(loaded.digest);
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

std::optional<QByteArray> saveUserRules(const QList<UserRule> &rules, const QString &path,
                                        const QByteArray &readDigest)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw FileWriteError("Couldn't create " + folder.toStdString());
    // Between our programs the check and the replacement are one step: every save of the
    // document holds this lock from the check to the rename. Any other writer is seen unless it
    // writes within the few milliseconds that writing and flushing our file take.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(lockWaitMs))
        throw FileWriteError("Couldn't lock " + path.toStdString() + " for saving");
    if (loadUserRules(path).digest != readDigest)
        return std::nullopt;
    const QByteArray content = userRulesToJson(rules);
    replaceFileDurably(path, temporaryPathFor(path), content);
    return digestOf(content);
}

} // namespace korvis
