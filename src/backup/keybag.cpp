#include "backup/keybag.h"

#include <optional>

#include <QLocale>
#include <QSet>

#include "backup/crypto.h"
#include "backup/format_error.h"

namespace korvis::backup {

namespace {

using namespace Qt::StringLiterals;

// A phone's backup keybag is about two kilobytes: a header and a key for each of the dozen or
// so protection classes, some 150 bytes apiece. The limits leave room for tags and classes of
// later systems; past them the bytes are no keybag a phone wrote, and walking them would only
// keep the user waiting before the unlock starts.
constexpr qsizetype maxKeybagBytes = 64 * 1024;
constexpr qsizetype maxClassKeys = 64;

QString englishNumber(qint64 value)
{
    return QLocale(QLocale::English).toString(value);
}

quint32 bigEndian32(QByteArrayView bytes)
{
    // The detour through quint8 matters where char is signed: 0xFF would otherwise widen to
    // 0xFFFFFFFF and spoil the higher bytes. The bytes 00 00 01 02 give 258. Callers pass exactly
    // four bytes.
    const auto byte = [&](qsizetype index) { return quint32(quint8(bytes[index])); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

// Tags are four letters or digits; anything else means the walk has lost its step.
bool isTag(QByteArrayView tag)
{
    for (const char character : tag) {
        if (!(character >= 'A' && character <= 'Z') && !(character >= '0' && character <= '9'))
            return false;
    }
    return true;
}

quint32 integerValue(QByteArrayView tag, QByteArrayView value)
{
    if (value.size() != 4)
        throw FormatError(u"its keybag's %1 is %2 bytes long instead of four"_s.arg(
            QString::fromLatin1(tag), QString::number(value.size())));
    return bigEndian32(value);
}

// A class key's record while it is read: CLAS must have been among its tags.
struct ClassKeyRecord
{
    KeybagClassKey key;
    bool hasClass = false;
};

void checkClassKeys(const QList<ClassKeyRecord> &records)
{
    if (records.isEmpty())
        throw FormatError(u"its keybag holds no class keys"_s);
    QSet<quint32> seen;
    seen.reserve(records.size());
    for (const ClassKeyRecord &record : records) {
        if (!record.hasClass)
            throw FormatError(u"a class key of its keybag has no protection class (CLAS)"_s);
        const QString number = QString::number(record.key.protectionClass);
        if (seen.contains(record.key.protectionClass))
            throw FormatError(
                u"its keybag holds the key of protection class %1 twice"_s.arg(number));
        seen.insert(record.key.protectionClass);
        if ((record.key.wrap & Keybag::wrappedByPassword) && record.key.wrappedKey.isEmpty())
            throw FormatError(
                u"the key of protection class %1 in its keybag has no wrapped key (WPKY)"_s.arg(
                    number));
    }
}

} // namespace

Keybag Keybag::parse(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        throw FormatError(u"its keybag is empty"_s);
    if (bytes.size() > maxKeybagBytes)
        throw FormatError(u"its keybag is %1 bytes long; a phone’s is a few kilobytes"_s.arg(
            englishNumber(bytes.size())));
    Keybag keybag;
    bool headerHasUuid = false;
    QList<ClassKeyRecord> records;
    qsizetype position = 0;
    while (position < bytes.size()) {
        if (bytes.size() - position < 8)
            throw FormatError(u"its keybag is cut short at byte %1"_s.arg(position));
        const QByteArrayView tag = bytes.sliced(position, 4);
        if (!isTag(tag))
            throw FormatError(
                u"its keybag holds something that is not a tag at byte %1"_s.arg(position));
        const quint32 length = bigEndian32(bytes.sliced(position + 4, 4));
        if (length > quint64(bytes.size() - position - 8))
            throw FormatError(u"its keybag is cut short in the value of %1 at byte %2"_s.arg(
                QString::fromLatin1(tag), QString::number(position)));
        const QByteArrayView value = bytes.sliced(position + 8, length);
        position += 8 + qsizetype(length);

        // The header has a UUID of its own; every further UUID starts a class key's record.
        if (tag == "UUID") {
            if (headerHasUuid) {
                if (records.size() == maxClassKeys)
                    throw FormatError(u"its keybag holds more than %1 class keys; a phone’s "
                                      "holds about a dozen"_s.arg(maxClassKeys));
                records.append(ClassKeyRecord());
            }
            headerHasUuid = true;
            continue;
        }
        if (records.isEmpty()) {
            if (tag == "TYPE")
                keybag.type = integerValue(tag, value);
            else if (tag == "SALT")
                keybag.salt = value.toByteArray();
            else if (tag == "ITER")
                keybag.iterations = integerValue(tag, value);
            else if (tag == "DPSL")
                keybag.passwordSalt = value.toByteArray();
            else if (tag == "DPIC")
                keybag.passwordRounds = integerValue(tag, value);
            continue;
        }
        ClassKeyRecord &record = records.last();
        if (tag == "CLAS") {
            record.key.protectionClass = integerValue(tag, value);
            record.hasClass = true;
        } else if (tag == "WRAP") {
            record.key.wrap = integerValue(tag, value);
        } else if (tag == "KTYP") {
            record.key.keyType = integerValue(tag, value);
        } else if (tag == "WPKY") {
            record.key.wrappedKey = value.toByteArray();
        }
    }

    if (keybag.salt.isEmpty() || keybag.iterations == 0)
        throw FormatError(u"its keybag has no salt (SALT) or no round count (ITER)"_s);
    if (!keybag.passwordSalt.isEmpty() && keybag.passwordRounds == 0)
        throw FormatError(u"its keybag has a password salt (DPSL) without rounds (DPIC)"_s);
    checkClassKeys(records);
    keybag.classKeys.reserve(records.size());
    for (ClassKeyRecord &record : records)
        keybag.classKeys.append(std::move(record.key));
    return keybag;
}

KeybagUnlock unlockKeybag(const Keybag &keybag, QByteArrayView password,
                          const std::function<bool(double done)> &progress)
{
    using crypto::Digest;
    const bool twoSteps = !keybag.passwordSalt.isEmpty();
    const quint64 firstWork =
        twoSteps ? crypto::pbkdf2Work(Digest::sha256, keybag.passwordRounds, 32) : 0;
    // Work is counted per output block: 32 bytes are one block of SHA-256 but two of SHA-1. With
    // DPIC 1000 and ITER 100 the total is 1000 + 200 = 1200, so the second step starts at about
    // 0.83. parse() refuses an ITER of zero, which keeps the divisor above zero.
    const quint64 totalWork = firstWork + crypto::pbkdf2Work(Digest::sha1, keybag.iterations, 32);
    const auto report = [&](quint64 done) {
        return !progress || progress(double(done) / double(totalWork));
    };
    const auto cancelled = [] { return KeybagUnlock{KeybagUnlock::Outcome::cancelled, {}}; };
    // Reporting zero first lets the caller cancel before any round is computed.
    if (!report(0))
        return cancelled();

    // Keybags since iOS 10.2 first stretch the password with SHA-256; older ones use it as is.
    std::optional<SecretBytes> passwordKey;
    if (twoSteps) {
        passwordKey = crypto::pbkdf2(Digest::sha256, password, keybag.passwordSalt,
                                     keybag.passwordRounds, 32, report);
        if (!passwordKey)
            return cancelled();
    }
    // The second step takes the first one's output as its password, and adds firstWork to its own
    // count so that the progress carries on and does not start again from zero.
    const std::optional<SecretBytes> keyEncryptionKey = crypto::pbkdf2(
        Digest::sha1, passwordKey ? passwordKey->view() : password, keybag.salt, keybag.iterations,
        32, [&](quint64 done) { return report(firstWork + done); });
    if (!keyEncryptionKey)
        return cancelled();

    KeybagUnlock unlock;
    for (const KeybagClassKey &classKey : keybag.classKeys) {
        if (!(classKey.wrap & Keybag::wrappedByPassword))
            continue;
        std::optional<SecretBytes> key = crypto::unwrapKey(*keyEncryptionKey, classKey.wrappedKey);
        if (!key) {
            // The map is empty until a key unwraps, so it tells a wrong password from damage. Keys
            // skipped above do not count as a first key.
            if (unlock.classKeys.empty())
                return {KeybagUnlock::Outcome::wrongPassword, {}};
            throw FormatError(u"the key of protection class %1 in its keybag does not unwrap"_s.arg(
                classKey.protectionClass));
        }
        unlock.classKeys.emplace(classKey.protectionClass, std::move(*key));
    }
    // Reached with an empty map only when no class key has the password bit, so the password was
    // never put to the test and cannot be called wrong.
    if (unlock.classKeys.empty())
        throw FormatError(u"its keybag holds no key that the password unwraps"_s);
    return unlock;
}

} // namespace korvis::backup
