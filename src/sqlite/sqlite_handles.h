#pragma once

#include <memory>

#include <sqlite3.h>

namespace korvis {

// Owning handles for the SQLite C API, so a connection or statement is released on every
// path out of a scope, exceptions included.
struct SqliteConnectionCloser
{
    void operator()(sqlite3 *connection) const noexcept { sqlite3_close_v2(connection); }
};

struct SqliteStatementFinalizer
{
    void operator()(sqlite3_stmt *statement) const noexcept { sqlite3_finalize(statement); }
};

using SqliteConnection = std::unique_ptr<sqlite3, SqliteConnectionCloser>;
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteStatementFinalizer>;

} // namespace korvis
