#include "interface/kit/format.h"

#include <QLocale>

namespace korvis::ui::Format {

namespace {

const QLocale &english()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QString date(const QDateTime &value, const QString &pattern)
{
    return english().toString(value.toLocalTime(), pattern);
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
    return english().toString(value);
}

QString amount(double value)
{
    return english().toString(value, 'f', 2);
}

QString amountText(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return QStringLiteral("—");
    bool isNumber = false;
    const double value = text->toDouble(&isNumber);
    return isNumber ? amount(value) : *text;
}

} // namespace korvis::ui::Format
