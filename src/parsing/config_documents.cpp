#include "parsing/config_documents.h"

#include "parsing/config_error.h"

#include <QDir>
#include <QFile>

namespace korvis {

QString readTextFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ConfigError("cannot read " + path.toStdString() + ": "
                          + file.errorString().toStdString());
    return QString::fromUtf8(file.readAll());
}

ConfigDocuments ConfigDocuments::shipped()
{
    return {readTextFile(QStringLiteral(":/configuration/banks.json")),
            readTextFile(QStringLiteral(":/configuration/sms_patterns.json"))};
}

ConfigDocuments ConfigDocuments::fromDirectory(const QString &directory)
{
    const QDir folder(directory);
    return {readTextFile(folder.filePath(QStringLiteral("banks.json"))),
            readTextFile(folder.filePath(QStringLiteral("sms_patterns.json")))};
}

} // namespace korvis
