#include "app/default_places.h"

#include "backup/device_backup.h"
#include "messages/message_store.h"

namespace korvis {

QString defaultDatabasePath()
{
    return MessageStore::defaultPath();
}

QStringList standardBackupFolders()
{
    return backup::standardBackupRoots();
}

} // namespace korvis
