#include "parsing/scanned_message.h"

#include <charconv>

#include <QLatin1StringView>

namespace korvis {

namespace {

// The digits of a row id, without QString::number's general number formatting.
struct Decimal
{
    explicit Decimal(qint64 value)
        : length(std::to_chars(digits, digits + sizeof digits, value).ptr - digits)
    {}

    QLatin1StringView view() const { return QLatin1StringView(digits, length); }

    char digits[24];
    qsizetype length;
};

} // namespace

QString ScannedMessage::id() const
{
    return QString(Decimal(rowId).view());
}

bool ScannedMessage::hasId(QStringView id) const
{
    return id == Decimal(rowId).view();
}

} // namespace korvis
