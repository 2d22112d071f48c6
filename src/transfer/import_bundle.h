#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "parsing/scanned_message.h"
#include "text/json_value.h"
#include "transfer/message_selection.h"

namespace korvis {

// The one document that carries bank messages to the phone app, served over HTTPS and saved
// to a file as the same bytes. Each message goes with its raw text, so that the phone parses
// it again with its own rules, and with this program's own verdict for comparison.
namespace ImportBundle {

// Whether the bundle carries `message`: a bank message (matched or unmatched) whose text is
// not blank.
bool isEligible(const ScannedMessage &message);

// The eligible messages, in input order.
QList<ScannedMessage> eligible(const QList<ScannedMessage> &messages);

// The bundle object, members in the order the phone expects. Applies `eligible` itself, so
// an unfiltered list may be passed.
JsonObject build(const QList<ScannedMessage> &messages, const QString &deviceName,
                 const QDateTime &createdAt = QDateTime::currentDateTimeUtc());

// The compact UTF-8 JSON text of `build`, written straight into one buffer. Reads the messages
// in place: a selection out of the loaded messages is encoded without copying any of them.
QByteArray encode(const MessageSelection &messages, const QString &deviceName,
                  const QDateTime &createdAt = QDateTime::currentDateTimeUtc());

// The same bytes in pieces of a few mebibytes, for writing to a file without ever holding the
// whole text: `take` is handed each piece in order, the last one shorter, and may consume it.
void encodeInPieces(const MessageSelection &messages, const QString &deviceName,
                    const QDateTime &createdAt, const std::function<void(QByteArray &)> &take);

// The name the phone shows for this machine: the computer name when there is one, else the
// host name without ".local" and with hyphens as spaces, else "Mac".
QString deviceName(const QString &hostName, const std::optional<QString> &computerName);

// The user-visible computer name from the system configuration tool, trimmed; none when the
// tool is missing (as everywhere but macOS) or exits with an error. Waits for the tool.
std::optional<QString> computerName(const QString &scutilPath = QStringLiteral("/usr/sbin/scutil"));

// `deviceName` of this machine's host name and computer name: what both programs put in the
// bundle, so that the phone shows the same name whichever of them sent it. Waits for the tool.
QString localDeviceName();

} // namespace ImportBundle

} // namespace korvis
