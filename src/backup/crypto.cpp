/*
 * Turns passwords into keys, wraps keys with other keys, and encrypts or decrypts data in
 * AES-256-CBC. The ciphers are fetched once per process, while calls create their own short-lived
 * context, except decryptBlocksWith, which keeps one for each thread. Failures take three routes:
 * fail() throws with OpenSSL's reason, the noexcept functions return false, and an empty optional
 * means a key that didn't unwrap or a derivation that was stopped.
 */
#include "backup/crypto.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <stdexcept>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include "backup/openssl_handles.h"

namespace korvis::backup::crypto {

namespace {

// Takes the oldest entry of this thread's OpenSSL error queue. Entries left over from an earlier,
// tolerated failure would be reported as the reason, so code that tolerates one should clear the
// queue, as unwrapKey does.
[[noreturn]] void fail(const char *operation)
{
    const unsigned long error = ERR_get_error();
    std::array<char, 256> reason{};
    ERR_error_string_n(error, reason.data(), reason.size());
    throw CryptoError(operation, reason.data());
}

// Fetched once for the whole process: an implicit fetch on every initialisation would look the
// algorithm up again for each page that SQLite reads.
const EVP_CIPHER *aes256Cbc()
{
    // Static initialisation runs once even if several threads arrive together. The cipher is kept
    // until the process ends.
    static EVP_CIPHER *const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    return cipher;
}

const EVP_CIPHER *aes256Wrap()
{
    static EVP_CIPHER *const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-WRAP", nullptr);
    return cipher;
}

// Output size in bytes, which is also the size of one PBKDF2 block.
qsizetype digestSize(Digest digest)
{
    return digest == Digest::sha1 ? 20 : 32;
}

// The HMAC of one password, keyed once; every round re-initialises it with the same key,
// which reuses the hashed key pads instead of hashing the key again.
class Hmac
{
public:
    Hmac(Digest digest, QByteArrayView key)
        : m_mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr))
    {
        if (!m_mac)
            fail("fetch HMAC");
        m_context.reset(EVP_MAC_CTX_new(m_mac.get()));
        if (!m_context)
            fail("create an HMAC");
        // OpenSSL's parameter type wants a mutable string it never writes to.
        char *digestName = const_cast<char *>(digest == Digest::sha1 ? "SHA1" : "SHA256");
        // A length of 0 lets OpenSSL measure the digest's name itself.
        const OSSL_PARAM parameters[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
            OSSL_PARAM_construct_end()};
        // HMAC takes an empty key, but EVP wants a pointer to it.
        static const unsigned char emptyKey = 0;
        // A null key tells EVP_MAC_init to keep the key it already has, and a new context has
        // none.
        const auto *keyBytes =
            key.isEmpty() ? &emptyKey : reinterpret_cast<const unsigned char *>(key.data());
        if (EVP_MAC_init(m_context.get(), keyBytes, std::size_t(key.size()), parameters) != 1)
            fail("key an HMAC");
        // The initialisation above already counts as the first start, so the first begin() has
        // nothing to do.
        m_keyed = true;
    }

    // Call begin, add and finish in this order for each message. A null key and no parameters
    // restart the HMAC with the key and digest it has.
    void begin()
    {
        if (!m_keyed && EVP_MAC_init(m_context.get(), nullptr, 0, nullptr) != 1)
            fail("restart an HMAC");
        m_keyed = false;
    }

    void add(const unsigned char *bytes, qsizetype length)
    {
        if (EVP_MAC_update(m_context.get(), bytes, std::size_t(length)) != 1)
            fail("hash");
    }

    void finish(unsigned char *into, qsizetype length)
    {
        std::size_t written = 0;
        if (EVP_MAC_final(m_context.get(), into, &written, std::size_t(length)) != 1)
            fail("finish an HMAC");
    }

private:
    Mac m_mac;
    MacContext m_context;
    bool m_keyed = false;
};

} // namespace

// Rounds the number of blocks up: 32 bytes need (32 + 19) / 20 = 2 blocks of SHA-1 but one of
// SHA-256, so 10,000 rounds cost 20,000 or 10,000. This equals the last count that pbkdf2 reports.
quint64 pbkdf2Work(Digest digest, quint32 rounds, qsizetype length)
{
    const qsizetype size = digestSize(digest);
    return quint64(rounds) * quint64((length + size - 1) / size);
}

std::optional<SecretBytes> pbkdf2(Digest digest, QByteArrayView password, QByteArrayView salt,
                                  quint32 rounds, qsizetype length, const RoundsDone &roundsDone,
                                  quint32 sliceRounds)
{
    // A slice of zero rounds would lead to a division by zero in the progress check below.
    if (rounds == 0 || length <= 0 || sliceRounds == 0)
        throw std::invalid_argument("PBKDF2 needs at least one round and one byte");
    const qsizetype size = digestSize(digest);
    Hmac hmac(digest, password);
    SecretBytes derived(length);
    SecretBytes round(size);
    SecretBytes sum(size);
    quint64 done = 0;
    // PBKDF2 numbers its blocks from 1. For 32 bytes of SHA-1 the offsets are 0 and 20; the third,
    // 40, ends the loop.
    for (quint32 block = 1; qsizetype(block - 1) * size < length; ++block) {
        // The block number enters the hash as four bytes, most significant first.
        const std::array<unsigned char, 4> blockIndex = {
            static_cast<unsigned char>(block >> 24), static_cast<unsigned char>(block >> 16),
            static_cast<unsigned char>(block >> 8), static_cast<unsigned char>(block)};
        hmac.begin();
        hmac.add(reinterpret_cast<const unsigned char *>(salt.data()), salt.size());
        hmac.add(blockIndex.data(), qsizetype(blockIndex.size()));
        hmac.finish(round.data(), size);
        // The first round is the starting value of the sum, which is why the loop below counts
        // from 2.
        std::copy_n(round.data(), size, sum.data());
        for (quint32 next = 2; next <= rounds; ++next) {
            hmac.begin();
            // The HMAC has taken in the previous round before finish overwrites it, so one buffer
            // serves as both input and output.
            hmac.add(round.data(), size);
            hmac.finish(round.data(), size);
            for (qsizetype index = 0; index < size; ++index)
                sum.data()[index] ^= round.data()[index];
            // With the default slice, 100,000 rounds report at 32,768, 65,536 and 98,304. Short
            // derivations reach only the final report after the loop.
            if (roundsDone && next % sliceRounds == 0 && !roundsDone(done + next))
                return std::nullopt;
        }
        done += rounds;
        const qsizetype offset = qsizetype(block - 1) * size;
        // The last block is cut to fit: for 32 bytes of SHA-1 it contributes 12 of its 20.
        std::copy_n(sum.data(), std::min(size, length - offset), derived.data() + offset);
    }
    // This last report gives the full total, and the caller can still discard the result here.
    if (roundsDone && !roundsDone(done))
        return std::nullopt;
    return derived;
}

std::optional<SecretBytes> unwrapKey(const SecretBytes &keyEncryptionKey, QByteArrayView wrapped)
{
    // The shortest wrapped key is 24 bytes: two 8-byte halves plus the integrity value. Input of
    // any other shape gets the same null as a wrong key.
    if (keyEncryptionKey.size() != aes256KeySize || wrapped.size() < 24 || wrapped.size() % 8)
        return std::nullopt;
    const CipherContext context(EVP_CIPHER_CTX_new());
    if (!context)
        fail("create a cipher");
    // Key wrap ciphers are opt-in in the EVP interface, so the flag is set before the cipher is.
    EVP_CIPHER_CTX_set_flags(context.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
    if (EVP_DecryptInit_ex2(context.get(), aes256Wrap(), keyEncryptionKey.data(), nullptr, nullptr)
        != 1)
        fail("start a key unwrap");
    SecretBytes key(wrapped.size() - keyWrapOverhead);
    int written = 0;
    // OpenSSL checks RFC 3394's integrity value here and fails the update when it differs.
    if (EVP_DecryptUpdate(context.get(), key.data(), &written,
                          reinterpret_cast<const unsigned char *>(wrapped.data()),
                          int(wrapped.size()))
            != 1
        || written != key.size()) {
        // A wrong key is an expected outcome. Left in the queue, its error would be blamed for the
        // next real failure.
        ERR_clear_error();
        return std::nullopt;
    }
    return key;
}

// The wrapping key must hold 32 bytes, since EVP receives only a pointer to it. One update yields
// the whole result, 40 bytes for a 32-byte key, and a failure throws instead of returning null.
QByteArray wrapKey(const SecretBytes &keyEncryptionKey, const SecretBytes &key)
{
    const CipherContext context(EVP_CIPHER_CTX_new());
    if (!context)
        fail("create a cipher");
    EVP_CIPHER_CTX_set_flags(context.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
    if (EVP_EncryptInit_ex2(context.get(), aes256Wrap(), keyEncryptionKey.data(), nullptr, nullptr)
        != 1)
        fail("start a key wrap");
    QByteArray wrapped(key.size() + keyWrapOverhead, Qt::Uninitialized);
    int written = 0;
    if (EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char *>(wrapped.data()),
                          &written, key.data(), int(key.size()))
            != 1
        || written != wrapped.size())
        fail("wrap a key");
    return wrapped;
}

// Output is exactly as long as the input: any padding stays in place, for paddingLength to
// measure.
bool decryptBlocks(const SecretBytes &key, const unsigned char *iv, const unsigned char *input,
                   qsizetype length, unsigned char *output) noexcept
{
    if (length % aesBlockSize != 0 || key.size() != aes256KeySize)
        return false;
    const CipherContext context(EVP_CIPHER_CTX_new());
    int written = 0;
    return context && EVP_DecryptInit_ex2(context.get(), aes256Cbc(), key.data(), iv, nullptr) == 1
           && EVP_CIPHER_CTX_set_padding(context.get(), 0) == 1
           && EVP_DecryptUpdate(context.get(), output, &written, input, int(length)) == 1
           && written == length;
}

bool decryptBlocksWith(quint64 keyId, const SecretBytes &key, const unsigned char *iv,
                       const unsigned char *input, qsizetype length, unsigned char *output) noexcept
{
    struct Schedule
    {
        quint64 keyId = 0;
        CipherContext context;
    };
    // Freed (and cleansed by OpenSSL) when the thread ends.
    thread_local Schedule schedule;
    if (length % aesBlockSize != 0 || key.size() != aes256KeySize)
        return false;
    // Only the id is compared, not the key. Reusing an id with another key would decrypt with the
    // old one, and id 0 means that nothing is cached.
    if (schedule.keyId != keyId) {
        // Cleared before the rebuild and set again only after it succeeds, so a failure halfway
        // can't leave a broken context marked as usable.
        schedule.keyId = 0;
        schedule.context.reset(EVP_CIPHER_CTX_new());
        if (!schedule.context
            || EVP_DecryptInit_ex2(schedule.context.get(), aes256Cbc(), key.data(), nullptr,
                                   nullptr)
                   != 1
            || EVP_CIPHER_CTX_set_padding(schedule.context.get(), 0) != 1)
            return false;
        schedule.keyId = keyId;
    }
    int written = 0;
    // A new IV alone keeps the key schedule.
    return EVP_DecryptInit_ex2(schedule.context.get(), nullptr, nullptr, iv, nullptr) == 1
           && EVP_DecryptUpdate(schedule.context.get(), output, &written, input, int(length)) == 1
           && written == length;
}

// The first id is 1, which leaves 0 free to mean "no key". The atomic counter keeps ids distinct
// across threads.
quint64 newKeyId()
{
    static std::atomic<quint64> last = 0;
    return ++last;
}

QByteArray encryptPadded(const SecretBytes &key, QByteArrayView plain)
{
    const CipherContext context(EVP_CIPHER_CTX_new());
    if (!context)
        fail("create a cipher");
    const std::array<unsigned char, aesBlockSize> zeroIv{};
    if (EVP_EncryptInit_ex2(context.get(), aes256Cbc(), key.data(), zeroIv.data(), nullptr) != 1)
        fail("start encrypting");
    // Padding is always added, a full block of it when the size is already a multiple of 16: 0
    // bytes become 16, 20 become 32 and 32 become 48.
    QByteArray encrypted((plain.size() / aesBlockSize + 1) * aesBlockSize, Qt::Uninitialized);
    auto *output = reinterpret_cast<unsigned char *>(encrypted.data());
    int written = 0;
    int last = 0;
    // The update writes whole blocks and holds back the rest; the final call pads that and writes
    // it right behind them.
    if (EVP_EncryptUpdate(context.get(), output, &written,
                          reinterpret_cast<const unsigned char *>(plain.data()), int(plain.size()))
            != 1
        || EVP_EncryptFinal_ex(context.get(), output + written, &last) != 1
        || written + last != encrypted.size())
        fail("encrypt");
    return encrypted;
}

// The last byte says how many bytes of padding there are, and all of those must hold the same
// number. A block ending in 03 03 03 gives 3; one ending in 02 03 03 gives 0. The pointer must
// cover a whole block.
int paddingLength(const unsigned char *lastBlock)
{
    const int length = lastBlock[aesBlockSize - 1];
    if (length < 1 || length > aesBlockSize)
        return 0;
    for (qsizetype index = aesBlockSize - length; index < aesBlockSize; ++index) {
        if (lastBlock[index] != length)
            return 0;
    }
    return length;
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), int(size)) != 1)
        fail("make random bytes");
    return bytes;
}

// RAND_priv_bytes draws from the generator that OpenSSL keeps apart for secret values; randomBytes
// uses the public one, which suits salts and identifiers.
SecretBytes randomKey()
{
    SecretBytes key(aes256KeySize);
    if (RAND_priv_bytes(key.data(), int(key.size())) != 1)
        fail("make a random key");
    return key;
}

} // namespace korvis::backup::crypto
