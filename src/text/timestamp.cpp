#include "text/timestamp.h"

#include <algorithm>

#include <QDate>
#include <QTime>

namespace korvis::Timestamp {

namespace {

char16_t *writeDigits(char16_t *cursor, int value, int width)
{
    for (int position = width - 1; position >= 0; --position) {
        cursor[position] = char16_t(u'0' + value % 10);
        value /= 10;
    }
    return cursor + width;
}

int digitCount(int value)
{
    int count = 1;
    while (value >= 10) {
        value /= 10;
        ++count;
    }
    return count;
}

} // namespace

// Runs once per exported line, so the text is assembled by hand into one allocation instead
// of through QString::arg or QDateTime::toString's format parser.
QString iso(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    const QDateTime local = dateTime.toLocalTime();
    int year = 0;
    int month = 0;
    int day = 0;
    local.date().getDate(&year, &month, &day);
    const QTime time = local.time();

    char16_t buffer[32];
    char16_t *cursor = buffer;
    if (year < 0) {
        *cursor++ = u'-';
        year = -year;
    }
    cursor = writeDigits(cursor, year, std::max(4, digitCount(year)));
    *cursor++ = u'-';
    cursor = writeDigits(cursor, month, 2);
    *cursor++ = u'-';
    cursor = writeDigits(cursor, day, 2);
    *cursor++ = u'T';
    cursor = writeDigits(cursor, time.hour(), 2);
    *cursor++ = u':';
    cursor = writeDigits(cursor, time.minute(), 2);
    *cursor++ = u':';
    cursor = writeDigits(cursor, time.second(), 2);
    *cursor++ = u'.';
    cursor = writeDigits(cursor, time.msec(), 3);
    return QStringView(buffer, cursor - buffer).toString();
}

} // namespace korvis::Timestamp
