#include "backup/sms_database_files.h"

#include <algorithm>
#include <array>

#include "backup/backup_files.h"
#include "backup/backup_keys.h"
#include "backup/crypto.h"
#include "backup/file_contents.h"
#include "backup/file_record.h"
#include "backup/format_error.h"
#include "backup/manifest.h"
#include "backup/stored_file.h"

namespace korvis::backup {

namespace {

using namespace Qt::StringLiterals;

// Domain and path together select a manifest row, and both must match it exactly.
const QString homeDomain = u"HomeDomain"_s;
const QString smsDatabasePath = u"Library/SMS/sms.db"_s;
const QString smsWalPath = u"Library/SMS/sms.db-wal"_s;

// The manifest is input from outside: only a name of 40 hexadecimal digits may become a path,
// so that no record can point the reader out of the backup's folder.
bool isFileId(const QString &fileId)
{
    if (fileId.size() != 40)
        return false;
    return std::all_of(fileId.cbegin(), fileId.cend(), [](QChar character) {
        const char16_t unit = character.unicode();
        return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f')
               || (unit >= u'A' && unit <= u'F');
    });
}

// One stored file of the backup, checked against its record.
class StoredFileReader
{
public:
    // Non-null keys mean that the stored files are encrypted, so a caller must pass null for a
    // plain backup.
    StoredFileReader(const DeviceBackup &backup, const BackupKeys *keys)
        : m_backup(backup)
        , m_keys(keys)
    {}

    struct Content
    {
        SharedDatabaseContent bytes; // null when the file holds none
        std::optional<SizeMismatch> mismatch;
    };

    // Throws FormatError, BackupException (denied).
    Content content(const ManifestEntry &entry, const QString &subject) const
    {
        if (m_keys) {
            const QString storedName = storedNameOf(entry, subject);
            return encrypted(FileRecord::parse(entry.file, subject), subject, storedName);
        }
        PlainFile plain = plainFile(entry, subject);
        const qint64 size = plain.file->size();
        return {size == 0 ? nullptr : plainContent(std::move(plain.file), size), plain.mismatch};
    }

    // A plain backup's stored file, whole whatever its record says: a file that another tool
    // trimmed or rewrote is still the database, and SQLite tells whether it is whole.
    struct PlainFile
    {
        std::shared_ptr<const StoredFile> file;
        std::optional<SizeMismatch> mismatch;
    };

    PlainFile plainFile(const ManifestEntry &entry, const QString &subject) const
    {
        const QString storedName = storedNameOf(entry, subject);
        const FileRecord record =
            entry.file.isEmpty() ? FileRecord() : FileRecord::parse(entry.file, subject);
        PlainFile plain{open(subject, storedName), std::nullopt};
        const qint64 stored = plain.file->size();
        if (record.size && *record.size != stored)
            plain.mismatch = SizeMismatch{subject, storedName, stored, *record.size};
        return plain;
    }

private:
    static QString storedNameOf(const ManifestEntry &entry, const QString &subject)
    {
        if (!isFileId(entry.fileId))
            throw FormatError(u"the manifest names the file of %1 \u201C%2\u201D, which is not "
                              "40 hexadecimal digits"_s.arg(subject, entry.fileId.left(80)));
        return entry.fileId.left(2) + u'/' + entry.fileId;
    }

    Content encrypted(const FileRecord &record, const QString &subject,
                      const QString &storedName) const
    {
        if (!record.size)
            throw FormatError(u"the manifest's record of %1 gives no size"_s.arg(subject));
        const qint64 size = *record.size;
        if (size == 0)
            return {};
        if (!record.encryptionKey)
            throw FormatError(u"the manifest's record of %1 has no encryption key"_s.arg(subject));
        const quint32 protectionClass = record.encryptionKey->protectionClass;
        const SecretBytes *classKey = m_keys->classKey(protectionClass);
        if (!classKey)
            throw FormatError(
                u"the key of %1 needs the key of protection class %2, which the "
                "keybag does not hold"_s.arg(subject, QString::number(protectionClass)));
        std::optional<SecretBytes> key =
            crypto::unwrapKey(*classKey, record.encryptionKey->wrapped);
        if (!key || key->size() != crypto::aes256KeySize)
            throw FormatError(u"the key of %1 does not unwrap"_s.arg(subject));

        const std::shared_ptr<const StoredFile> file = open(subject, storedName);
        constexpr qint64 block = crypto::aesBlockSize;
        const qint64 length = file->size();
        if (length % block != 0)
            throw FormatError(u"the file of %1 (%2) is not a whole number of cipher blocks"_s.arg(
                subject, storedName));
        // The phone pads every file, so its last block holds one padding byte at least.
        if (length < (size / block + 1) * block)
            throw shorter(subject, storedName);
        std::array<unsigned char, 2 * block> tail{};
        std::array<unsigned char, block> lastBlock{};
        const bool oneBlock = length == block;
        if (!file->readAt(length - (oneBlock ? block : 2 * block),
                          reinterpret_cast<char *>(tail.data()) + (oneBlock ? block : 0),
                          oneBlock ? block : 2 * block)
            || !crypto::decryptBlocks(*key, tail.data(), tail.data() + block, block,
                                      lastBlock.data()))
            throw FormatError(u"the file of %1 (%2) cannot be read"_s.arg(subject, storedName));
        const int padding = crypto::paddingLength(lastBlock.data());
        if (padding == 0)
            throw FormatError(
                u"the file of %1 (%2) does not end in valid padding"_s.arg(subject, storedName));
        const qint64 unpadded = length - padding;
        if (unpadded < size)
            throw shorter(subject, storedName);
        // A record that gives less than the file holds would cut off real bytes, a database's
        // newest rows among them: the file is read to its padding, as a plain one is read whole.
        std::optional<SizeMismatch> mismatch;
        if (unpadded > size)
            mismatch = SizeMismatch{subject, storedName, unpadded, size, true};
        return {encryptedContent(file, std::move(*key), unpadded), mismatch};
    }

    std::shared_ptr<const StoredFile> open(const QString &subject, const QString &storedName) const
    {
        StoredFile::OpenError error = StoredFile::OpenError::missing;
        std::shared_ptr<const StoredFile> file =
            StoredFile::open(m_backup.folder, storedName, &error);
        if (file)
            return file;
        if (error == StoredFile::OpenError::denied)
            throw deniedFile(m_backup, storedName);
        if (error == StoredFile::OpenError::link)
            throw FormatError(linkClause(u"the file of %1 (%2)"_s.arg(subject, storedName)));
        throw FormatError(u"the file of %1 (%2) is missing"_s.arg(subject, storedName));
    }

    static FormatError shorter(const QString &subject, const QString &storedName)
    {
        return FormatError(
            u"the file of %1 (%2) is shorter than the manifest says"_s.arg(subject, storedName));
    }

    // Held by reference, so the backup must outlive the reader.
    const DeviceBackup &m_backup;
    const BackupKeys *m_keys;
};

const QString smsDatabaseSubject = u"the SMS database"_s;
const QString smsWalSubject = u"the SMS database's write-ahead log"_s;

SmsDatabaseFiles readSmsDatabase(const DeviceBackup &backup, const BackupKeys *keys)
{
    try {
        const Manifest manifest(backup, keys);
        const StoredFileReader reader(backup, keys);
        const std::optional<ManifestEntry> database = manifest.find(homeDomain, smsDatabasePath);
        if (!database)
            throw BackupException(BackupErrorKind::noSmsDatabase,
                                  u"The backup of %1 holds no SMS database. The phone may keep "
                                  "its messages in iCloud, and then its backups have none."_s.arg(
                                      backup.displayName()));
        SmsDatabaseFiles files;
        const auto take = [&files](StoredFileReader::Content content) {
            if (content.mismatch)
                files.mismatches.append(*content.mismatch);
            return std::move(content.bytes);
        };
        files.database = take(reader.content(*database, smsDatabaseSubject));
        if (!files.database)
            throw BackupException(
                BackupErrorKind::emptySmsDatabase,
                u"The SMS database in the backup of %1 is empty."_s.arg(backup.displayName()));
        // An empty log holds no transactions: it is as good as none.
        if (const std::optional<ManifestEntry> wal = manifest.find(homeDomain, smsWalPath))
            files.wal = take(reader.content(*wal, smsWalSubject));
        return files;
    } catch (const FormatError &error) {
        throw damagedBackup(backup, error.clause());
    } catch (const crypto::CryptoError &error) { // unwrapping a file's key
        throw cryptoFailure(backup, error);
    }
}

QStringList readingWarnings(const DeviceBackup &backup, const QList<SizeMismatch> &mismatches)
{
    QStringList warnings;
    // An encrypted backup is never read without the keys that Manifest.plist holds.
    if (!backup.encrypted && backup.manifestListMissing)
        warnings.append(noManifestListWarning(backup));
    for (const SizeMismatch &mismatch : mismatches)
        warnings.append(sizeMismatchWarning(backup, mismatch));
    return warnings;
}

} // namespace

SmsDatabaseFiles openSmsDatabase(const DeviceBackup &backup, const BackupKeys *keys)
{
    if (backup.problemKind)
        throw BackupException(*backup.problemKind, backup.problem);
    if (backup.encrypted && !keys)
        throw passwordNeeded(backup);

    SmsDatabaseFiles files;
    try {
        files = readSmsDatabase(backup, backup.encrypted ? keys : nullptr);
    } catch (const BackupException &failure) {
        throw unfinishedFailure(backup, failure);
    }
    files.warnings = readingWarnings(backup, files.mismatches);
    return files;
}

QStringList plainBackupWarnings(const DeviceBackup &backup)
{
    QList<SizeMismatch> mismatches;
    try {
        const Manifest manifest(backup, nullptr);
        const StoredFileReader reader(backup, nullptr);
        for (const auto &[path, subject] : {std::pair(smsDatabasePath, smsDatabaseSubject),
                                            std::pair(smsWalPath, smsWalSubject)}) {
            if (const std::optional<ManifestEntry> entry = manifest.find(homeDomain, path)) {
                if (const std::optional<SizeMismatch> mismatch =
                        reader.plainFile(*entry, subject).mismatch)
                    mismatches.append(*mismatch);
            }
        }
    } catch (const BackupException &) {
        // The opening meets the same failure and says what it is.
    } catch (const FormatError &) {
    }
    return readingWarnings(backup, mismatches);
}

} // namespace korvis::backup
