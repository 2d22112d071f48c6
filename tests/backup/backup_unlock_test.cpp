/*
 * Writes small encrypted backups to a temporary folder and checks how unlockBackup answers a
 * password, a progress callback and damaged key material. A test damages the files on disk after
 * the backup was described, then unlocks it and compares the kind and wording of the
 * BackupException that thrownBy catches. The callback is given the fraction done and returns false
 * to stop. Helpers between the tests edit the keybag in Manifest.plist, and a scoped guard makes
 * OpenSSL's fetches fail.
 */
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <QDir>

#include "backup/backup_unlock.h"
#include "backup_fixture.h"

using namespace korvis::backup;
using namespace korvis::backup::testing;
using namespace Qt::StringLiterals;

namespace {

class BackupUnlockTest : public ::testing::Test
{
protected:
    // The fixture's default of 10 rounds keeps the key derivation quick; the progress tests pass
    // 100,000 so that it lasts for several reports.
    DeviceBackup write(int passwordRounds = 10)
    {
        return m_root.write(u"device"_s, true,
                            [&](auto &options) { options.passwordRounds = passwordRounds; });
    }

    BackupRoot m_root;
};

TEST_F(BackupUnlockTest, PasswordsThatDoNotUnlock)
{
    const DeviceBackup backup = write();
    const struct
    {
        // Inside the braces below, `password` is still the fixture's constant, since this member
        // is in scope only within the struct.
        QByteArray password;
        BackupErrorKind kind;
    } cases[] = {
        {"s3cret p\xc3\xa4sS"_ba, BackupErrorKind::wrongPassword},
        // The same letters in another Unicode normalisation are other bytes.
        {"s3cret pa\xcc\x88ss"_ba, BackupErrorKind::wrongPassword},
        {password + ' ', BackupErrorKind::wrongPassword},
        {QByteArray(), BackupErrorKind::passwordNeeded},
    };
    for (const auto &testCase : cases) {
        const BackupException failure = thrownBy([&] { unlockBackup(backup, testCase.password); });
        EXPECT_EQ(failure.kind(), testCase.kind) << testCase.password.toStdString();
        // The message must name the backup, as a wrong password means little without knowing which
        // backup it was tried on.
        EXPECT_TRUE(failure.message().contains(backup.displayName()))
            << failure.message().toStdString();
    }
    // The right password still works on the same backup, so the failures above came from the
    // passwords and not from the files.
    EXPECT_NE(unlockBackup(backup, password), nullptr);
}

TEST_F(BackupUnlockTest, ProgressRisesToTheEnd)
{
    // Enough rounds for several slices of the SHA-256 derivation.
    const DeviceBackup backup = write(100'000);
    std::vector<double> reported;
    unlockBackup(backup, password, [&](double done) {
        reported.push_back(done);
        return true;
    });
    // The first report is 0.0, before any round, and the last is 1.0; at least two more must fall
    // between or repeat them, so a derivation done in one go without reports fails here.
    ASSERT_GE(reported.size(), 4u);
    EXPECT_EQ(reported.front(), 0.0);
    EXPECT_EQ(reported.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
}

TEST_F(BackupUnlockTest, ProgressCancels)
{
    const DeviceBackup backup = write(100'000);
    for (const int stopAt : {0, 1, 2}) {
        // The callback agrees `stopAt` times and then refuses: with 2 it returns true, true,
        // false, which makes 3 calls. One more call would mean that the unlock went on after being
        // told to stop.
        int calls = 0;
        const BackupException failure = thrownBy(
            [&] { unlockBackup(backup, password, [&](double) { return calls++ < stopAt; }); });
        EXPECT_EQ(failure.kind(), BackupErrorKind::cancelled) << stopAt;
        EXPECT_EQ(calls, stopAt + 1);
    }
}

TEST_F(BackupUnlockTest, PlainBackupNeedsNoPassword)
{
    const DeviceBackup backup = m_root.write(u"plain"_s, false);
    const std::shared_ptr<const BackupKeys> keys = unlockBackup(backup, QByteArray());
    // A plain backup yields a key object too, not null, and the read below shows that the database
    // opens with it.
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(readContent(*openSmsDatabase(backup, keys.get()).database, 0, 64),
              smsDatabase.left(64));
}

void setKeybag(const DeviceBackup &backup, const std::function<void(QByteArray &)> &edit)
{
    editManifestData(backup, "BackupKeyBag", edit);
}

// Big-endian length field of the keybag record that starts at `offset`.
void setLength(QByteArray &keybag, qsizetype offset, quint32 length)
{
    // A record is a four-byte tag, a four-byte length and then the value, hence the 4 added to
    // `offset`. The highest byte goes first: 0x7fffffff is stored as 7f ff ff ff.
    for (int index = 0; index < 4; ++index)
        keybag[offset + 4 + index] = char(length >> (24 - 8 * index));
}

// A keybag far larger than a phone's: its last class key's record again and again.
void repeatLastClassKey(const DeviceBackup &backup)
{
    // The last "UUID" tag starts the last class key's record, which runs to the end of the bag.
    // Whole records are appended, so the bag stays well formed and its size is the one thing wrong
    // with it.
    setKeybag(backup,
              [](QByteArray &bag) { bag += bag.mid(bag.lastIndexOf("UUID")).repeated(100'000); });
}

TEST_F(BackupUnlockTest, DamagedKeysAreNamed)
{
    const struct
    {
        // `name` labels a failing case, `damage` changes the files, and `says` is a part of the
        // message that tells this damage from the others, as they share one error kind.
        const char *name;
        std::function<void(const DeviceBackup &)> damage;
        const char *says;
    } cases[] = {
        {"keybag cut short",
         [](const auto &backup) { setKeybag(backup, [](QByteArray &bag) { bag.chop(30); }); },
         "keybag is cut short"},
        {"keybag whose first tag is garbled",
         [](const auto &backup) { setKeybag(backup, [](QByteArray &bag) { bag[1] = '\xff'; }); },
         "not a tag at byte 0"},
        {"keybag whose second length runs past its end",
         [](const auto &backup) {
             // The first record takes 12 bytes, 4 of tag, 4 of length and 4 of value, so the
             // second starts at offset 12 and its length is at bytes 16 to 19.
             setKeybag(backup, [](QByteArray &bag) { setLength(bag, 12, 0x7fffffff); });
         },
         "keybag is cut short"},
        {"keybag of a hundred thousand class keys", repeatLastClassKey,
         "bytes long; a phone\u2019s is a few kilobytes"},
        {"keybag missing",
         [](const auto &backup) {
             editPlistFile(backup, u"Manifest.plist"_s,
                           [](plist_t root) { plist_dict_remove_item(root, "BackupKeyBag"); });
         },
         "no keybag"},
        {"manifest key that does not unwrap",
         [](const auto &backup) {
             // Byte 20 lies beyond the class number at the start of the value, so the class key is
             // still found and the unwrapping is what fails.
             editManifestData(backup, "ManifestKey", [](QByteArray &key) { key[20] ^= 1; });
         },
         "manifest key (ManifestKey in Manifest.plist) does not unwrap"},
        {"manifest key of a class the keybag lacks",
         [](const auto &backup) {
             // The value starts with the number of its protection class, low byte first, so 12
             // here is the class that the message names.
             editManifestData(backup, "ManifestKey", [](QByteArray &key) { key[0] = 12; });
         },
         "protection class 12"},
        {"manifest key cut short",
         [](const auto &backup) {
             editManifestData(backup, "ManifestKey", [](QByteArray &key) { key.truncate(20); });
         },
         "too short"},
    };
    for (const auto &testCase : cases) {
        // Each case gets its own root, so that one case's damage can't reach the next.
        BackupRoot root;
        const DeviceBackup backup = root.write(u"device"_s, true);
        testCase.damage(backup);
        const BackupException failure = thrownBy([&] { unlockBackup(backup, password); });
        EXPECT_EQ(failure.kind(), BackupErrorKind::damaged) << testCase.name;
        EXPECT_TRUE(failure.message().contains(QString::fromUtf8(testCase.says)))
            << testCase.name << ": " << failure.message().toStdString();
    }
}

// The user may stop the unlock before its keybag is checked, however long a check would take
// and whatever it would find.
TEST_F(BackupUnlockTest, StopsBeforeTheKeybagIsChecked)
{
    const struct
    {
        const char *name;
        // Empty for the backup left as written, so it must be tested before the call; calling an
        // empty std::function throws.
        std::function<void(const DeviceBackup &)> change;
    } cases[] = {
        {"keybag as written", {}},
        {"keybag of a hundred thousand class keys", repeatLastClassKey},
        {"keybag cut short",
         [](const auto &backup) { setKeybag(backup, [](QByteArray &bag) { bag.chop(30); }); }},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        BackupRoot root;
        const DeviceBackup backup = root.write(u"device"_s, true);
        if (testCase.change)
            testCase.change(backup);
        std::vector<double> reported;
        const BackupException failure = thrownBy([&] {
            unlockBackup(backup, password, [&](double done) {
                reported.push_back(done);
                return false;
            });
        });
        EXPECT_EQ(failure.kind(), BackupErrorKind::cancelled) << failure.message().toStdString();
        // Exactly one report of 0.0 shows that the callback is asked before the keybag is looked
        // at: the damaged bags would otherwise end in `damaged` instead of `cancelled`.
        EXPECT_EQ(reported, std::vector<double>{0.0}) << "no round of the derivation ran";
    }
}

// While it lives, OpenSSL finds no algorithm it has not fetched already: its default query
// asks for a provider that is not loaded. The ciphers fetched once for the process are kept.
class NoFreshAlgorithms
{
public:
    // The null context is OpenSSL's default one, shared by the whole process, so the setting
    // reaches the code under test without being passed to it.
    NoFreshAlgorithms() { EXPECT_EQ(EVP_set_default_properties(nullptr, "provider=absent"), 1); }
    ~NoFreshAlgorithms() { EVP_set_default_properties(nullptr, ""); }
    // A copy's destructor would lift the restriction while the original still lives.
    NoFreshAlgorithms(const NoFreshAlgorithms &) = delete;
    NoFreshAlgorithms &operator=(const NoFreshAlgorithms &) = delete;
};

TEST_F(BackupUnlockTest, OpenSslFailingIsSaidAsSuchNotAsDamage)
{
    // The backup is written before the guard exists, since writing an encrypted one needs
    // OpenSSL's algorithms as well.
    const DeviceBackup backup = write();
    {
        const NoFreshAlgorithms noHmac;
        const BackupException failure = thrownBy([&] { unlockBackup(backup, password); });
        EXPECT_EQ(failure.kind(), BackupErrorKind::cryptoFailed);
        // The text between the brackets is OpenSSL's own reason and is left open; just the start
        // and the closing bracket are compared.
        EXPECT_TRUE(failure.message().startsWith(
            u"The backup of %1 can\u2019t be decrypted: OpenSSL could not fetch HMAC ("_s.arg(
                backup.displayName())))
            << failure.message().toStdString();
        EXPECT_TRUE(failure.message().endsWith(u")."_s)) << failure.message().toStdString();
    }
    // The guard's scope has ended, so the same backup must unlock: the failure was not kept for
    // the rest of the process.
    EXPECT_NE(unlockBackup(backup, password), nullptr) << "OpenSSL is whole again";
}

} // namespace
