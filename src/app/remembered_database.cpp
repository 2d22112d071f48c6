/*
 * Keeps one database path in the preferences and derives the starting source from it.
 */
#include "app/remembered_database.h"

#include <QSettings>

#include "app/default_places.h"

namespace korvis {

std::optional<QString> rememberedDatabaseFile(const QSettings &preferences)
{
    const QString path = preferences.value(QLatin1String(preference_keys::databaseFile)).toString();
    // A missing key reads as an empty string, so it and a stored empty path both count as nothing
    // remembered.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void rememberDatabaseFile(QSettings &preferences, const QString &path)
{
    preferences.setValue(QLatin1String(preference_keys::databaseFile), path);
    // Writes the change out now instead of at some later point.
    preferences.sync();
}

MessageSource unnamedStartingSource(const QSettings &preferences)
{
    return MessageSource::databaseFile(
        rememberedDatabaseFile(preferences).value_or(defaultDatabasePath()));
}

} // namespace korvis
