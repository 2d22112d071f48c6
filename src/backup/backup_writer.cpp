/*
 * Builds a device backup folder, plain or encrypted, out of bytes held in memory. writeBackup
 * drives it: it draws up the keys when a password is set, then walks the file list, adding a row
 * to an in-memory SQLite database for each entry and writing each regular file to disk under its
 * hashed name. The database image is taken once the last row is in, and the property lists follow.
 * One timestamp, one device id and one set of keys run through a whole call, which is what makes
 * the rows, the stored files and the lists agree. Failures surface as exceptions.
 */
#include "backup/backup_writer.h"

#include <memory>
#include <stdexcept>
#include <string>

#include <plist/plist.h>
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QUuid>

#include "backup/crypto.h"
#include "backup/keybag.h"
#include "backup/property_list.h"
#include "backup/secret_bytes.h"
#include "backup/wrapped_key.h"
#include "sqlite/sqlite_handles.h"

namespace korvis::backup {

namespace {

using namespace Qt::StringLiterals;

// The classes the phone files its data under: messages are readable after the first unlock
// (class 3); the manifest's key sits in the class readable at any time (class 4).
constexpr quint32 fileProtectionClass = 3;
constexpr quint32 manifestProtectionClass = 4;
// makeKeys creates a key for every number from 1 up to and including this one, so classes 3 and 4,
// which are looked up later, are sure to exist.
constexpr quint32 highestProtectionClass = 11;
// This class is set apart in the keybag: its entry gets KTYP 1 instead of 0 and carries an
// additional PBKY value.
constexpr quint32 curveKeyClass = 2;

constexpr qint64 fileFlag = 1;
constexpr qint64 folderFlag = 2;

[[noreturn]] void fail(const QString &reason)
{
    throw std::runtime_error(reason.toStdString());
}

// plist_free releases a node together with everything below it. A node put into a dictionary or
// array belongs to that container, so only roots go into an OwnedPlist; wrapping a child as well
// would free it twice.
struct PlistFree
{
    void operator()(void *node) const noexcept { plist_free(node); }
};
using OwnedPlist = std::unique_ptr<void, PlistFree>;

// libplist copies the text, so the temporary UTF-8 array only has to last until the end of the
// statement.
plist_t stringNode(const QString &text)
{
    return plist_new_string(text.toUtf8().constData());
}

plist_t dataNode(QByteArrayView bytes)
{
    return plist_new_data(bytes.data(), uint64_t(bytes.size()));
}

// libplist counts dates from the start of 2001 rather than 1970, hence the subtraction. The 32-bit
// result reaches about 68 years to either side of that epoch.
plist_t dateNode(const QDateTime &time)
{
    return plist_new_date(int32_t(time.toSecsSinceEpoch() - propertyListEpoch), 0);
}

// The caller keeps ownership of the list. libplist allocates the output itself, so it is copied
// into a QByteArray first and then released with the function that matches the format.
QByteArray serialized(plist_t list, bool xml)
{
    char *bytes = nullptr;
    uint32_t length = 0;
    if (xml)
        plist_to_xml(list, &bytes, &length);
    else
        plist_to_bin(list, &bytes, &length);
    // The pointer starts as null and stays so when libplist fails, which makes this one check
    // enough for both formats.
    if (!bytes)
        fail(u"libplist could not write a property list"_s);
    QByteArray copy(bytes, qsizetype(length));
    if (xml)
        plist_to_xml_free(bytes);
    else
        plist_to_bin_free(bytes);
    return copy;
}

// NewOnly makes an existing file an error, so two entries can't silently overwrite each other. The
// explicit flush brings out errors, such as a full disk, while they can still be reported; the
// destructor would close the file without a word.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || file.write(content) != content.size() || !file.flush())
        fail(u"Couldn't write %1: %2"_s.arg(path, file.errorString()));
}

// A keybag of the backup kind, with every class key wrapped by the key derived from the
// password, as the phone writes it.
class KeybagWriter
{
public:
    // Appends one entry as four tag characters, a 32-bit length and the value. The tag must have
    // at least four characters, because exactly four are read whatever its length.
    void add(const char *tag, QByteArrayView value)
    {
        m_bytes.append(tag, 4);
        appendInteger(quint32(value.size()));
        m_bytes.append(value);
    }

    // An integer is an entry whose length is always 4. For example, ITER with 10,000 becomes 49 54
    // 45 52, 00 00 00 04, 00 00 27 10.
    void addInteger(const char *tag, quint32 value)
    {
        m_bytes.append(tag, 4);
        appendInteger(4);
        appendInteger(value);
    }

    const QByteArray &bytes() const { return m_bytes; }

private:
    void appendInteger(quint32 value)
    {
        // Most significant byte first. The shift has to be signed: the loop ends when it drops
        // from 0 to -8.
        for (int shift = 24; shift >= 0; shift -= 8)
            m_bytes.append(char((value >> shift) & 0xFF));
    }

    QByteArray m_bytes;
};

// The two byte arrays are ready for Manifest.plist, with their keys already wrapped. The class
// keys and the manifest key are the unwrapped ones; writeBackup uses them in memory and doesn't
// write them out.
struct EncryptionKeys
{
    QByteArray keybag;
    ClassKeys classKeys;
    SecretBytes manifestKey;
    QByteArray wrappedManifestKey;
};

// Derives a key from the password in two stages and wraps every class key with it; one class key
// then wraps the manifest's key. options.password must be set, since it is dereferenced without a
// check.
EncryptionKeys makeKeys(const BackupWriterOptions &options)
{
    if (options.password->isEmpty())
        fail(u"An encrypted backup needs a password"_s);
    // The counts are signed here but unsigned in pbkdf2, where -1 would turn into 4,294,967,295
    // rounds. Zero would make pbkdf2 throw std::invalid_argument, which is not the
    // std::runtime_error that writeBackup promises.
    if (options.passwordRounds < 1 || options.keyRounds < 1)
        fail(u"A keybag needs at least one round of each derivation"_s);
    const QByteArray passwordSalt = crypto::randomBytes(20);
    const QByteArray salt = crypto::randomBytes(20);
    // With no progress callback nothing can stop the derivation, so both results hold a value and
    // can be dereferenced directly.
    const std::optional<SecretBytes> passwordKey =
        crypto::pbkdf2(crypto::Digest::sha256, *options.password, passwordSalt,
                       quint32(options.passwordRounds), crypto::aes256KeySize);
    // The raw 32 bytes of the first stage are the password of the second. Each stage has its own
    // salt and count: DPSL and DPIC for the first, SALT and ITER for this one. Mixing them up
    // would make every class key impossible to unwrap.
    const std::optional<SecretBytes> keyEncryptionKey =
        crypto::pbkdf2(crypto::Digest::sha1, passwordKey->view(), salt, quint32(options.keyRounds),
                       crypto::aes256KeySize);

    // UUID and WRAP occur both in this header and in each class entry, so only their position
    // tells them apart. The header must be complete before the first class is added.
    KeybagWriter keybag;
    keybag.addInteger("VERS", 4);
    keybag.addInteger("TYPE", 1); // a backup keybag
    keybag.add("UUID", crypto::randomBytes(16));
    keybag.add("HMCK", crypto::randomBytes(40));
    keybag.addInteger("WRAP", 0);
    keybag.add("SALT", salt);
    keybag.addInteger("ITER", quint32(options.keyRounds));
    keybag.addInteger("DPWT", 1);
    keybag.addInteger("DPIC", quint32(options.passwordRounds));
    keybag.add("DPSL", passwordSalt);

    EncryptionKeys keys;
    for (quint32 protectionClass = 1; protectionClass <= highestProtectionClass;
         ++protectionClass) {
        // Class keys are random and don't depend on the password; the keybag receives them in
        // wrapped form only.
        SecretBytes classKey = crypto::randomKey();
        keybag.add("UUID", crypto::randomBytes(16));
        keybag.addInteger("CLAS", protectionClass);
        keybag.addInteger("WRAP", Keybag::wrappedByPassword);
        keybag.addInteger("KTYP", protectionClass == curveKeyClass ? 1 : 0);
        // Wrapping adds 8 bytes, so a 32-byte class key gives a 40-byte WPKY.
        keybag.add("WPKY", crypto::wrapKey(*keyEncryptionKey, classKey));
        if (protectionClass == curveKeyClass)
            keybag.add("PBKY", crypto::randomBytes(32));
        // The key is moved away here, so it has to be wrapped before this point.
        keys.classKeys.emplace(protectionClass, std::move(classKey));
    }
    keys.keybag = keybag.bytes();
    keys.manifestKey = crypto::randomKey();
    // The class number travels with the wrapped key, so a reader knows which class key opens it.
    keys.wrappedManifestKey =
        WrappedKey{manifestProtectionClass,
                   crypto::wrapKey(keys.classKeys.at(manifestProtectionClass), keys.manifestKey)}
            .serialize();
    return keys;
}

// One row of Files and the stored file behind it.
struct BackupFile
{
    // Path within the domain, with forward slashes; empty for the domain's own root folder.
    QString relativePath;
    qint64 flags = fileFlag;
    // The plain bytes, even in an encrypted backup; writeBackup encrypts a copy.
    QByteArray content;
    QString domain = u"HomeDomain"_s;
    std::optional<qint64> recordedSize; // the record's Size when it is not the content's

    // The id depends on domain and path alone, not on content: sms.db hashes the text
    // HomeDomain-Library/SMS/sms.db. It serves as the primary key of the row and as the name of
    // the stored file, so both must come from here.
    QString fileId() const
    {
        return QString::fromLatin1(QCryptographicHash::hash((domain + u'-' + relativePath).toUtf8(),
                                                            QCryptographicHash::Sha1)
                                       .toHex());
    }
};

// The MBFile that NSKeyedArchiver writes for a file: `$top` names the root object by its
// index in `$objects`, and every object refers to the others by UID.
QByteArray archivedRecord(const BackupFile &file, const QDateTime &time,
                          const std::optional<QByteArray> &wrappedKey)
{
    const OwnedPlist archive(plist_new_dict());
    plist_dict_set_item(archive.get(), "$version", plist_new_uint(100000));
    plist_dict_set_item(archive.get(), "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "root", plist_new_uid(1));
    plist_dict_set_item(archive.get(), "$top", top);

    plist_t objects = plist_new_array();
    // Index 0 is reserved: keyed archives use UID 0 for nil, so the real objects start at 1.
    plist_array_append_item(objects, plist_new_string("$null"));
    plist_t record = plist_new_dict();
    const bool isFolder = file.flags == folderFlag;
    // The order of the appends below fixes these indexes. Without a key: 0 $null, 1 record, 2
    // path, 3 MBFile class. With one: 3 key data, 4 its class, 5 MBFile class. Adding or moving an
    // object means changing the UIDs to match.
    const uint64_t fileClassIndex = wrappedKey ? 5 : 3;
    // These times count from 1970, unlike the property list dates that dateNode makes.
    const quint64 modified = quint64(time.toSecsSinceEpoch());
    plist_dict_set_item(record, "$class", plist_new_uid(fileClassIndex));
    plist_dict_set_item(record, "RelativePath", plist_new_uid(2));
    // Size is that of the plain content, not of the stored file: 100 bytes are recorded as 100,
    // although encryption stores them as 112. A recordedSize takes precedence over the real one.
    plist_dict_set_item(
        record, "Size",
        plist_new_uint(isFolder ? 0 : uint64_t(file.recordedSize.value_or(file.content.size()))));
    // Octal Unix modes with the file type in the high digits: a directory with rwxr-xr-x, or a
    // regular file with rw-r--r--.
    plist_dict_set_item(record, "Mode", plist_new_uint(isFolder ? 040755 : 0100644));
    plist_dict_set_item(record, "UserID", plist_new_uint(501));
    plist_dict_set_item(record, "GroupID", plist_new_uint(501));
    plist_dict_set_item(record, "Flags", plist_new_uint(0));
    plist_dict_set_item(record, "LastModified", plist_new_uint(modified));
    plist_dict_set_item(record, "LastStatusChange", plist_new_uint(modified));
    plist_dict_set_item(record, "Birth", plist_new_uint(modified));
    // There is no real inode to report, so a hash of the path provides a number.
    plist_dict_set_item(record, "InodeNumber", plist_new_uint(quint64(qHash(file.relativePath))));
    plist_dict_set_item(record, "ProtectionClass",
                        plist_new_uint(isFolder ? 0 : fileProtectionClass));
    if (wrappedKey)
        plist_dict_set_item(record, "EncryptionKey", plist_new_uid(3));
    plist_array_append_item(objects, record);
    plist_array_append_item(objects, stringNode(file.relativePath));
    if (wrappedKey) {
        plist_t key = plist_new_dict();
        plist_dict_set_item(key, "NS.data", dataNode(*wrappedKey));
        plist_dict_set_item(key, "$class", plist_new_uid(4));
        plist_array_append_item(objects, key);
        plist_t dataClass = plist_new_dict();
        plist_t dataClasses = plist_new_array();
        // A class chain runs from the class itself up to its root, as an unarchiver expects to
        // find it.
        for (const char *name : {"NSMutableData", "NSData", "NSObject"})
            plist_array_append_item(dataClasses, plist_new_string(name));
        plist_dict_set_item(dataClass, "$classes", dataClasses);
        plist_dict_set_item(dataClass, "$classname", plist_new_string("NSMutableData"));
        plist_array_append_item(objects, dataClass);
    }
    plist_t fileClass = plist_new_dict();
    plist_t fileClasses = plist_new_array();
    for (const char *name : {"MBFile", "NSObject"})
        plist_array_append_item(fileClasses, plist_new_string(name));
    plist_dict_set_item(fileClass, "$classes", fileClasses);
    plist_dict_set_item(fileClass, "$classname", plist_new_string("MBFile"));
    plist_array_append_item(objects, fileClass);
    plist_dict_set_item(archive.get(), "$objects", objects);
    return serialized(archive.get(), false);
}

// Runs several statements separated by semicolons and stops at the first that fails. The message
// is read straight away, because a later call on the connection would replace it.
void execute(sqlite3 *connection, const char *statements)
{
    if (sqlite3_exec(connection, statements, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(u"SQLite could not build Manifest.db: %1"_s.arg(
            QString::fromUtf8(sqlite3_errmsg(connection))));
}

// Manifest.db as the phone's backup programs make it, built in memory.
class ManifestWriter
{
public:
    ManifestWriter()
    {
        sqlite3 *connection = nullptr;
        const int opened = sqlite3_open_v2(":memory:", &connection,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // SQLite usually hands out a connection even when opening fails, and that one needs
        // closing too, so it gets its owner before the result is checked.
        m_connection.reset(connection);
        if (opened != SQLITE_OK)
            fail(u"SQLite could not open a database in memory"_s);
        execute(connection,
                "CREATE TABLE Files (fileID TEXT PRIMARY KEY, domain TEXT, relativePath TEXT,"
                " flags INTEGER, file BLOB);"
                "CREATE INDEX FilesDomainIdx ON Files(domain);"
                "CREATE INDEX FilesRelativePathIdx ON Files(relativePath);"
                "CREATE INDEX FilesFlagsIdx ON Files(flags);"
                "CREATE TABLE Properties (key TEXT PRIMARY KEY, value BLOB);");
        // Preparing compiles against the schema, so the Files table must exist by now. The single
        // statement is reused for every row.
        sqlite3_stmt *prepared = nullptr;
        if (sqlite3_prepare_v2(connection, "INSERT INTO Files VALUES (?1, ?2, ?3, ?4, ?5);", -1,
                               &prepared, nullptr)
            != SQLITE_OK)
            fail(u"SQLite could not prepare the manifest's rows"_s);
        m_insert.reset(prepared);
    }

    void add(const BackupFile &file, const QByteArray &record)
    {
        sqlite3_stmt *insert = m_insert.get();
        const QByteArray fileId = file.fileId().toLatin1();
        const QByteArray domain = file.domain.toUtf8();
        const QByteArray relativePath = file.relativePath.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy. The bindings outlast this method, since
        // a reset doesn't clear them, while the local arrays do not.
        sqlite3_bind_text(insert, 1, fileId.constData(), int(fileId.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, domain.constData(), int(domain.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, relativePath.constData(), int(relativePath.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 4, file.flags);
        sqlite3_bind_blob(insert, 5, record.constData(), int(record.size()), SQLITE_TRANSIENT);
        // An insert returns no rows, so success is SQLITE_DONE. Two files with the same domain and
        // path share an id, break the primary key and end up here.
        if (sqlite3_step(insert) != SQLITE_DONE)
            fail(u"SQLite could not add a row to Manifest.db: %1"_s.arg(
                QString::fromUtf8(sqlite3_errmsg(m_connection.get()))));
        // Without the reset, binding the next row's values to the finished statement would be
        // refused.
        sqlite3_reset(insert);
    }

    // Returns the image that a database file on disk would have. It is a snapshot: rows added
    // afterwards are not in it, so call this after the last add.
    QByteArray bytes()
    {
        sqlite3_int64 size = 0;
        unsigned char *image = sqlite3_serialize(m_connection.get(), "main", &size, 0);
        if (!image)
            fail(u"SQLite could not write Manifest.db"_s);
        QByteArray copy(reinterpret_cast<const char *>(image), qsizetype(size));
        sqlite3_free(image);
        return copy;
    }

private:
    // Members are destroyed in reverse order, so the statement is finalised before its connection
    // closes. Keep the connection first.
    SqliteConnection m_connection;
    SqliteStatement m_insert;
};

QList<BackupFile> filesOf(const BackupWriterOptions &options)
{
    const OwnedPlist preferences(plist_new_dict());
    plist_dict_set_item(preferences.get(), "ReadReceiptsEnabled", plist_new_bool(0));
    // The braces fill BackupFile's members by position, so reordering that struct changes what
    // these entries mean. Each folder is listed ahead of what it contains.
    QList<BackupFile> files = {
        {u""_s, folderFlag},
        {u"Library"_s, folderFlag},
        {u"Library/SMS"_s, folderFlag},
        {u"Library/Preferences"_s, folderFlag},
        // A neighbour of the SMS database, so a reader has to pick its row, not just a row.
        {u"Library/Preferences/com.apple.MobileSMS.plist"_s, fileFlag,
         serialized(preferences.get(), false)},
    };
    if (!options.smsDatabase.isEmpty())
        files.append({u"Library/SMS/sms.db"_s, fileFlag, options.smsDatabase, u"HomeDomain"_s,
                      options.smsDatabaseRecordSize});
    // Presence counts here, not length: a WAL that is set but empty still gets a row and a stored
    // file, of 0 bytes plain or 16 encrypted. It is also added when there is no sms.db.
    if (options.smsWal)
        files.append({u"Library/SMS/sms.db-wal"_s, fileFlag, *options.smsWal});
    return files;
}

QByteArray infoList(const BackupWriterOptions &options, const QString &id, const QDateTime &time)
{
    const OwnedPlist info(plist_new_dict());
    plist_dict_set_item(info.get(), "Build Version", plist_new_string("21F90"));
    plist_dict_set_item(info.get(), "Device Name", stringNode(options.deviceName));
    plist_dict_set_item(info.get(), "Display Name", stringNode(options.deviceName));
    // Id128 gives 32 hex digits without dashes, whereas the UUID in Status.plist keeps its dashes.
    plist_dict_set_item(info.get(), "GUID",
                        stringNode(QUuid::createUuid().toString(QUuid::Id128).toUpper()));
    plist_dict_set_item(info.get(), "Last Backup Date", dateNode(time));
    plist_dict_set_item(info.get(), "Product Name", plist_new_string("iPhone"));
    plist_dict_set_item(info.get(), "Product Type", stringNode(options.productType));
    plist_dict_set_item(info.get(), "Product Version", plist_new_string("17.5.1"));
    plist_dict_set_item(info.get(), "Target Identifier", stringNode(id));
    plist_dict_set_item(info.get(), "Target Type", plist_new_string("Device"));
    plist_dict_set_item(info.get(), "Unique Identifier", stringNode(id.toUpper()));
    // The computer's backup program writes Info.plist as XML, the others in binary.
    return serialized(info.get(), true);
}

// A null `keys` stands for an unencrypted backup. IsEncrypted and the two key entries all hang on
// that one pointer, so they can't contradict each other.
QByteArray manifestList(const BackupWriterOptions &options, const QString &id,
                        const QDateTime &time, const EncryptionKeys *keys)
{
    const OwnedPlist manifest(plist_new_dict());
    plist_dict_set_item(manifest.get(), "Version", plist_new_string("10.0"));
    plist_dict_set_item(manifest.get(), "SystemDomainsVersion", plist_new_string("24.0"));
    plist_dict_set_item(manifest.get(), "Date", dateNode(time));
    plist_dict_set_item(manifest.get(), "WasPasscodeSet", plist_new_bool(1));
    plist_dict_set_item(manifest.get(), "IsEncrypted", plist_new_bool(keys ? 1 : 0));
    // Name, type, version and id appear in Info.plist as well. The version is a literal in both
    // places, so change the two together.
    plist_t lockdown = plist_new_dict();
    plist_dict_set_item(lockdown, "DeviceName", stringNode(options.deviceName));
    plist_dict_set_item(lockdown, "ProductType", stringNode(options.productType));
    plist_dict_set_item(lockdown, "ProductVersion", plist_new_string("17.5.1"));
    plist_dict_set_item(lockdown, "UniqueDeviceID", stringNode(id));
    plist_dict_set_item(manifest.get(), "Lockdown", lockdown);
    plist_dict_set_item(manifest.get(), "Applications", plist_new_dict());
    if (keys) {
        plist_dict_set_item(manifest.get(), "BackupKeyBag", dataNode(keys->keybag));
        plist_dict_set_item(manifest.get(), "ManifestKey", dataNode(keys->wrappedManifestKey));
    }
    return serialized(manifest.get(), false);
}

QByteArray statusList(const BackupWriterOptions &options, const QDateTime &time)
{
    const OwnedPlist status(plist_new_dict());
    plist_dict_set_item(status.get(), "BackupState", plist_new_string("new"));
    plist_dict_set_item(status.get(), "Date", dateNode(time));
    plist_dict_set_item(status.get(), "IsFullBackup", plist_new_bool(0));
    // Only this entry tells a finished backup from one still under way; BackupState is "new" in
    // both cases.
    plist_dict_set_item(status.get(), "SnapshotState",
                        plist_new_string(options.finished ? "finished" : "uploading"));
    plist_dict_set_item(status.get(), "UUID",
                        stringNode(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()));
    plist_dict_set_item(status.get(), "Version", plist_new_string("3.3"));
    return serialized(status.get(), false);
}

} // namespace

void writeBackup(const BackupWriterOptions &options)
{
    // An empty name has to be refused as well, because QDir would take it for the current
    // directory.
    if (options.folder.isEmpty() || QFileInfo::exists(options.folder))
        fail(u"The backup folder %1 exists already"_s.arg(options.folder));
    QDir folder(options.folder);
    if (!QDir().mkpath(folder.absolutePath()))
        fail(u"Couldn't create %1"_s.arg(options.folder));
    // The last part of the path doubles as the device id in Info.plist and Manifest.plist.
    const QString id = folder.dirName();
    // Property lists keep whole seconds in XML; the dates agree in every form.
    const QDateTime time = QDateTime::fromSecsSinceEpoch(
        (options.lastBackup.isValid() ? options.lastBackup : QDateTime::currentDateTime())
            .toSecsSinceEpoch());

    std::optional<EncryptionKeys> keys;
    if (options.password)
        keys = makeKeys(options);

    ManifestWriter manifest;
    for (const BackupFile &file : filesOf(options)) {
        // A folder exists only as a row: it has no stored file and no key.
        if (file.flags == folderFlag) {
            manifest.add(file, archivedRecord(file, time, std::nullopt));
            continue;
        }
        QByteArray stored = file.content;
        std::optional<QByteArray> wrappedKey;
        if (keys) {
            // Each file gets a key of its own. encryptPadded starts from a zero IV every time, so
            // under a shared key files with the same beginning would have the same first encrypted
            // blocks.
            const SecretBytes fileKey = crypto::randomKey();
            wrappedKey =
                WrappedKey{fileProtectionClass,
                           crypto::wrapKey(keys->classKeys.at(fileProtectionClass), fileKey)}
                    .serialize();
            // Only the copy is encrypted. file.content stays plain, since archivedRecord takes the
            // size from it.
            stored = crypto::encryptPadded(fileKey, file.content);
        }
        // The record embeds the wrapped key, so the key has to be made first.
        manifest.add(file, archivedRecord(file, time, wrappedKey));
        const QString fileId = file.fileId();
        // Files are spread over subfolders named after the first two hex digits of their id.
        // mkpath also succeeds when the folder is already there.
        if (!folder.mkpath(fileId.left(2)))
            fail(u"Couldn't create %1"_s.arg(folder.filePath(fileId.left(2))));
        writeFile(folder.filePath(fileId.left(2) + u'/' + fileId), stored);
    }
    const QByteArray manifestDatabase = manifest.bytes();
    writeFile(folder.filePath(u"Manifest.db"_s),
              keys ? crypto::encryptPadded(keys->manifestKey, manifestDatabase) : manifestDatabase);
    // In an encrypted backup this list is the only place for the keybag and the wrapped manifest
    // key. Without it, nothing in the folder can open Manifest.db.
    if (options.writeManifestList)
        writeFile(folder.filePath(u"Manifest.plist"_s),
                  manifestList(options, id, time, keys ? &*keys : nullptr));
    writeFile(folder.filePath(u"Info.plist"_s), infoList(options, id, time));
    if (options.writeStatusList)
        writeFile(folder.filePath(u"Status.plist"_s), statusList(options, time));
}

} // namespace korvis::backup
