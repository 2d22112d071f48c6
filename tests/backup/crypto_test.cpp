/*
 * Checks the cryptographic primitives under the backup code against outside references and against
 * each other. Key derivation is compared with OpenSSL's own PBKDF2 over many inputs, and its
 * progress reports are checked call by call. Key wrapping is held to a published vector in both
 * directions, and CBC encryption is undone by block decryption followed by a padding check. Bad
 * input is expected to give an empty result, false or 0, not an exception.
 */
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <QByteArray>

#include "backup/crypto.h"

using namespace korvis::backup;
using namespace korvis::backup::crypto;
using namespace Qt::StringLiterals;

namespace {

// The reference that pbkdf2 is measured against: it derives in one call, without slices or
// reports.
QByteArray opensslPbkdf2(Digest digest, const QByteArray &password, const QByteArray &salt,
                         quint32 rounds, qsizetype length)
{
    QByteArray derived(length, '\0');
    PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                      reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                      int(rounds), digest == Digest::sha1 ? EVP_sha1() : EVP_sha256(), int(length),
                      reinterpret_cast<unsigned char *>(derived.data()));
    return derived;
}

QByteArray bytesOf(const SecretBytes &secret)
{
    return secret.view().toByteArray();
}

TEST(Pbkdf2, SameBytesAsOpenSsl)
{
    // HMAC pads a short key with zeros and hashes one longer than its 64-byte block first, so the
    // empty and the 100-byte password take different paths.
    const QByteArray passwords[] = {"password"_ba, QByteArray(),
                                    QByteArray(100, 'k') /* longer than a hash block */};
    // The salt holds a zero byte, and the _ba literal keeps all 8 bytes, so code that stopped at
    // the zero would derive something else.
    const QByteArray salt = "\x01\x02salt\x00\xff"_ba;
    for (const Digest digest : {Digest::sha1, Digest::sha256}) {
        // For SHA-1, with 20 bytes a block, these are part of a block, one whole block, two blocks
        // and three; for SHA-256, with 32, the last length alone needs a second block.
        for (const qsizetype length : {16, 20, 32, 45}) {
            // 40,000 rounds end inside the second slice of the default size.
            for (const quint32 rounds : {1u, 2u, 3u, 1000u, 40'000u}) {
                for (const QByteArray &password : passwords) {
                    // The long derivation runs for the first password alone, to keep the test
                    // short.
                    if (rounds > 1000 && password != passwords[0])
                        continue;
                    // Slices of 7 rounds end inside every derivation of more than 7.
                    for (const quint32 slice : {7u, 1u << 15}) {
                        const std::optional<SecretBytes> ours = pbkdf2(
                            digest, password, salt, rounds, length, [](quint64) { return true; },
                            slice);
                        ASSERT_TRUE(ours);
                        EXPECT_EQ(bytesOf(*ours),
                                  opensslPbkdf2(digest, password, salt, rounds, length))
                            << (digest == Digest::sha1 ? "SHA-1" : "SHA-256") << " length "
                            << length << " rounds " << rounds << " password " << password.size()
                            << " slice " << slice;
                    }
                }
            }
        }
    }
}

TEST(Pbkdf2, ReportsEverySliceOfEveryBlockAndStops)
{
    // SHA-1 gives 20 bytes a block: 32 bytes take two blocks of 35 rounds each.
    std::vector<quint64> reported;
    const auto derived = pbkdf2(
        Digest::sha1, "pw"_ba, "salt"_ba, 35, 32,
        [&](quint64 done) {
            reported.push_back(done);
            return true;
        },
        10);
    ASSERT_TRUE(derived);
    // The second block counts on from 35, so its slices end at 45, 55 and 65. The first block's
    // end at 35 gets no report of its own, while the end of all the work, 70, does.
    EXPECT_EQ(reported, (std::vector<quint64>{10, 20, 30, 45, 55, 65, 70}));
    EXPECT_EQ(pbkdf2Work(Digest::sha1, 35, 32), 70u);
    // 32 bytes fit one SHA-256 block, so the work is 35 rounds and not 70.
    EXPECT_EQ(pbkdf2Work(Digest::sha256, 35, 32), 35u);

    int calls = 0;
    // The callback agrees once and refuses the second time; the result is then empty, and no third
    // call comes although rounds remain.
    EXPECT_FALSE(pbkdf2(
        Digest::sha256, "pw"_ba, "salt"_ba, 35, 32, [&](quint64) { return ++calls < 2; }, 10));
    EXPECT_EQ(calls, 2);
}

// RFC 3394, 4.6: a 256-bit key wrapped with a 256-bit key.
const QByteArray rfcKeyEncryptionKey =
    QByteArray::fromHex("000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F");
const QByteArray rfcKey =
    QByteArray::fromHex("00112233445566778899AABBCCDDEEFF000102030405060708090A0B0C0D0E0F");
// The wrap is 40 bytes, 8 more than the key, and those 8 let unwrapping notice a wrong key or
// altered bytes.
const QByteArray rfcWrapped = QByteArray::fromHex(
    "28C9F404C4B810F4CBCCB35CFB87F8263F5786E2D80ED326CBC7F0E71A99F43BFB988B9B7A02DD21");

TEST(KeyWrap, PublishedVectorBothWays)
{
    const SecretBytes keyEncryptionKey(rfcKeyEncryptionKey);
    EXPECT_EQ(wrapKey(keyEncryptionKey, SecretBytes(rfcKey)), rfcWrapped);
    const std::optional<SecretBytes> key = unwrapKey(keyEncryptionKey, rfcWrapped);
    ASSERT_TRUE(key);
    EXPECT_EQ(bytesOf(*key), rfcKey);
}

TEST(KeyWrap, AlteredOrWronglyKeyedWrapsDoNotUnwrap)
{
    const SecretBytes keyEncryptionKey(rfcKeyEncryptionKey);
    QByteArray altered = rfcWrapped;
    altered[3] ^= 1;
    QByteArray otherKey = rfcKeyEncryptionKey;
    otherKey[31] ^= 1;
    EXPECT_FALSE(unwrapKey(keyEncryptionKey, altered));
    EXPECT_FALSE(unwrapKey(SecretBytes(otherKey), rfcWrapped));
    // 36 bytes are not a whole number of 8-byte units; the 16 bytes of the next line are, but are
    // too few to hold a wrapped key.
    EXPECT_FALSE(unwrapKey(keyEncryptionKey, rfcWrapped.left(36)));
    EXPECT_FALSE(unwrapKey(keyEncryptionKey, rfcWrapped.left(16)));
    EXPECT_FALSE(unwrapKey(SecretBytes(rfcKeyEncryptionKey.left(16)), rfcWrapped));
}

TEST(Cbc, PaddedEncryptionDecryptsBlockByBlock)
{
    const SecretBytes key(rfcKey);
    const std::array<unsigned char, 16> zeroIv{};
    // The sizes lie around the block boundary: 15 bytes get 1 byte of padding, 16 get a whole
    // block of 16, and 17 get 15.
    for (const qsizetype size : {0, 1, 15, 16, 17, 100}) {
        const QByteArray plain(size, 'p');
        const QByteArray encrypted = encryptPadded(key, plain);
        ASSERT_EQ(encrypted.size(), (size / 16 + 1) * 16) << size;
        QByteArray decrypted(encrypted.size(), '\0');
        ASSERT_TRUE(decryptBlocks(
            key, zeroIv.data(), reinterpret_cast<const unsigned char *>(encrypted.constData()),
            encrypted.size(), reinterpret_cast<unsigned char *>(decrypted.data())));
        // decryptBlocks leaves the padding in place, so its length is read from the last 16 bytes
        // of the output.
        const int padding = paddingLength(
            reinterpret_cast<const unsigned char *>(decrypted.constData()) + decrypted.size() - 16);
        EXPECT_EQ(padding, encrypted.size() - size) << size;
        EXPECT_EQ(decrypted.left(size), plain) << size;
    }
    unsigned char out[16];
    // 15 bytes are not a whole block, so decryption must refuse them; the zero IV merely serves as
    // input here.
    EXPECT_FALSE(decryptBlocks(key, zeroIv.data(), zeroIv.data(), 15, out));
}

TEST(Cbc, PaddingLength)
{
    const struct
    {
        QByteArray lastBlock;
        // 0 stands for padding that isn't valid. That covers a last byte of 4 with just three such
        // bytes, a last byte of 0, and 0x11, which is 17 and more than a block. 0xff must count as
        // 255, not as -1.
        int length;
    } cases[] = {
        {QByteArray(15, 'a') + '\x01', 1},
        {QByteArray(16, '\x10'), 16},
        {QByteArray(12, 'a') + QByteArray(4, '\x04'), 4},
        {QByteArray(13, 'a') + "\x04\x04\x04"_ba, 0},
        {QByteArray(16, '\0'), 0},
        {QByteArray(16, '\x11'), 0},
        {QByteArray(15, 'a') + '\xff', 0},
    };
    for (const auto &testCase : cases) {
        EXPECT_EQ(
            paddingLength(reinterpret_cast<const unsigned char *>(testCase.lastBlock.constData())),
            testCase.length)
            << testCase.lastBlock.toHex().toStdString();
    }
}

} // namespace
