#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include "app/backup_messages.h"
#include "backup/backup_exception.h"
#include "backup/backup_unlock.h"
#include "backup/device_backup.h"
#include "messages/message_source.h"

class QSettings;

namespace korvis {

namespace backup {
class BackupKeys;
}

// Opens the messages of a phone backup away from the event loop: the unlock of an encrypted
// backup takes seconds of key derivation, and reading the SMS database out of the backup
// decrypts it. Lives on the application's thread; each start runs one worker, which reports how far
// the unlock got (at most every few tens of milliseconds, on the event loop) and ends with opened()
// or failed(). A cancelled or superseded worker stops at its next progress report and reports
// nothing; destroying the object cancels its worker without waiting for it.
class BackupOpening : public QObject
{
    Q_OBJECT

public:
    enum class Step { idle, unlocking, reading };

    struct Failure
    {
        backup::BackupErrorKind kind;
        QString message; // the sentence to show
    };

    // What derives the keys of an encrypted backup from its password, on the worker: as
    // backup::unlockBackup, which it is unless another is given, it reports how far it got
    // and stops with BackupErrorKind::cancelled when the report returns false.
    using Unlock = std::function<std::shared_ptr<const backup::BackupKeys>(
        const backup::DeviceBackup &backup, const QByteArray &password,
        const backup::UnlockProgress &progress)>;

    explicit BackupOpening(Unlock unlock = backup::unlockBackup, QObject *parent = nullptr);
    ~BackupOpening() override;

    // Opens `backup`, unlocking it first with `password` (the UTF-8 bytes typed) when it is
    // encrypted. Pass the password moved and unshared: this copy is overwritten with zeros as
    // soon as the keys are derived or the unlock fails. Keys kept from an earlier start on the
    // same backup (see holdsKeysFor) are used instead of the password. Cancels a worker still
    // running.
    void start(const backup::DeviceBackup &backup, QByteArray password,
               Incomplete incomplete = Incomplete::refuse);
    // Stops the running worker, if any; it reports nothing more. Keeps held keys.
    void cancel();

    Step step() const { return m_step; }
    bool isRunning() const { return m_step != Step::idle; }
    // The share of the key derivation done (0 to 1) as last reported on the event loop.
    double unlocked() const { return m_unlocked; }
    // Whether the keys of `backup` are held from an earlier start that unlocked it and then
    // stopped at an incomplete backup, so that "read anyway" needs no second unlock.
    bool holdsKeysFor(const backup::DeviceBackup &backup) const;

signals:
    // The step or the share unlocked moved.
    void progressed();
    void opened(const korvis::MessageSource &source);
    void failed(const korvis::BackupOpening::Failure &failure);

private:
    struct Run;
    // What a worker ends with: a source or a failure, and the keys it derived, if any.
    struct Outcome
    {
        std::optional<MessageSource> source;
        std::optional<Failure> failure;
        std::shared_ptr<const backup::BackupKeys> keys;
    };

    static Outcome work(const Unlock &unlock, const std::shared_ptr<Run> &run,
                        const backup::DeviceBackup &backup,
                        std::shared_ptr<const backup::BackupKeys> keys, Incomplete incomplete);
    void poll();
    void finish(const std::shared_ptr<Run> &run, Outcome outcome);
    void setStep(Step step);

    const Unlock m_unlock;
    std::shared_ptr<Run> m_run; // the running worker's, none while idle
    QString m_folder;           // the device folder of the running or last start
    std::shared_ptr<const backup::BackupKeys> m_keys; // see holdsKeysFor
    QString m_keysFolder;
    Step m_step = Step::idle;
    double m_unlocked = 0;
    QTimer m_poll;
};

// The phone backup that the window opened last, remembered across restarts so that a reload
// goes back to it: where it is and which device it is, never its password.
struct RememberedBackup
{
    QString folder; // the device folder
    QString device; // the device's identifier
    QString name;   // what its source is named once opened (see backupSourceName)
};

namespace preference_keys {
inline constexpr auto backupFolder = "korvis.backupFolder";
inline constexpr auto backupDevice = "korvis.backupDevice";
inline constexpr auto backupName = "korvis.backupName";
} // namespace preference_keys

std::optional<RememberedBackup> rememberedBackup(const QSettings &preferences);
void rememberBackup(QSettings &preferences, const backup::DeviceBackup &backup);
void forgetBackup(QSettings &preferences);

} // namespace korvis
