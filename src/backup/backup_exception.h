#pragma once

#include <exception>

#include <QByteArray>
#include <QString>

namespace korvis::backup {

// What went wrong with a phone backup, by what the user can do about it.
enum class BackupErrorKind {
    noBackupFound,     // nothing that looks like a device backup under the folder(s)
    notABackup,        // the folder is neither a device backup nor a folder of them
    ambiguousDevice,   // several devices and none chosen, or the choice names none of them
    incomplete,        // Status.plist's SnapshotState is not "finished"
    noSmsDatabase,     // no HomeDomain Library/SMS/sms.db in the backup
    emptySmsDatabase,  // the SMS database holds no messages
    wrongPassword,     // a class key did not unwrap
    passwordNeeded,    // encrypted, and no password given
    damaged,           // a keybag, manifest or file that does not hold together
    unsupportedLayout, // an older layout without Manifest.db (Manifest.mbdb)
    denied,            // a file of the backup cannot be read (permissions)
    cancelled,         // the caller stopped the unlock
    cryptoFailed,      // OpenSSL failed underneath (no provider of an algorithm, no memory)
};

// A failure with a phone backup: its kind, and the sentence shown to the user (the window and
// the command line show the same text).
class BackupException : public std::exception
{
public:
    BackupException(BackupErrorKind kind, QString message);

    BackupErrorKind kind() const noexcept { return m_kind; }
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    BackupErrorKind m_kind;
    QString m_message;
    QByteArray m_what;
};

} // namespace korvis::backup
