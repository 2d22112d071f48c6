#pragma once

#include <optional>

#include <QString>

#include "messages/message_source.h"

class QSettings;

namespace korvis {

// The database file that the window opened last (a chat.db or sms.db the user copied),
// remembered across restarts like a phone backup, so that a window started without a source
// on its command line reads it again: it takes chat.db's place, and a remembered backup still
// goes before both.
namespace preference_keys {
inline constexpr auto databaseFile = "korvis.databaseFile";
} // namespace preference_keys

std::optional<QString> rememberedDatabaseFile(const QSettings &preferences);
void rememberDatabaseFile(QSettings &preferences, const QString &path);

// Where a window starts reading when its command line names no source: the database file
// remembered, else chat.db (a remembered phone backup is opened by the window, once asked).
MessageSource unnamedStartingSource(const QSettings &preferences);

} // namespace korvis
