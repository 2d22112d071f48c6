#include "backup/manifest.h"

#include <array>

#include <sqlite3.h>

#include <QDir>

#include "backup/backup_files.h"
#include "backup/backup_keys.h"
#include "backup/crypto.h"
#include "backup/stored_file.h"
#include "sqlite/database_uri.h"

namespace korvis::backup {

namespace {

using namespace Qt::StringLiterals;

// An encrypted Manifest.db is decrypted whole into memory. A row takes well under a kilobyte,
// so even a million files, more than the fullest phone of a terabyte keeps, stay below this.
constexpr qint64 encryptedManifestLimit = qint64(1) << 30;

// The constructor compiles this as its check and find runs it, so what passes the check is what is
// used later. find reads the columns by position: 0 is fileID, 1 is flags, 2 is file.
constexpr char findStatement[] =
    "SELECT fileID, flags, file FROM Files WHERE domain = ?1 AND relativePath = ?2 LIMIT 1;";

QString sqliteMessage(sqlite3 *connection)
{
    // SQLite keeps this text only until the next call on the connection, so it is copied into a
    // QString at once.
    return QString::fromUtf8(sqlite3_errmsg(connection));
}

} // namespace

// Keys that hold no manifest key lead to the plain route too, just as null keys do.
Manifest::Manifest(const DeviceBackup &backup, const BackupKeys *keys)
    : m_backup(backup)
{
    const QString path = QDir(backup.folder).filePath(u"Manifest.db"_s);
    const SecretBytes *key = keys ? keys->manifestKey() : nullptr;
    if (key)
        openDecrypted(path, *key);
    else
        openFile(path);

    // Whatever is wrong with the file shows here, before any search, as SQLite reads lazily.
    sqlite3_stmt *prepared = nullptr;
    // Compiling the query makes SQLite read the schema, so a file without a Files table or one of
    // the named columns fails here too.
    if (sqlite3_prepare_v2(m_connection.get(), findStatement, -1, &prepared, nullptr) != SQLITE_OK)
        throw failure(
            u"its Manifest.db cannot be read (%1)"_s.arg(sqliteMessage(m_connection.get())));
    sqlite3_finalize(prepared);
}

void Manifest::openFile(const QString &path)
{
    StoredFile::OpenError error = StoredFile::OpenError::missing;
    if (!StoredFile::open(path, &error)) {
        if (error == StoredFile::OpenError::denied)
            throw deniedFile(m_backup, u"Manifest.db"_s);
        if (error == StoredFile::OpenError::link)
            throw failure(linkClause(u"its Manifest.db"_s));
        throw failure(u"it has no Manifest.db"_s);
    }
    // The check above is by descriptor; SQLite opens the name again, and must not follow a
    // link put there since.
    sqlite3 *connection = nullptr;
    const int result =
        sqlite3_open_v2(readOnlyDatabaseUri(path).constData(), &connection,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, nullptr);
    m_connection.reset(connection);
    if (result != SQLITE_OK)
        throw failure(u"its Manifest.db cannot be opened (%1)"_s.arg(
            connection ? sqliteMessage(connection) : QString::fromUtf8(sqlite3_errstr(result))));
}

void Manifest::openDecrypted(const QString &path, const SecretBytes &key)
{
    const FileBytes encrypted = readWholeFile(path, encryptedManifestLimit);
    switch (encrypted.state) {
    case FileBytes::State::read:
        break;
    case FileBytes::State::missing:
        throw failure(u"it has no Manifest.db"_s);
    case FileBytes::State::denied:
        throw deniedFile(m_backup, u"Manifest.db"_s);
    case FileBytes::State::tooLarge:
        throw failure(tooLargeClause(u"its Manifest.db"_s, encrypted.size, encryptedManifestLimit));
    case FileBytes::State::link:
        throw failure(linkClause(u"its Manifest.db"_s));
    }
    const qsizetype size = encrypted.bytes.size();
    if (size == 0 || size % crypto::aesBlockSize != 0)
        throw failure(u"its Manifest.db does not decrypt: its length is not a whole number of "
                      "blocks"_s);

    // SQLite takes the buffer over and frees it with sqlite3_free, even when it refuses it.
    auto *plain = static_cast<unsigned char *>(sqlite3_malloc64(sqlite3_uint64(size)));
    if (!plain)
        throw std::bad_alloc();
    const std::array<unsigned char, crypto::aesBlockSize> zeroIv{};
    constexpr QByteArrayView databaseHeader("SQLite format 3\0", 16);
    if (!crypto::decryptBlocks(key, zeroIv.data(),
                               reinterpret_cast<const unsigned char *>(encrypted.bytes.data()),
                               size, plain)
        || QByteArrayView(plain, databaseHeader.size()) != databaseHeader) {
        sqlite3_free(plain);
        throw failure(u"its Manifest.db does not decrypt with its manifest key"_s);
    }
    // A database is a whole number of pages of at least 512 bytes, so padding is what lies
    // beyond them; a database written without padding is never cut by a last block that only
    // looks like padding.
    qsizetype databaseSize = size;
    const int padding = crypto::paddingLength(plain + size - crypto::aesBlockSize);
    if (padding > 0 && (size - padding) % 512 == 0)
        databaseSize = size - padding;
    // A database in write-ahead-log mode cannot be deserialised; its file is complete without
    // the log (the phone checkpoints it before the backup), so it is read as a journal one.
    if (plain[18] == 2 && plain[19] == 2) {
        plain[18] = 1;
        plain[19] = 1;
    }

    sqlite3 *connection = nullptr;
    const int opened = sqlite3_open_v2(":memory:", &connection, SQLITE_OPEN_READWRITE, nullptr);
    m_connection.reset(connection);
    if (opened != SQLITE_OK) {
        sqlite3_free(plain);
        throw failure(u"its Manifest.db cannot be opened (%1)"_s.arg(
            QString::fromUtf8(sqlite3_errstr(opened))));
    }
    if (sqlite3_deserialize(connection, "main", plain, databaseSize, size,
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY)
        != SQLITE_OK)
        throw failure(u"its Manifest.db cannot be opened (%1)"_s.arg(sqliteMessage(connection)));
}

std::optional<ManifestEntry> Manifest::find(const QString &domain,
                                            const QString &relativePath) const
{
    // Each call compiles its own statement, so no cursor or binding carries over from one search
    // to the next.
    sqlite3_stmt *prepared = nullptr;
    if (sqlite3_prepare_v2(m_connection.get(), findStatement, -1, &prepared, nullptr) != SQLITE_OK)
        throw failure(
            u"its Manifest.db cannot be read (%1)"_s.arg(sqliteMessage(m_connection.get())));
    const SqliteStatement statement(prepared);
    const QByteArray domainText = domain.toUtf8();
    const QByteArray pathText = relativePath.toUtf8();
    // SQLITE_STATIC means that SQLite keeps the pointers without copying, so both byte arrays must
    // stay alive and unchanged until the step is done.
    sqlite3_bind_text(prepared, 1, domainText.constData(), int(domainText.size()), SQLITE_STATIC);
    sqlite3_bind_text(prepared, 2, pathText.constData(), int(pathText.size()), SQLITE_STATIC);
    const int result = sqlite3_step(prepared);
    if (result == SQLITE_DONE)
        return std::nullopt;
    if (result != SQLITE_ROW)
        throw failure(
            u"its Manifest.db cannot be read (%1)"_s.arg(sqliteMessage(m_connection.get())));
    // Both pointers belong to the statement and die with it, so the entry takes copies. The text
    // is fetched before its byte count, which then refers to the UTF-8 form. A NULL column gives a
    // null pointer with length 0, hence an empty field.
    const auto *fileId = reinterpret_cast<const char *>(sqlite3_column_text(prepared, 0));
    const void *file = sqlite3_column_blob(prepared, 2);
    return ManifestEntry{
        QString::fromUtf8(fileId, sqlite3_column_bytes(prepared, 0)),
        sqlite3_column_int64(prepared, 1),
        QByteArray(static_cast<const char *>(file), sqlite3_column_bytes(prepared, 2))};
}

// Only builds the exception; the caller throws it.
BackupException Manifest::failure(const QString &clause) const
{
    return damagedBackup(m_backup, clause);
}

} // namespace korvis::backup
