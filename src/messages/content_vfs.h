#pragma once

#include "messages/database_content.h"
#include "sqlite/sqlite_handles.h"

namespace korvis {

// A read-only connection to a database shown through `content`. The connection reads nothing
// but the content: no journal, log or lock file is looked for or created, no lock is taken,
// and a statement that would need a temporary file fails instead of writing one, so that
// decrypted pages never reach the disk. A database in write-ahead-log mode is shown as one in
// rollback mode, its log being already applied by the content when wanted.
// Throws MessageStoreException (`cannotOpen`).
SqliteConnection openDatabaseContent(const SharedDatabaseContent &content);

} // namespace korvis
