#pragma once

#include <QDateTime>
#include <QString>

namespace korvis::Timestamp {

// The date-time in local time as "YYYY-MM-DDTHH:MM:SS.mmm", without a zone designator; the
// year has at least four digits (0999, 2024, 12345) and a year before the common era, as Qt
// numbers it, gets a leading "-". An invalid date-time gives an empty string.
QString iso(const QDateTime &dateTime);

} // namespace korvis::Timestamp
