/*
 * Unlocks a backup in stages, each of which must succeed before the next: read Manifest.plist,
 * take the keybag from it, unwrap the class keys with the password, then unwrap the manifest key
 * with one of those. The cheap refusals come before any file is read. Format and crypto errors
 * raised on the way know nothing of the backup, so they are turned at the end into a
 * BackupException that names it.
 */
#include "backup/backup_unlock.h"

#include <QDir>

#include "backup/backup_files.h"
#include "backup/backup_keys.h"
#include "backup/crypto.h"
#include "backup/format_error.h"
#include "backup/keybag.h"
#include "backup/property_list.h"
#include "backup/wrapped_key.h"

namespace korvis::backup {

namespace {

using namespace Qt::StringLiterals;

std::optional<SecretBytes> unwrapManifestKey(PropertyNode manifestKey, const ClassKeys &classKeys)
{
    // A list without a ManifestKey is no error: the result is then empty, and
    // BackupKeys::manifestKey() returns null.
    if (manifestKey.isNull())
        return std::nullopt;
    const std::optional<WrappedKey> wrapped =
        WrappedKey::parse(manifestKey.data().value_or(QByteArray()));
    if (!wrapped)
        throw FormatError(u"its manifest key (ManifestKey in Manifest.plist) is too short"_s);
    // The wrapped key says which protection class wraps it, so the class keys have to be unlocked
    // before this runs.
    const auto classKey = classKeys.find(wrapped->protectionClass);
    if (classKey == classKeys.end())
        throw FormatError(u"its manifest key names protection class %1, which has no key in "
                          "the keybag"_s.arg(wrapped->protectionClass));
    std::optional<SecretBytes> key = crypto::unwrapKey(classKey->second, wrapped->wrapped);
    if (!key)
        throw FormatError(u"its manifest key (ManifestKey in Manifest.plist) does not unwrap"_s);
    // A successful unwrap shows that the key is intact but not how long it is, so the length is
    // checked separately.
    if (key->size() != crypto::aes256KeySize)
        throw FormatError(u"its manifest key is not an AES-256 key"_s);
    return key;
}

BackupException stopped(const DeviceBackup &backup)
{
    return BackupException(BackupErrorKind::cancelled,
                           u"Unlocking the backup of %1 was stopped."_s.arg(backup.displayName()));
}

} // namespace

std::shared_ptr<const BackupKeys>
unlockBackup(const DeviceBackup &backup, const QByteArray &password, const UnlockProgress &progress)
{
    // A problem already recorded for the backup ends the unlock before its other fields are relied
    // on.
    if (backup.problemKind)
        throw BackupException(*backup.problemKind, backup.problem);
    // A plain backup gets an object without keys, whatever the password, so both lookups return
    // null. This has to precede the empty password test, or plain backups would ask for one.
    if (!backup.encrypted)
        return std::make_shared<const BackupKeys>(ClassKeys(), std::nullopt);
    if (password.isEmpty())
        throw passwordNeeded(backup);

    // Reading Manifest.plist and checking its keybag come before the derivation's first round:
    // the user may stop the unlock there too, and the window shows it started.
    const auto stopIfCancelled = [&] {
        // Without a progress function the unlock cannot be stopped here.
        if (progress && !progress(0))
            throw stopped(backup);
    };
    stopIfCancelled();
    const FileBytes manifestFile = readWholeFile(QDir(backup.folder).filePath(u"Manifest.plist"_s));
    // Only a denied file gets its own message. A missing one comes back without bytes and ends at
    // the dictionary check below.
    if (manifestFile.state == FileBytes::State::denied)
        throw deniedFile(backup, u"Manifest.plist"_s);
    const PropertyList manifest = PropertyList::parse(manifestFile.bytes);
    if (!manifest.root().isDictionary())
        throw damagedBackup(backup, u"its Manifest.plist is missing or not a property list"_s);
    const std::optional<QByteArray> keybagBytes = manifest.root()["BackupKeyBag"].data();
    if (!keybagBytes)
        throw damagedBackup(backup, u"its Manifest.plist holds no keybag (BackupKeyBag)"_s);
    stopIfCancelled();

    try {
        // unlockKeybag asks `progress` again before its first round, once the keybag is checked.
        const Keybag keybag = Keybag::parse(*keybagBytes);
        KeybagUnlock unlock = unlockKeybag(keybag, password, progress);
        // The BackupExceptions thrown in this switch pass the handlers below untouched and keep
        // their own kind.
        switch (unlock.outcome) {
        case KeybagUnlock::Outcome::wrongPassword:
            throw BackupException(
                BackupErrorKind::wrongPassword,
                u"The password does not unlock the backup of %1."_s.arg(backup.displayName()));
        case KeybagUnlock::Outcome::cancelled:
            throw stopped(backup);
        case KeybagUnlock::Outcome::unlocked:
            break;
        }
        // Has to come before the class keys are moved into the result, because it looks one up
        // among them.
        std::optional<SecretBytes> manifestKey =
            unwrapManifestKey(manifest.root()["ManifestKey"], unlock.classKeys);
        return std::make_shared<const BackupKeys>(std::move(unlock.classKeys),
                                                  std::move(manifestKey));
    } catch (const FormatError &error) {
        // The error carries only a clause such as "its manifest key is not an AES-256 key";
        // damagedBackup puts the backup's name in front.
        throw damagedBackup(backup, error.clause());
    } catch (const crypto::CryptoError &error) {
        throw cryptoFailure(backup, error);
    }
}

} // namespace korvis::backup
