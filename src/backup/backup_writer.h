#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace korvis::backup {

// Everything a device backup folder is made of, for tests and for `demo-backup`: a phone
// backup that holds the given SMS database, laid out as the phone's backup programs lay it out.
struct BackupWriterOptions
{
    QString folder;         // the device folder to create (must not exist yet)
    QByteArray smsDatabase; // the bytes of sms.db; empty: the backup holds no SMS database
    std::optional<QByteArray> smsWal;   // the bytes of sms.db-wal, when there is one
    std::optional<QByteArray> password; // encrypted with this password (UTF-8) when set
    // Round counts of the keybag; real backups use 10,000,000 and 10,000. Tests use small ones.
    int passwordRounds = 10'000'000; // DPIC, PBKDF2-HMAC-SHA256
    int keyRounds = 10'000;          // ITER, PBKDF2-HMAC-SHA1
    QString deviceName = QStringLiteral("Demo iPhone");
    QString productType = QStringLiteral("iPhone14,2");
    QDateTime lastBackup; // now when invalid
    bool finished = true; // SnapshotState "finished", else "uploading"
    // As other tools leave backups: the size that sms.db's record gives when it is not the
    // size of its bytes, and a backup without Manifest.plist or Status.plist.
    std::optional<qint64> smsDatabaseRecordSize;
    bool writeManifestList = true;
    bool writeStatusList = true;
};

// Writes the device folder: Info.plist, Status.plist, Manifest.plist, Manifest.db and the
// stored files (without the lists the options leave out). Throws std::runtime_error with the reason
// when it cannot.
void writeBackup(const BackupWriterOptions &options);

} // namespace korvis::backup
