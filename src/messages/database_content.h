#pragma once

#include <memory>

#include <QString>
#include <QtGlobal>

namespace korvis {

// The bytes of one database file as SQLite is shown them: read-only, and of one size for as
// long as the object lives. Reads may come from several threads at once. Implementations read
// a plain file, decrypt a phone backup's file on demand, or lay a write-ahead log's committed
// pages over another content; none of them ever writes a byte anywhere.
class DatabaseContent
{
public:
    virtual ~DatabaseContent() = default;

    virtual qint64 size() const = 0;
    // Fills `into` with the `length` bytes at `offset`; the range lies within size(). False on
    // an I/O failure, which SQLite then reports as a read error of the statement.
    virtual bool read(qint64 offset, char *into, qint64 length) const noexcept = 0;
};

using SharedDatabaseContent = std::shared_ptr<const DatabaseContent>;

// A plain file, opened once and read with positioned reads. Throws MessageStoreException:
// `missing` when there is no regular file at `path`, `denied` when it cannot be opened.
SharedDatabaseContent plainFileContent(const QString &path);

} // namespace korvis
