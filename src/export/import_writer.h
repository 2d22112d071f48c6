#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

#include "export/durable_file.h"
#include "parsing/scanned_message.h"
#include "text/json_value.h"

namespace korvis {

// The two import files that the phone app reads: JSON lines with sorted keys, each file
// replaced in one step through a ".tmp" file beside it.
namespace ImportWriter {

inline constexpr auto transactionsFileName = "transactions.txt";
inline constexpr auto failuresFileName = "failed_parsings.txt";

// The transaction line of a message, keys in field order (sorted only when encoded); none
// when the message has no transaction.
std::optional<JsonObject> line(const ScannedMessage &message);
// The line of a message that no rule parsed.
JsonObject failureLine(const ScannedMessage &message);

// Which messages an export takes.
using Admits = std::function<bool(const ScannedMessage &)>;

struct Written
{
    qsizetype transactions = 0; // lines of transactions.txt
    qsizetype failures = 0;     // lines of failed_parsings.txt
};

// Both files of an export of the messages that `scope` admits: the transactions of the matched
// ones and the unmatched ones as failures, each line encoded as it is written. Both temporary
// files are written in full and flushed before either is renamed, and the termination signals
// are held off between the two renames, so that the folder holds both earlier files or both
// new ones; a failure leaves the earlier two and no temporary file. Throws FileWriteError.
Written writeExport(const QList<ScannedMessage> &messages, const Admits &scope,
                    const QString &folder);

// Each file on its own; both return the number of lines written. Throw FileWriteError.
qsizetype writeTransactions(const QList<ScannedMessage> &messages, const QString &folder);
qsizetype writeFailures(const QList<ScannedMessage> &messages, const QString &folder);

// Writes the records as compact JSON lines with sorted keys: the folder is created when
// missing, the text goes to `path`.tmp, is flushed to disk and renamed over `path`, so a
// reader sees the old file or the whole new one, never a part. Throws FileWriteError.
void writeLines(const QList<JsonObject> &records, const QString &path);

} // namespace ImportWriter

} // namespace korvis
