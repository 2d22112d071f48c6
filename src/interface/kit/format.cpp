/*
 * Turns dates, counts and amounts into display text through one shared locale object. The date
 * functions differ only in their pattern; a common helper converts to local time before it
 * formats, and amountText passes numeric text on to amount.
 */
#include "interface/kit/format.h"

#include <QLocale>

namespace korvis::ui::Format {

const QLocale &locale()
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english;
}

namespace {

QString date(const QDateTime &value, const QString &pattern)
{
    return locale().toString(value.toLocalTime(), pattern);
}

} // namespace

QString dateOnly(const QDateTime &value)
{
    return date(value, QStringLiteral("dd MMM yyyy"));
}

QString dateTime(const QDateTime &value)
{
    return date(value, QStringLiteral("dd MMM yy  HH:mm"));
}

QString timeOnly(const QDateTime &value)
{
    return date(value, QStringLiteral("HH:mm"));
}

QString clockTime(const QDateTime &value)
{
    return date(value, QStringLiteral("HH:mm:ss"));
}

QString count(qint64 value)
{
    return locale().toString(value);
}

QString amount(double value)
{
    return locale().toString(value, 'f', 2);
}

QString amountText(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return QStringLiteral("—");
    bool isNumber = false;
    // QString reads numbers by C rules whatever the locale: "1234.5" becomes 1,234.50, while
    // "1,234.50" does not parse and comes back unchanged.
    const double value = text->toDouble(&isNumber);
    return isNumber ? amount(value) : *text;
}

} // namespace korvis::ui::Format
