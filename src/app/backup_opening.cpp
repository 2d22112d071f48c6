/*
 * Unlocks and reads a device backup on a worker while the event loop polls its progress. start()
 * creates a Run shared with the worker, work() fills an Outcome, and finish() turns that into
 * opened() or failed(). At most one run is current: cancelling or starting again lets go of it,
 * and its late outcome is ignored. Keys survive only a refusal for being incomplete, so that a
 * second start() can read the backup without the password. The functions at the end keep the
 * chosen backup in the preferences.
 */
#include "app/backup_opening.h"

#include <atomic>
#include <chrono>

#include <QFuture>
#include <QSettings>
#include <QtConcurrent/QtConcurrentRun>

#include "app/backup_messages.h"
#include "app/source_name.h"
#include "app/when_finished.h"

namespace korvis {

using backup::BackupErrorKind;
using backup::BackupException;
using backup::DeviceBackup;

namespace {

// Often enough for a progress bar to move smoothly, rarely enough to cost nothing.
constexpr std::chrono::milliseconds pollInterval(50);

// Overwrites the bytes before releasing them, as clear() alone would leave them in freed memory.
// fill() detaches from a shared buffer, which is why the password is moved from place to place and
// not copied.
void wipe(QByteArray &secret)
{
    secret.fill('\0');
    secret.clear();
}

} // namespace

// What the event loop and one worker share. The worker reads the password and reports into
// the atomics; the event loop reads them and may ask the worker to stop.
struct BackupOpening::Run
{
    // Covers runs that never reach the unlocking, such as one for a backup that isn't encrypted.
    ~Run() { wipe(password); }

    QByteArray password;
    std::atomic<bool> cancelled = false;
    std::atomic<double> done = 0;
    std::atomic<bool> reading = false;
};

BackupOpening::BackupOpening(Unlock unlock, QObject *parent)
    : QObject(parent)
    , m_unlock(std::move(unlock))
{
    m_poll.setInterval(pollInterval);
    connect(&m_poll, &QTimer::timeout, this, &BackupOpening::poll);
}

BackupOpening::~BackupOpening()
{
    // Doesn't wait for the worker, which goes on with its own share of the run until it notices
    // the flag.
    cancel();
}

bool BackupOpening::holdsKeysFor(const DeviceBackup &backup) const
{
    return m_keys && m_keysFolder == backup.folder;
}

// Ends any earlier run first. Keys held for this very folder are used again and the password is
// wiped unused; keys of another backup are dropped.
void BackupOpening::start(const DeviceBackup &backup, QByteArray password, Incomplete incomplete)
{
    cancel();
    auto run = std::make_shared<Run>();
    std::shared_ptr<const backup::BackupKeys> keys;
    if (holdsKeysFor(backup)) {
        keys = m_keys;
        wipe(password);
    } else {
        m_keys.reset();
        m_keysFolder.clear();
        run->password = std::move(password);
    }
    // Set before setStep(), whose signal may lead a slot to look at this object.
    m_run = run;
    m_folder = backup.folder;
    m_unlocked = 0;
    setStep(backup.encrypted && !keys ? Step::unlocking : Step::reading);
    m_poll.start();

    // The worker holds its own copy of the unlock and its share of the run, so that it may
    // outlive this object.
    whenFinished(QtConcurrent::run([unlock = m_unlock, run, backup, keys, incomplete] {
                     return work(unlock, run, backup, keys, incomplete);
                 }),
                 this, [this, run](Outcome outcome) { finish(run, std::move(outcome)); });
}

void BackupOpening::cancel()
{
    if (!m_run)
        return;
    // The flag is raised before the run is let go of. The worker sees it at its next progress
    // report, or at the check before reading.
    m_run->cancelled = true;
    m_run.reset();
    m_poll.stop();
    setStep(Step::idle);
}

// Runs on the worker and touches only its arguments. Exceptions become a Failure, so that the
// event loop receives an ordinary value.
BackupOpening::Outcome BackupOpening::work(const Unlock &unlock, const std::shared_ptr<Run> &run,
                                           const DeviceBackup &backup,
                                           std::shared_ptr<const backup::BackupKeys> keys,
                                           Incomplete incomplete)
{
    Outcome outcome;
    try {
        if (backup.encrypted && !keys) {
            try {
                // The callback reports progress and answers whether to go on; false asks the
                // unlock to stop.
                keys = unlock(backup, run->password, [&run](double done) {
                    run->done = done;
                    return !run->cancelled;
                });
            } catch (...) {
                // Wiped on failure as on success, since the run may live on in the event loop's
                // callback for a while.
                wipe(run->password);
                throw;
            }
            wipe(run->password);
        }
        // Stored before the database is opened, so that the keys reach finish() even when the
        // opening is refused.
        outcome.keys = keys;
        // The last point at which a cancel is noticed: the reading below gets no callback.
        if (run->cancelled)
            throw BackupException(BackupErrorKind::cancelled, QString());
        run->reading = true;
        outcome.source = openBackupMessages(backup, keys.get(), incomplete);
    } catch (const BackupException &error) {
        outcome.failure = Failure{error.kind(), error.message()};
    } catch (const std::exception &error) {
        // Whatever else gives way underneath (memory, a file read) still ends with a sentence.
        outcome.failure = Failure{BackupErrorKind::damaged,
                                  QStringLiteral("The backup of %1 can’t be read: %2")
                                      .arg(backup.displayName(), QString::fromUtf8(error.what()))};
    }
    return outcome;
}

void BackupOpening::poll()
{
    if (!m_run)
        return;
    // The step moves only from unlocking to reading here, and a tick without a change emits
    // nothing.
    const double done = m_run->done;
    const Step step = m_run->reading ? Step::reading : m_step;
    if (done == m_unlocked && step == m_step)
        return;
    m_unlocked = done;
    m_step = step;
    emit progressed();
}

void BackupOpening::finish(const std::shared_ptr<Run> &run, Outcome outcome)
{
    // Comparing pointers is enough: the callback still holds its run, so a newer one can't have
    // the same address.
    if (run != m_run)
        return; // cancelled or superseded: nobody waits for it any more
    m_run.reset();
    m_poll.stop();
    // Takes the last value, which may have come after the latest tick.
    m_unlocked = run->done;
    setStep(Step::idle);
    if (outcome.source) {
        // Once the backup is open, the keys are no longer needed here; the source is passed on by
        // the signal.
        m_keys.reset();
        m_keysFolder.clear();
        emit opened(*outcome.source);
        return;
    }
    const Failure failure = outcome.failure.value_or(
        Failure{BackupErrorKind::damaged, QStringLiteral("The backup can’t be read.")});
    // With Incomplete::refuse an unfinished backup ends here with its keys kept; a start() with
    // Incomplete::read for the same folder then skips the unlocking.
    if (failure.kind == BackupErrorKind::incomplete && outcome.keys) {
        m_keys = outcome.keys;
        m_keysFolder = m_folder;
    } else {
        m_keys.reset();
        m_keysFolder.clear();
    }
    // Emitted last, when the run and the keys are settled, so a slot may call start() again at
    // once.
    emit failed(failure);
}

void BackupOpening::setStep(Step step)
{
    if (step == m_step)
        return;
    m_step = step;
    emit progressed();
}

std::optional<RememberedBackup> rememberedBackup(const QSettings &preferences)
{
    const QString folder =
        preferences.value(QLatin1String(preference_keys::backupFolder)).toString();
    const QString device =
        preferences.value(QLatin1String(preference_keys::backupDevice)).toString();
    // The folder alone decides whether a backup is remembered; a missing device id still gives a
    // result.
    if (folder.isEmpty())
        return std::nullopt;
    // Remembered before backups were named: the device's id is all there is to show.
    const QString name = preferences.value(QLatin1String(preference_keys::backupName)).toString();
    return RememberedBackup{folder, device, name.isEmpty() ? backupSourceName(device) : name};
}

void rememberBackup(QSettings &preferences, const DeviceBackup &backup)
{
    preferences.setValue(QLatin1String(preference_keys::backupFolder), backup.folder);
    // The id is stored beside the name because the name is for display and may be missing in older
    // preferences.
    preferences.setValue(QLatin1String(preference_keys::backupDevice), backup.id);
    preferences.setValue(QLatin1String(preference_keys::backupName), openedBackupName(backup));
    preferences.sync();
}

void forgetBackup(QSettings &preferences)
{
    preferences.remove(QLatin1String(preference_keys::backupFolder));
    preferences.remove(QLatin1String(preference_keys::backupDevice));
    preferences.remove(QLatin1String(preference_keys::backupName));
    preferences.sync();
}

} // namespace korvis
