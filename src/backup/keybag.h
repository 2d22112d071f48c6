#pragma once

#include <functional>
#include <map>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QtGlobal>

#include "backup/secret_bytes.h"

namespace korvis::backup {

// One protection class's key as the keybag stores it.
struct KeybagClassKey
{
    quint32 protectionClass = 0;
    quint32 wrap = 0;    // bit 2: wrapped with the password's key
    quint32 keyType = 0; // 0 AES, 1 Curve25519
    QByteArray wrappedKey;
};

// A backup keybag: a header that says how the password becomes the key-encryption key, then
// one record of tags for every protection class.
struct Keybag
{
    // Class keys wrapped with the key derived from the password.
    static constexpr quint32 wrappedByPassword = 2;

    quint32 type = 0;
    QByteArray salt;            // SALT, for PBKDF2-HMAC-SHA1
    quint32 iterations = 0;     // ITER
    QByteArray passwordSalt;    // DPSL, for PBKDF2-HMAC-SHA256; empty in keybags before it
    quint32 passwordRounds = 0; // DPIC; 0 when there is no DPSL
    QList<KeybagClassKey> classKeys;

    // Throws FormatError saying what does not hold together.
    static Keybag parse(QByteArrayView bytes);
};

using ClassKeys = std::map<quint32, SecretBytes>;

// What unlocking the keybag with a password came to.
struct KeybagUnlock
{
    enum class Outcome { unlocked, wrongPassword, cancelled };
    Outcome outcome = Outcome::unlocked;
    ClassKeys classKeys; // every class whose key the password unwraps
};

// Derives the key-encryption key from `password` and unwraps the class keys with it, calling
// `progress` with the share of the derivation done; false from `progress` cancels. A first
// class key that does not unwrap means a wrong password; a later one, after others did,
// means a damaged keybag (FormatError).
KeybagUnlock unlockKeybag(const Keybag &keybag, QByteArrayView password,
                          const std::function<bool(double done)> &progress);

} // namespace korvis::backup
