#include "transfer/import_bundle.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include <QProcess>
#include <QStringList>
#include <QStringView>
#include <QSysInfo>

#include "text/json_writer.h"
#include "text/number_text.h"
#include "text/standard_trim.h"

namespace korvis::ImportBundle {

namespace {

using namespace Qt::StringLiterals;

// The phone reads microseconds after the milliseconds when they are not zero. QDateTime keeps
// milliseconds only, so those three extra digits never arise and the text always ends in
// exactly three fractional digits.
QString createdAtText(const QDateTime &createdAt)
{
    return createdAt.toUTC().toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz'Z'");
}

JsonObject macReading(const ScannedMessage &message)
{
    JsonObject reading;
    reading.reserve(5);
    reading.insert(u"status"_s, matchStatusText(message.status));
    if (message.bankId)
        reading.insert(u"bankId"_s, *message.bankId);
    if (const auto &transaction = message.transaction) {
        reading.insert(u"type"_s, transaction->type.text());
        // A double, so the writer gives it number text: 1500 becomes 1500.0.
        reading.insert(u"amount"_s, transaction->amount);
        if (transaction->reference)
            reading.insert(u"reference"_s, *transaction->reference);
    }
    return reading;
}

JsonObject messageObject(const ScannedMessage &message)
{
    // epochMs is exact: QDateTime has no finer unit than the millisecond, so there is nothing
    // left to floor, and times before the epoch come out negative as they should.
    return JsonObject{{u"id"_s, message.id()},
                      {u"sender"_s, message.sender.text()},
                      {u"body"_s, message.body},
                      {u"receivedAt"_s, message.epochMs()},
                      {u"mac"_s, macReading(message)}};
}

void appendKey(QByteArray &text, std::string_view keyWithPunctuation)
{
    text.append(keyWithPunctuation.data(), qsizetype(keyWithPunctuation.size()));
}

void appendInteger(QByteArray &text, qint64 value)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr - digits);
}

// The same object as `messageObject`, written straight into the buffer: a bundle of a hundred
// thousand messages then needs no object per message, only the one growing text. The tests
// hold the two forms to the same bytes.
void appendMessageObject(QByteArray &text, const ScannedMessage &message)
{
    appendKey(text, R"({"id":)");
    JsonWriter::appendString(text, message.id());
    appendKey(text, R"(,"sender":)");
    JsonWriter::appendString(text, message.sender.text());
    appendKey(text, R"(,"body":)");
    JsonWriter::appendString(text, message.body);
    appendKey(text, R"(,"receivedAt":)");
    appendInteger(text, message.epochMs());
    appendKey(text, R"(,"mac":{"status":)");
    JsonWriter::appendString(text, matchStatusText(message.status));
    if (message.bankId) {
        appendKey(text, R"(,"bankId":)");
        appendInteger(text, *message.bankId);
    }
    if (const auto &transaction = message.transaction) {
        appendKey(text, R"(,"type":)");
        JsonWriter::appendString(text, transaction->type.text());
        appendKey(text, R"(,"amount":)");
        if (std::isfinite(transaction->amount))
            appendNumberText(text, transaction->amount);
        else
            appendKey(text, "null"); // as the JSON writer has it
        if (transaction->reference) {
            appendKey(text, R"(,"reference":)");
            JsonWriter::appendString(text, *transaction->reference);
        }
    }
    appendKey(text, "}}");
}

// Everything but the messages; "messages" is the last member, so `encode` can write this
// with an empty list and append the messages before the closing brackets.
JsonObject bundleObject(JsonArray messages, const QString &deviceName, const QDateTime &createdAt)
{
    return JsonObject{
        {u"format"_s, u"korvis.sms-history"_s},
        {u"version"_s, 1},
        {u"createdAt"_s, createdAtText(createdAt)},
        {u"source"_s, JsonObject{{u"app"_s, u"Korvis Export"_s}, {u"device"_s, deviceName}}},
        {u"messages"_s, std::move(messages)}};
}

// The text before the first message: everything but the messages, with the list open.
QByteArray openingText(const QString &deviceName, const QDateTime &createdAt)
{
    QByteArray text =
        JsonWriter::compact(bundleObject({}, deviceName, createdAt), JsonKeyOrder::inserted);
    Q_ASSERT(text.endsWith("[]}"));
    text.chop(2);
    return text;
}

// The eligible messages and the closing brackets; `afterEach` may hand on what `text` holds.
template<typename AfterEach>
void appendMessagesAndEnd(QByteArray &text, const MessageSelection &messages, AfterEach afterEach)
{
    bool first = true;
    messages.forEach([&](const ScannedMessage &message) {
        if (!isEligible(message))
            return;
        if (!first)
            text.append(',');
        first = false;
        appendMessageObject(text, message);
        afterEach(text);
    });
    text.append("]}", 2);
}

bool isAddressCharacter(QChar character)
{
    const char16_t unit = character.unicode();
    return (unit >= u'0' && unit <= u'9') || unit == u'.' || unit == u':';
}

} // namespace

bool isEligible(const ScannedMessage &message)
{
    return message.status != MatchStatus::unknownBank
           && !standardTrim(QStringView(message.body)).isEmpty();
}

QList<ScannedMessage> eligible(const QList<ScannedMessage> &messages)
{
    QList<ScannedMessage> kept;
    kept.reserve(messages.size());
    for (const ScannedMessage &message : messages) {
        if (isEligible(message))
            kept.append(message);
    }
    return kept;
}

JsonObject build(const QList<ScannedMessage> &messages, const QString &deviceName,
                 const QDateTime &createdAt)
{
    JsonArray objects;
    objects.reserve(messages.size());
    for (const ScannedMessage &message : messages) {
        if (isEligible(message))
            objects.append(messageObject(message));
    }
    return bundleObject(std::move(objects), deviceName, createdAt);
}

QByteArray encode(const MessageSelection &messages, const QString &deviceName,
                  const QDateTime &createdAt)
{
    QByteArray text = openingText(deviceName, createdAt);
    // Room for three UTF-8 bytes per code unit and the id's up to 20 digits, so that the buffer
    // is rarely if ever copied while it grows; what is reserved and never written costs no
    // memory pages.
    qsizetype expectedSize = text.size() + 2;
    messages.forEach([&expectedSize](const ScannedMessage &message) {
        expectedSize += 200 + 20 + 3 * (message.sender.text().size() + message.body.size());
    });
    text.reserve(expectedSize);
    appendMessagesAndEnd(text, messages, [](QByteArray &) {});
    return text;
}

void encodeInPieces(const MessageSelection &messages, const QString &deviceName,
                    const QDateTime &createdAt, const std::function<void(QByteArray &)> &take)
{
    constexpr qsizetype pieceSize = 4 * 1024 * 1024;
    QByteArray text = openingText(deviceName, createdAt);
    text.reserve(pieceSize + 64 * 1024);
    appendMessagesAndEnd(text, messages, [&take](QByteArray &soFar) {
        if (soFar.size() >= pieceSize) {
            take(soFar);
            soFar.resize(0); // keeps the capacity for the next piece
        }
    });
    take(text);
}

QString deviceName(const QString &hostName, const std::optional<QString> &computerName)
{
    if (computerName) {
        const QString trimmed = standardTrim(*computerName);
        if (!trimmed.isEmpty())
            return trimmed;
    }
    QStringView name(hostName);
    if (name.endsWith(u".local", Qt::CaseSensitive))
        name.chop(6);
    // A name made only of digits, dots and colons is a bare address, not a name to show.
    if (!name.isEmpty() && !std::all_of(name.begin(), name.end(), isAddressCharacter))
        return name.toString().replace(u'-', u' ');
    return u"Mac"_s;
}

std::optional<QString> computerName(const QString &scutilPath)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(scutilPath, {u"--get"_s, u"ComputerName"_s});
    if (!process.waitForStarted(-1))
        return std::nullopt;
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return standardTrim(QString::fromLocal8Bit(process.readAllStandardOutput()));
}

QString localDeviceName()
{
    return deviceName(QSysInfo::machineHostName(), computerName());
}

} // namespace korvis::ImportBundle
