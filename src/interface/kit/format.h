#pragma once

#include <optional>

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace korvis::ui {

// The fixed display formats, all in the en_US conventions whatever the system locale. Dates
// show in the local time zone.
namespace Format {

// English (United States), the one locale of the display: month and day names, the first day
// of the week.
const QLocale &locale();

QString dateOnly(const QDateTime &value);  // 07 Mar 2025
QString dateTime(const QDateTime &value);  // 07 Mar 25  14:05 (two spaces)
QString timeOnly(const QDateTime &value);  // 14:05
QString clockTime(const QDateTime &value); // 14:05:09
QString count(qint64 value);               // 12,345
QString amount(double value);              // 1,234.50
// "—" for nothing or empty text; an amount for text that reads as a number; else the text.
QString amountText(const std::optional<QString> &text);

} // namespace Format

} // namespace korvis::ui
