#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QTemporaryDir>

#include "../support/qt_printing.h"
#include "app/demo_database.h"
#include "backup/backup_exception.h"
#include "backup/backup_keys.h"
#include "backup/backup_unlock.h"
#include "backup/backup_writer.h"
#include "backup/crypto.h"
#include "backup/device_backup.h"
#include "backup/sms_database_files.h"
#include "messages/database_content.h"
#include "sqlite/sqlite_handles.h"

namespace korvis::backup::testing {

using namespace Qt::StringLiterals;

inline const QByteArray password = "s3cret p\xc3\xa4ss"_ba;

inline BackupException thrownBy(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const BackupException &exception) {
        return exception;
    }
    throw std::runtime_error("no BackupException was thrown");
}

// Bytes that differ at every offset, so that a read from the wrong place shows.
inline QByteArray patternBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// An SMS database of 40 pages of 4096 bytes and a log of three frames: the database ends on a
// cipher block boundary (a whole padding block follows), the log in the middle of one.
inline const QByteArray smsDatabase = patternBytes(40 * 4096, 1);
inline const QByteArray smsWal = patternBytes(32 + 3 * (24 + 4096), 2);

inline QByteArray readContent(const DatabaseContent &content, qint64 offset, qint64 length)
{
    QByteArray bytes(length, '\0');
    if (!content.read(offset, bytes.data(), length))
        return "<read failed>"_ba;
    return bytes;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : "<unreadable>"_ba;
}

// A real Messages database of the demonstration's rows, for cases where SQLite must read it;
// made once per test program.
inline const QByteArray &messagesDatabase()
{
    static const QByteArray bytes = [] {
        const QTemporaryDir scratch;
        const QString path = scratch.filePath(u"sms.db"_s);
        DemoDatabase::write(path, 200);
        return fileBytes(path);
    }();
    return bytes;
}

inline void replaceFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot rewrite " + path.toStdString());
}

inline QString fileIdOf(const QString &relativePath)
{
    return QString::fromLatin1(QCryptographicHash::hash((u"HomeDomain-"_s + relativePath).toUtf8(),
                                                        QCryptographicHash::Sha1)
                                   .toHex());
}

inline QString storedPath(const DeviceBackup &backup, const QString &relativePath)
{
    const QString fileId = fileIdOf(relativePath);
    return QDir(backup.folder).filePath(fileId.left(2) + u'/' + fileId);
}

inline const QString smsPath = u"Library/SMS/sms.db"_s;
inline const QString walPath = u"Library/SMS/sms.db-wal"_s;

// Backups written by the writer into a temporary root, to be read or damaged.
class BackupRoot
{
public:
    QString path() const { return m_root.path(); }

    // A backup of the standard SMS database and log in folder `id`, changed by `adjust`.
    DeviceBackup write(const QString &id, bool encrypted,
                       const std::function<void(BackupWriterOptions &)> &adjust = {})
    {
        BackupWriterOptions options;
        options.folder = m_root.filePath(id);
        options.smsDatabase = smsDatabase;
        options.smsWal = smsWal;
        if (encrypted)
            options.password = password;
        options.passwordRounds = 10;
        options.keyRounds = 5;
        if (adjust)
            adjust(options);
        writeBackup(options);
        return findBackups(options.folder).first();
    }

private:
    QTemporaryDir m_root;
};

struct PlistFree
{
    void operator()(void *node) const noexcept { plist_free(node); }
};
using OwnedPlist = std::unique_ptr<void, PlistFree>;

inline OwnedPlist parsePlist(const QByteArray &bytes)
{
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    if (!root)
        throw std::runtime_error("not a property list");
    return OwnedPlist(root);
}

inline QByteArray serializePlist(plist_t root, bool xml)
{
    char *bytes = nullptr;
    uint32_t length = 0;
    xml ? plist_to_xml(root, &bytes, &length) : plist_to_bin(root, &bytes, &length);
    QByteArray copy(bytes, qsizetype(length));
    xml ? plist_to_xml_free(bytes) : plist_to_bin_free(bytes);
    return copy;
}

// Rewrites one of the folder's property lists after `edit` changed its root, in XML or binary.
inline void editPlistFile(const DeviceBackup &backup, const QString &name,
                          const std::function<void(plist_t root)> &edit, bool xml = false)
{
    const QString path = QDir(backup.folder).filePath(name);
    const OwnedPlist root = parsePlist(fileBytes(path));
    if (edit)
        edit(root.get());
    replaceFile(path, serializePlist(root.get(), xml));
}

// Changes the bytes of a data value of Manifest.plist (the keybag, the manifest key).
inline void editManifestData(const DeviceBackup &backup, const char *key,
                             const std::function<void(QByteArray &)> &edit)
{
    editPlistFile(backup, u"Manifest.plist"_s, [&](plist_t root) {
        uint64_t length = 0;
        const char *bytes = plist_get_data_ptr(plist_dict_get_item(root, key), &length);
        QByteArray value(bytes, qsizetype(length));
        edit(value);
        plist_dict_set_item(root, key, plist_new_data(value.constData(), uint64_t(value.size())));
    });
}

// Changes the bytes of Manifest.db: in place for a plain backup, decrypted and encrypted again
// with the backup's manifest key for an encrypted one.
inline void editManifestImage(const DeviceBackup &backup,
                              const std::function<void(QByteArray &)> &edit)
{
    const QString path = QDir(backup.folder).filePath(u"Manifest.db"_s);
    std::shared_ptr<const BackupKeys> keys;
    QByteArray image = fileBytes(path);
    if (backup.encrypted) {
        keys = unlockBackup(backup, password);
        QByteArray plain(image.size(), '\0');
        const std::array<unsigned char, 16> zeroIv{};
        crypto::decryptBlocks(*keys->manifestKey(), zeroIv.data(),
                              reinterpret_cast<const unsigned char *>(image.constData()),
                              image.size(), reinterpret_cast<unsigned char *>(plain.data()));
        image = plain.chopped(plain.back());
    }
    edit(image);
    replaceFile(path, keys ? crypto::encryptPadded(*keys->manifestKey(), image) : image);
}

// Changes Manifest.db with SQL.
inline void editManifest(const DeviceBackup &backup, const std::function<void(sqlite3 *)> &edit)
{
    editManifestImage(backup, [&](QByteArray &image) {
        sqlite3 *connection = nullptr;
        sqlite3_open(":memory:", &connection);
        const SqliteConnection owner(connection);
        auto *buffer = static_cast<unsigned char *>(sqlite3_malloc64(sqlite3_uint64(image.size())));
        std::memcpy(buffer, image.constData(), std::size_t(image.size()));
        if (sqlite3_deserialize(connection, "main", buffer, image.size(), image.size(),
                                SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE)
            != SQLITE_OK)
            throw std::runtime_error("Manifest.db does not open");
        edit(connection);
        sqlite3_int64 size = 0;
        unsigned char *edited = sqlite3_serialize(connection, "main", &size, 0);
        image = QByteArray(reinterpret_cast<const char *>(edited), qsizetype(size));
        sqlite3_free(edited);
    });
}

inline void executeSql(sqlite3 *connection, const QString &statement)
{
    if (sqlite3_exec(connection, statement.toUtf8().constData(), nullptr, nullptr, nullptr)
        != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(connection));
}

// Changes the archived record (`file`) of a row: `edit` gets the MBFile object and `$objects`.
inline void editFileRecord(sqlite3 *connection, const QString &relativePath,
                           const std::function<void(plist_t file, plist_t objects)> &edit)
{
    sqlite3_stmt *prepared = nullptr;
    sqlite3_prepare_v2(connection, "SELECT file FROM Files WHERE relativePath = ?1", -1, &prepared,
                       nullptr);
    SqliteStatement select(prepared);
    const QByteArray pathText = relativePath.toUtf8();
    sqlite3_bind_text(prepared, 1, pathText.constData(), int(pathText.size()), SQLITE_STATIC);
    if (sqlite3_step(prepared) != SQLITE_ROW)
        throw std::runtime_error("no such row");
    const QByteArray archive(static_cast<const char *>(sqlite3_column_blob(prepared, 0)),
                             sqlite3_column_bytes(prepared, 0));
    select.reset();

    const OwnedPlist root = parsePlist(archive);
    plist_t objects = plist_dict_get_item(root.get(), "$objects");
    uint64_t index = 0;
    plist_get_uid_val(plist_dict_get_item(plist_dict_get_item(root.get(), "$top"), "root"), &index);
    edit(plist_array_get_item(objects, uint32_t(index)), objects);
    const QByteArray edited = serializePlist(root.get(), false);

    sqlite3_prepare_v2(connection, "UPDATE Files SET file = ?1 WHERE relativePath = ?2", -1,
                       &prepared, nullptr);
    SqliteStatement update(prepared);
    sqlite3_bind_blob(prepared, 1, edited.constData(), int(edited.size()), SQLITE_STATIC);
    sqlite3_bind_text(prepared, 2, pathText.constData(), int(pathText.size()), SQLITE_STATIC);
    if (sqlite3_step(prepared) != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(connection));
}

// Describes the backup again, unlocks it when it is encrypted and opens its SMS database:
// every step a reader takes, so that a failure shows wherever it is found.
inline SmsDatabaseFiles readBackup(const QString &folder)
{
    const DeviceBackup backup = findBackups(folder).first();
    const std::shared_ptr<const BackupKeys> keys =
        backup.encrypted ? unlockBackup(backup, password) : nullptr;
    return openSmsDatabase(backup, keys.get());
}

} // namespace korvis::backup::testing
