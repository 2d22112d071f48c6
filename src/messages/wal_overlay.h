#pragma once

#include "messages/database_content.h"

namespace korvis {

// The database as a reader sees it once the committed transactions of its write-ahead log are
// applied: each page from the last committed frame that holds it, else from the database
// file, and the size that the last commit gives. Frames after the last commit, frames of an
// older log generation (other salts) and frames whose checksum breaks the chain are left out,
// as SQLite's own recovery leaves them out. A log with no valid header or no commit adds
// nothing: `database` comes back as it is. The log is read once, here.
// Throws MessageStoreException (`query`) when the log cannot be read or its page size is not
// the database's.
SharedDatabaseContent applyWriteAheadLog(SharedDatabaseContent database, SharedDatabaseContent wal);

// The size of a log's header: a log no larger holds no frame.
inline constexpr qint64 writeAheadLogHeaderSize = 32;

} // namespace korvis
