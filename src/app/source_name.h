#pragma once

#include <QString>

#include "messages/message_source.h"

namespace korvis {

// How the window and the log name what a load reads, so that the Read button's label and the
// log's "Scanning …" line always say the same: the sample, chat.db where the user's Mac keeps
// it, any other database file by its file name, a phone backup by its device.
QString sourceName(const MessageSource &source);
// The name of a phone backup's source once it is opened, given its device's name (or its id,
// when the backup names no device).
QString backupSourceName(const QString &device);
// chat.db where the user's Mac keeps it, which no other computer has.
bool isUsualChatDb(const MessageSource &source);
// The sample database (--demo) that this process wrote, or will write, at its path.
bool isSampleSource(const MessageSource &source);
// The sample database as a source, its folder made on the first call; the file is written by
// DemoDatabase::temporaryCopy(). Throws DemoDatabaseError.
MessageSource sampleSource();

// "Read chat.db", "Read sample data", …
QString readLabel(const QString &sourceName);
// The load's first line of the log.
QString scanningLine(const QString &sourceName);

} // namespace korvis
