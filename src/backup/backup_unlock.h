#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QtGlobal>

#include "backup/device_backup.h"

namespace korvis::backup {

class BackupKeys;

// Called from the unlocking thread now and then with the share of the key derivation done
// (0 to 1), from the unlock's first step on: with 0 while Manifest.plist and its keybag are
// read and checked. Returning false stops the unlock with BackupErrorKind::cancelled.
using UnlockProgress = std::function<bool(double done)>;

// The keys of an encrypted backup: derived from the password (PBKDF2-HMAC-SHA256 over the
// keybag's DPSL/DPIC, then PBKDF2-HMAC-SHA1 over SALT/ITER), the class keys unwrapped (RFC
// 3394). Held in memory only, wiped when the last reference goes; never written anywhere.
// Throws BackupException: wrongPassword, damaged (keybag or manifest key that does not hold
// together), cancelled, cryptoFailed (OpenSSL failed in the derivation or an unwrap). The
// password is the UTF-8 bytes the user typed.
std::shared_ptr<const BackupKeys> unlockBackup(const DeviceBackup &backup,
                                               const QByteArray &password,
                                               const UnlockProgress &progress = {});

} // namespace korvis::backup
