/*
 * Checks how a keybag is parsed and then unlocked with a password. The helpers build keybags as a
 * run of records, each a four-byte tag, a four-byte big-endian length and the value. A UUID record
 * opens the header and another opens each class key, so the order in which records are joined
 * decides what they belong to. Malformed bytes must raise a FormatError whose clause tells what is
 * wrong, while a wrong password is an ordinary outcome of unlockKeybag.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "backup/crypto.h"
#include "backup/format_error.h"
#include "backup/keybag.h"

using namespace korvis::backup;
using namespace Qt::StringLiterals;

namespace {

// Most significant byte first: 40 becomes 00 00 00 28.
QByteArray bigEndian(quint32 value)
{
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xFF));
    return bytes;
}

QByteArray record(const char *tag, const QByteArray &value)
{
    // Takes exactly four characters from `tag`, so it must have at least that many. The length
    // counts the value alone, not the eight bytes before it.
    return QByteArray(tag, 4) + bigEndian(quint32(value.size())) + value;
}

QByteArray integer(const char *tag, quint32 value)
{
    // The value is always four bytes, so the whole record takes 12. A number of another width has
    // to be made with record(), as the ITER case of three bytes does.
    return record(tag, bigEndian(value));
}

const QByteArray uuid = record("UUID", QByteArray(16, 'u'));
// 88 bytes long: 24 for the UUID, 12 each for VERS, TYPE and ITER, and 28 for SALT. The messages
// that speak of byte 88 mean the first byte after it. `uuid` must stay defined above, as constants
// in one source file are initialised in order.
const QByteArray header = uuid + integer("VERS", 3) + integer("TYPE", 1)
                          + record("SALT", QByteArray(20, 's')) + integer("ITER", 10);
const QByteArray classKey =
    uuid + integer("CLAS", 1) + integer("WRAP", 2) + record("WPKY", QByteArray(40, 'w'));

// `count` class keys of classes 1 to `count`, each as short as a record of one can be.
QByteArray classKeys(quint32 count)
{
    QByteArray keys;
    // Counts from 1 so that no class comes twice; otherwise the check for duplicate classes could
    // answer in place of the limit under test. Each key takes 96 bytes.
    for (quint32 protectionClass = 1; protectionClass <= count; ++protectionClass)
        keys += uuid + integer("CLAS", protectionClass) + integer("WRAP", 2)
                + record("WPKY", QByteArray(40, 'w'));
    return keys;
}

QString clauseOf(const QByteArray &bytes)
{
    try {
        Keybag::parse(bytes);
    } catch (const FormatError &error) {
        return error.clause();
    }
    // Matches none of the expected clauses, so a keybag that parses by mistake fails its case with
    // readable output. Exceptions of other types are not caught and fail the test.
    return u"<parsed>"_s;
}

TEST(Keybag, ParsesHeaderAndClassKeys)
{
    // The second class key starts at the second `uuid` after the header. Its KTYP and PBKY records
    // are optional, as the first key does without them.
    const Keybag keybag =
        Keybag::parse(header + integer("DPIC", 7) + record("DPSL", "dpsl"_ba) + classKey + uuid
                      + integer("CLAS", 2) + integer("WRAP", 3) + integer("KTYP", 1)
                      + record("WPKY", QByteArray(40, 'v')) + record("PBKY", QByteArray(32, 'p')));
    EXPECT_EQ(keybag.type, 1u);
    EXPECT_EQ(keybag.salt, QByteArray(20, 's'));
    EXPECT_EQ(keybag.iterations, 10u);
    EXPECT_EQ(keybag.passwordSalt, "dpsl"_ba);
    EXPECT_EQ(keybag.passwordRounds, 7u);
    ASSERT_EQ(keybag.classKeys.size(), 2);
    EXPECT_EQ(keybag.classKeys[0].protectionClass, 1u);
    EXPECT_EQ(keybag.classKeys[0].wrappedKey, QByteArray(40, 'w'));
    EXPECT_EQ(keybag.classKeys[1].protectionClass, 2u);
    EXPECT_EQ(keybag.classKeys[1].wrap, 3u);
    EXPECT_EQ(keybag.classKeys[1].keyType, 1u);
    EXPECT_EQ(keybag.classKeys[1].wrappedKey, QByteArray(40, 'v'));
}

// The sizes in the messages follow from the parts: 88 + (8 + 65,536) + 96 = 65,728 with the long
// XTRA record, and 88 + 100,000 * 96 = 9,600,088 with the many keys. The 65 keys take only 6,328
// bytes, so there the count is what must be refused.
TEST(Keybag, WhatDoesNotHoldTogether)
{
    const struct
    {
        QByteArray bytes;
        QString says;
    } cases[] = {
        {QByteArray(), u"its keybag is empty"_s},
        {header + classKey.left(classKey.size() - 3), u"cut short in the value of WPKY"_s},
        {header + "CLAS\0\0"_ba, u"cut short at byte 88"_s},
        {header + "clas\0\0\0\4\0\0\0\1"_ba, u"not a tag at byte 88"_s},
        {header + record("DPSL", "x"_ba) + classKey, u"without rounds (DPIC)"_s},
        {header + record("ITER", "\0\0\1"_ba) + classKey, u"ITER is 3 bytes long"_s},
        {uuid + integer("ITER", 10) + classKey, u"no salt (SALT)"_s},
        {header, u"holds no class keys"_s},
        {header + uuid + integer("WRAP", 2) + record("WPKY", QByteArray(40, 'w')),
         u"has no protection class (CLAS)"_s},
        {header + classKey + classKey, u"protection class 1 twice"_s},
        {header + uuid + integer("CLAS", 5) + integer("WRAP", 2),
         u"protection class 5 in its keybag has no wrapped key"_s},
        {header + classKeys(65),
         u"holds more than 64 class keys; a phone\u2019s holds about a dozen"_s},
        {header + record("XTRA", QByteArray(64 * 1024, 'x')) + classKey,
         u"its keybag is 65,728 bytes long; a phone\u2019s is a few kilobytes"_s},
        // Refused before a single record is walked.
        {header + classKeys(100'000), u"its keybag is 9,600,088 bytes long"_s},
    };
    for (const auto &testCase : cases) {
        const QString clause = clauseOf(testCase.bytes);
        EXPECT_TRUE(clause.contains(testCase.says))
            << testCase.bytes.left(120).toHex().toStdString() << ": " << clause.toStdString();
    }
}

TEST(Keybag, HoldsAsManyClassKeysAsLaterSystemsMayHave)
{
    // The largest count allowed; 65 is refused in the cases above. Move both together if the limit
    // changes.
    EXPECT_EQ(Keybag::parse(header + classKeys(64)).classKeys.size(), 64);
}

// A keybag of the kind phones wrote before iOS 10.2: one PBKDF2-HMAC-SHA1 straight from the
// password, no DPSL/DPIC.
TEST(Keybag, UnlocksKeybagsWithOneDerivation)
{
    const QByteArray salt(20, 's');
    // Must use the same password, salt, 10 rounds and 32-byte length that unlockKeybag works from,
    // or the keys wrapped with the result could not be unwrapped.
    const auto keyEncryptionKey = crypto::pbkdf2(crypto::Digest::sha1, "pw"_ba, salt, 10, 32);
    const SecretBytes first(QByteArray(32, '1'));
    const SecretBytes third(QByteArray(32, '3'));
    // Parses without VERS, TYPE, DPSL or DPIC. Class 2 holds bytes that no key would unwrap, so
    // the test passes only if keys with WRAP 1 are left out instead of tried.
    const Keybag keybag = Keybag::parse(
        uuid + record("SALT", salt) + integer("ITER", 10) + uuid + integer("CLAS", 1)
        + integer("WRAP", 2)
        + record("WPKY", crypto::wrapKey(*keyEncryptionKey, first))
        // Wrapped by the device alone: not for a backup's password.
        + uuid + integer("CLAS", 2) + integer("WRAP", 1) + record("WPKY", QByteArray(40, 'x'))
        + uuid + integer("CLAS", 3) + integer("WRAP", 2)
        + record("WPKY", crypto::wrapKey(*keyEncryptionKey, third)));

    KeybagUnlock unlock = unlockKeybag(keybag, "pw"_ba, {});
    ASSERT_EQ(unlock.outcome, KeybagUnlock::Outcome::unlocked);
    // Classes 1 and 3 only. The keys are looked up by protection class, not by position.
    ASSERT_EQ(unlock.classKeys.size(), 2u);
    EXPECT_EQ(unlock.classKeys.at(1).view(), first.view());
    EXPECT_EQ(unlock.classKeys.at(3).view(), third.view());

    // With the wrong password none of the keys unwraps, and that is reported as an outcome without
    // an exception.
    EXPECT_EQ(unlockKeybag(keybag, "pW"_ba, {}).outcome, KeybagUnlock::Outcome::wrongPassword);
}

TEST(Keybag, AKeyThatFailsAfterOthersUnwrappedIsDamage)
{
    const QByteArray salt(20, 's');
    const auto keyEncryptionKey = crypto::pbkdf2(crypto::Digest::sha1, "pw"_ba, salt, 10, 32);
    QByteArray garbled = crypto::wrapKey(*keyEncryptionKey, SecretBytes(QByteArray(32, '2')));
    // Flips one bit and keeps the length, so parsing succeeds and the fault shows only when the
    // key is unwrapped.
    garbled[12] ^= 1;
    // Class 1 unwraps and so proves the password right. The failure of class 2 must then be
    // reported as damage, not as a wrong password.
    const Keybag keybag = Keybag::parse(
        uuid + record("SALT", salt) + integer("ITER", 10) + uuid + integer("CLAS", 1)
        + integer("WRAP", 2)
        + record("WPKY", crypto::wrapKey(*keyEncryptionKey, SecretBytes(QByteArray(32, '1'))))
        + uuid + integer("CLAS", 2) + integer("WRAP", 2) + record("WPKY", garbled));
    try {
        unlockKeybag(keybag, "pw"_ba, {});
        // Reached only if no exception came. FAIL records the failure and returns; it throws
        // nothing that the catch below could take up.
        FAIL() << "the garbled key unwrapped";
    } catch (const FormatError &error) {
        EXPECT_TRUE(error.clause().contains(u"protection class 2"_s))
            << error.clause().toStdString();
    }
}

} // namespace
