/*
 * Turns a source into its display name by trying tests in order: image, sample copy, usual
 * chat.db, then the plain file name. The label functions only wrap the name they are given, so
 * passing both the same name keeps them alike.
 */
#include "app/source_name.h"

#include <QFileInfo>

#include "app/demo_database.h"
#include "messages/message_store.h"

namespace korvis {

QString sourceName(const MessageSource &source)
{
    // An image leaves here with its own description, so the lines below deal with database files
    // only.
    if (source.isImage())
        return source.description();
    if (isSampleSource(source))
        return QStringLiteral("sample data");
    // A copy of chat.db elsewhere goes by its file name too: it is the file the user picked.
    if (isUsualChatDb(source))
        return QStringLiteral("chat.db");
    return QFileInfo(source.path()).fileName();
}

QString backupSourceName(const QString &device)
{
    return QStringLiteral("%1 (phone backup)").arg(device);
}

bool isUsualChatDb(const MessageSource &source)
{
    return !source.isImage() && MessageStore::isDefaultPath(source.path());
}

bool isSampleSource(const MessageSource &source)
{
    return !source.isImage() && DemoDatabase::isTemporaryCopyPath(source.path());
}

MessageSource sampleSource()
{
    return MessageSource::databaseFile(DemoDatabase::temporaryCopyPath());
}

QString readLabel(const QString &sourceName)
{
    return QStringLiteral("Read ") + sourceName;
}

QString scanningLine(const QString &sourceName)
{
    return QStringLiteral("Scanning %1…").arg(sourceName);
}

} // namespace korvis
