#pragma once

#include "cli/cli_context.h"

#include <QString>

namespace korvis::cli {

// The database that --db or --demo names, else the user's own Messages database.
QString databasePath(const CliContext &context);

// Shows "Reading messages… N rows, M candidates" on standard error while a scan runs, when standard error
// is a terminal; quiet otherwise, so logs and pipes stay clean.
class ProgressLine
{
public:
    ProgressLine();
    ~ProgressLine();

    void update(qint64 rowsRead, qint64 candidates);
    // Clears the line, so that what is printed next starts clean.
    void finish();

private:
    bool m_enabled;
    qint64 m_lastShownMs = 0;
    bool m_shown = false;
};

} // namespace korvis::cli
