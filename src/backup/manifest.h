#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "backup/device_backup.h"
#include "sqlite/sqlite_handles.h"

namespace korvis::backup {

class BackupKeys;
class SecretBytes;

// One row of the manifest's Files table.
struct ManifestEntry
{
    QString fileId;
    qint64 flags = 0;
    QByteArray file; // the archived MBFile: size, protection class, key
};

// A backup's Manifest.db, opened read-only: the file itself for a plain backup, the bytes
// decrypted in memory for an encrypted one (a manifest is a few megabytes).
class Manifest
{
public:
    // `keys` is null for a plain backup. Throws BackupException: damaged, denied.
    Manifest(const DeviceBackup &backup, const BackupKeys *keys);

    // The file's row; null when the manifest has none. Throws BackupException (damaged).
    std::optional<ManifestEntry> find(const QString &domain, const QString &relativePath) const;

private:
    void openFile(const QString &path);
    void openDecrypted(const QString &path, const SecretBytes &key);
    BackupException failure(const QString &clause) const;

    DeviceBackup m_backup;
    SqliteConnection m_connection;
};

} // namespace korvis::backup
