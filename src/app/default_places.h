#pragma once

#include <QString>
#include <QStringList>

namespace korvis {

// Where the programs look when the user names no source, so that the window and the command
// line agree: this user's Messages database, and the folders that the phone's own tools write
// its backups to.
QString defaultDatabasePath();
QStringList standardBackupFolders();

} // namespace korvis
