/*
 * Turns scanned messages into JSON lines and stores them through DurableFile. Each writer makes
 * the folder first, because the temporary file is created there as soon as a DurableFile is
 * constructed, then appends one record at a time and puts the file in place. Records are built by
 * line and failureLine, and their keys are sorted only in appendLine. writeExport takes the steps
 * of replace one by one, since its two files have to change together.
 */
#include "export/import_writer.h"

#include <QDir>
#include <QFileInfo>

#include "export/durable_file.h"
#include "system/termination_cleanup.h"
#include "text/json_writer.h"
#include "text/number_text.h"
#include "text/timestamp.h"

namespace korvis::ImportWriter {

namespace {

using namespace Qt::StringLiterals;

// Keys come as literals: u"..."_s strings point at static data, so no key is allocated.
void setText(JsonObject &record, const QString &key, const std::optional<QString> &value)
{
    // An empty text is left out just like a missing one, so no key set here holds an empty string.
    if (value && !value->isEmpty())
        record.insert(key, *value);
}

// Only a missing amount is left out: a charge of 0 still gets its key, unlike an empty text in
// setText.
void setAmount(JsonObject &record, const QString &key, const std::optional<double> &value)
{
    if (value)
        record.insert(key, numberText(*value));
}

QString pathIn(const QString &folder, const char *fileName)
{
    return folder + u'/' + QLatin1String(fileName);
}

void makeFolder(const QString &folder)
{
    // mkpath also succeeds when the folder is already there. It gives no reason for a failure, so
    // the error's systemReason stays empty.
    if (!QDir().mkpath(folder))
        throw FileWriteError("Couldn't create the folder " + folder.toStdString());
}

DurableFile fileIn(const QString &folder, const char *fileName)
{
    const QString path = pathIn(folder, fileName);
    // This has to stay a bare constructor call: DurableFile can be neither copied nor moved, so
    // returning a named variable would not compile.
    return DurableFile(path, path + u".tmp"_s);
}

void appendLine(QByteArray &text, const JsonObject &record)
{
    JsonWriter::appendCompact(text, record, JsonKeyOrder::codeUnits);
    text.append('\n');
}

// Each line is encoded as it is written, so that no file's text is ever held whole.
// `lineOf` gives the line of a message that `admits` takes, or none.
template<typename LineOf>
qsizetype appendLines(DurableFile &file, const QList<ScannedMessage> &messages,
                      const Admits &admits, LineOf lineOf)
{
    qsizetype written = 0;
    for (const ScannedMessage &message : messages) {
        // An empty `admits` takes every message; that is what the nullptr from writeTransactions
        // and writeFailures becomes.
        if (admits && !admits(message))
            continue;
        // The count is of lines written, so an admitted message without a transaction adds nothing
        // to it.
        if (const std::optional<JsonObject> record = lineOf(message)) {
            file.appendWith([&record](QByteArray &text) { appendLine(text, *record); });
            ++written;
        }
    }
    return written;
}

qsizetype appendTransactions(DurableFile &file, const QList<ScannedMessage> &messages,
                             const Admits &admits)
{
    return appendLines(file, messages, admits, line);
}

qsizetype appendFailures(DurableFile &file, const QList<ScannedMessage> &messages,
                         const Admits &admits)
{
    // The optional only fits the shape that appendLines expects; every admitted message gets a
    // failure line.
    return appendLines(file, messages, admits, [](const ScannedMessage &message) {
        return std::optional<JsonObject>(failureLine(message));
    });
}

} // namespace

std::optional<JsonObject> line(const ScannedMessage &message)
{
    if (!message.transaction)
        return std::nullopt;
    const Transaction &transaction = *message.transaction;
    JsonObject record;
    // Eleven keys at most: type and bankId are always there, the other nine only when the
    // transaction has them.
    record.reserve(11);
    setAmount(record, u"amount"_s, transaction.amount);
    record.insert(u"type"_s, transaction.type.text());
    // A transaction is only ever made for a message of a known bank.
    record.insert(u"bankId"_s, message.bankId.value_or(0));
    setText(record, u"reference"_s, transaction.reference);
    setText(record, u"account"_s, transaction.account);
    setText(record, u"receiver"_s, transaction.receiver);
    setText(record, u"creditor"_s, transaction.creditor);
    setText(record, u"balance"_s, transaction.balance);
    if (transaction.timestamp)
        record.insert(u"timestamp"_s, Timestamp::iso(*transaction.timestamp));
    setAmount(record, u"serviceCharge"_s, transaction.serviceCharge);
    setAmount(record, u"vat"_s, transaction.vat);
    return record;
}

JsonObject failureLine(const ScannedMessage &message)
{
    // The same text goes under two keys. The time is that of receipt, where a transaction line
    // carries the transaction's own.
    return JsonObject{{u"address"_s, message.sender.text()},
                      {u"body"_s, message.body},
                      {u"message"_s, message.body},
                      {u"timestamp"_s, Timestamp::iso(message.receivedAt)}};
}

// Takes every message that has a transaction without looking at its status, unlike writeExport.
qsizetype writeTransactions(const QList<ScannedMessage> &messages, const QString &folder)
{
    makeFolder(folder);
    DurableFile file = fileIn(folder, transactionsFileName);
    const qsizetype written = appendTransactions(file, messages, nullptr);
    file.replace();
    return written;
}

// Writes a line for every message given, whatever its status, so the caller passes only the failed
// ones.
qsizetype writeFailures(const QList<ScannedMessage> &messages, const QString &folder)
{
    makeFolder(folder);
    DurableFile file = fileIn(folder, failuresFileName);
    const qsizetype written = appendFailures(file, messages, nullptr);
    file.replace();
    return written;
}

Written writeExport(const QList<ScannedMessage> &messages, const Admits &scope,
                    const QString &folder)
{
    makeFolder(folder);
    Written written;
    DurableFile transactions = fileIn(folder, transactionsFileName);
    // `scope` must hold a function: an empty one is not taken as "all" here but throws
    // std::bad_function_call when called.
    written.transactions = appendTransactions(transactions, messages, [&](const auto &message) {
        return message.status == MatchStatus::matched && scope(message);
    });
    // Finished but not yet renamed: if anything throws while the second file is written, the
    // destructor removes this temporary file and the earlier one stays.
    transactions.finish();
    DurableFile failures = fileIn(folder, failuresFileName);
    written.failures = appendFailures(failures, messages, [&](const auto &message) {
        return message.status == MatchStatus::unmatched && scope(message);
    });
    failures.finish();

    // A folder in a file's place would fail its rename: found now, it stops both.
    transactions.checkReplaceable();
    failures.checkReplaceable();
    {
        const TerminationCleanup::HoldOff bothOrNeither;
        transactions.putInPlace();
        failures.putInPlace();
    }
    // Both files lie in the same folder, so syncing it once makes both renames durable.
    transactions.syncFolder();
    return written;
}

void writeLines(const QList<JsonObject> &records, const QString &path)
{
    // For a bare file name the path is ".", so the file lands in the current folder.
    makeFolder(QFileInfo(path).path());
    DurableFile file(path, path + u".tmp"_s);
    for (const JsonObject &record : records)
        file.appendWith([&record](QByteArray &text) { appendLine(text, record); });
    file.replace();
}

} // namespace korvis::ImportWriter
