#pragma once

#include <QString>

#include "cli/cli_context.h"
#include "messages/message_source.h"

namespace korvis::cli {

// The source that --db, --demo or --backup names, else the user's own Messages database. A
// backup is found, unlocked (asking for its password) and opened here. Throws UsageError and
// backup::BackupException.
MessageSource messageSource(const CliContext &context);

// Whether the command line names a source (--db, --demo or --backup).
bool namesSource(const CliContext &context);

// Shows one line of progress on standard error while long work runs, when standard error is a
// terminal; quiet otherwise, so logs and pipes stay clean.
class ProgressLine
{
public:
    ProgressLine();
    ~ProgressLine();

    // "Reading messages… N rows, M candidates"
    void update(qint64 rowsRead, qint64 candidates);
    // Any other line, at most ten times a second.
    void show(const QString &text);
    // Clears the line, so that what is printed next starts clean.
    void finish();

private:
    bool m_enabled;
    qint64 m_lastShownMs = 0;
    bool m_shown = false;
};

} // namespace korvis::cli
