/*
 * Turns scanned messages into JSON objects and writes them, one to a line, into the two import
 * files. line() and failureLine() each map one message, writeTransactions() and writeFailures()
 * gather the results in message order, and both hand the list to writeLines(). The whole text is
 * built in memory before the destination is replaced, so a failure on the way leaves the earlier
 * file in place. Optional values that are absent get no key at all, not a null.
 */
#include "export/import_writer.h"

#include "export/durable_file.h"
#include "text/json_writer.h"
#include "text/number_text.h"
#include "text/timestamp.h"

#include <QDir>
#include <QFileInfo>

namespace korvis::ImportWriter {

namespace {

using namespace Qt::StringLiterals;

// Keys come as literals: u"..."_s strings point at static data, so no key is allocated.
void setText(JsonObject &record, const QString &key, const std::optional<QString> &value)
{
    // An empty text counts as absent, so a reader finds the key only where there is something in
    // it.
    if (value && !value->isEmpty())
        record.insert(key, *value);
}

// Unlike an empty text, an amount of zero is kept: an optional holding 0.0 has a value and gets
// its key.
void setAmount(JsonObject &record, const QString &key, const std::optional<double> &value)
{
    if (value)
        record.insert(key, numberText(*value));
}

QString pathIn(const QString &folder, const char *fileName)
{
    return folder + u'/' + QLatin1String(fileName);
}

} // namespace

std::optional<JsonObject> line(const ScannedMessage &message)
{
    if (!message.transaction)
        return std::nullopt;
    const Transaction &transaction = *message.transaction;
    JsonObject record;
    // Eleven is the number of keys inserted below when every optional field is present.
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
    // This is the transaction's own time. The time the message was received isn't used in its
    // place.
    if (transaction.timestamp)
        record.insert(u"timestamp"_s, Timestamp::iso(*transaction.timestamp));
    setAmount(record, u"serviceCharge"_s, transaction.serviceCharge);
    setAmount(record, u"vat"_s, transaction.vat);
    return record;
}

JsonObject failureLine(const ScannedMessage &message)
{
    return JsonObject{{u"address"_s, message.sender.text()},
                      {u"body"_s, message.body},
                      {u"message"_s, message.body},
                      {u"timestamp"_s, Timestamp::iso(message.receivedAt)}};
}

// Messages without a transaction are skipped, so the count can be below messages.size(): ten
// messages with seven transactions return 7.
qsizetype writeTransactions(const QList<ScannedMessage> &messages, const QString &folder)
{
    QList<JsonObject> records;
    records.reserve(messages.size());
    for (const ScannedMessage &message : messages) {
        if (auto record = line(message))
            records.append(*std::move(record));
    }
    writeLines(records, pathIn(folder, transactionsFileName));
    return records.size();
}

// Nothing is filtered here: the caller must pass just the messages that failed.
qsizetype writeFailures(const QList<ScannedMessage> &messages, const QString &folder)
{
    QList<JsonObject> records;
    records.reserve(messages.size());
    for (const ScannedMessage &message : messages)
        records.append(failureLine(message));
    writeLines(records, pathIn(folder, failuresFileName));
    return records.size();
}

void writeLines(const QList<JsonObject> &records, const QString &path)
{
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder))
        throw FileWriteError("Couldn't create the folder " + folder.toStdString());
    QByteArray text;
    text.reserve(records.size() * 256); // a typical line is well under this: one allocation
    for (const JsonObject &record : records) {
        JsonWriter::appendCompact(text, record, JsonKeyOrder::codeUnits);
        text.append('\n');
    }
    // The temporary file shares the target's folder, and so its file system, which a rename in one
    // step needs.
    replaceFileDurably(path, path + u".tmp"_s, text);
}

} // namespace korvis::ImportWriter
