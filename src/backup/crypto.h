#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include "backup/crypto_error.h"
#include "backup/secret_bytes.h"

// The few operations a phone backup's encryption is made of, on OpenSSL 3's EVP interface.
// Those that are not noexcept throw CryptoError when OpenSSL itself fails.
namespace korvis::backup::crypto {

inline constexpr qsizetype aesBlockSize = 16;
inline constexpr qsizetype aes256KeySize = 32;
// An RFC 3394 wrapped key is eight bytes longer than the key.
inline constexpr qsizetype keyWrapOverhead = 8;

enum class Digest { sha1, sha256 };

// Called between slices of a derivation with the rounds done so far (over all output blocks);
// returning false stops the derivation.
using RoundsDone = std::function<bool(quint64 rounds)>;

// The rounds PBKDF2 runs for `length` bytes: `rounds` for every digest-sized output block.
quint64 pbkdf2Work(Digest digest, quint32 rounds, qsizetype length);

// PBKDF2-HMAC, the same bytes as OpenSSL's PKCS5_PBKDF2_HMAC, computed round by round so
// that a derivation of millions of rounds can report its progress and be stopped. Null when
// `roundsDone` stopped it.
std::optional<SecretBytes> pbkdf2(Digest digest, QByteArrayView password, QByteArrayView salt,
                                  quint32 rounds, qsizetype length,
                                  const RoundsDone &roundsDone = {},
                                  quint32 sliceRounds = 1u << 15);

// RFC 3394 AES key unwrap with a 256-bit key-encryption key; null when the integrity check
// fails (a wrong key, or a wrapped key that was altered).
std::optional<SecretBytes> unwrapKey(const SecretBytes &keyEncryptionKey, QByteArrayView wrapped);
QByteArray wrapKey(const SecretBytes &keyEncryptionKey, const SecretBytes &key);

// AES-256-CBC of whole blocks without padding: `length` is a multiple of the block size, `iv`
// one block. False when OpenSSL fails, which a noexcept reader reports as a read error.
bool decryptBlocks(const SecretBytes &key, const unsigned char *iv, const unsigned char *input,
                   qsizetype length, unsigned char *output) noexcept;

// decryptBlocks for the many reads of one file: each thread keeps the key schedule of the last
// `keyId` it decrypted with, so that a read of one page pays for its blocks only, not for a
// new context and key expansion. Every key gets an id of its own from newKeyId().
bool decryptBlocksWith(quint64 keyId, const SecretBytes &key, const unsigned char *iv,
                       const unsigned char *input, qsizetype length,
                       unsigned char *output) noexcept;
quint64 newKeyId();

// AES-256-CBC with a zero IV and PKCS#7 padding, as the phone stores files.
QByteArray encryptPadded(const SecretBytes &key, QByteArrayView plain);

// The PKCS#7 padding length that a last decrypted block ends with; 0 when it is not valid.
int paddingLength(const unsigned char *lastBlock);

QByteArray randomBytes(qsizetype size);
SecretBytes randomKey();

} // namespace korvis::backup::crypto
