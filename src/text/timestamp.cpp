#include "text/timestamp.h"

#include <algorithm>
#include <ctime>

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

struct LocalFields
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// The C library's local time of the instant, which is what QDateTime reads too; but QDateTime
// first has the zone rules looked up again (with TZ unset, a stat of /etc/localtime), for
// every conversion. Here that happens once, and again only when something calls tzset, as Qt
// does for its own conversions. False for years before 1, which Qt numbers without a year 0.
bool cLibraryLocalFields(qint64 msecsSinceEpoch, LocalFields &fields)
{
    // Rounded down, so that an instant before 1970 keeps a millisecond from 0 to 999.
    const bool beforeWholeSecond = msecsSinceEpoch % 1000 < 0;
    const std::time_t seconds = std::time_t(msecsSinceEpoch / 1000 - (beforeWholeSecond ? 1 : 0));
    const int millisecond = int(msecsSinceEpoch % 1000) + (beforeWholeSecond ? 1000 : 0);
    std::tm local{};
    if (!localtime_r(&seconds, &local) || local.tm_year + 1900 < 1)
        return false;
    fields = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
              local.tm_min,         local.tm_sec,     millisecond};
    return true;
}

LocalFields qtLocalFields(const QDateTime &dateTime)
{
    const QDateTime local = dateTime.toLocalTime();
    LocalFields fields;
    local.date().getDate(&fields.year, &fields.month, &fields.day);
    const QTime time = local.time();
    fields.hour = time.hour();
    fields.minute = time.minute();
    fields.second = time.second();
    fields.millisecond = time.msec();
    return fields;
}

} // namespace

// Runs once per exported line and per made-up reference, so the text is assembled by hand into
// one allocation instead of through QString::arg or QDateTime::toString's format parser.
QString iso(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    LocalFields local;
    if (!cLibraryLocalFields(dateTime.toMSecsSinceEpoch(), local))
        local = qtLocalFields(dateTime);
    int year = local.year;

    char16_t buffer[32];
    char16_t *cursor = buffer;
    if (year < 0) {
        *cursor++ = u'-';
        year = -year;
    }
    cursor = writeDigits(cursor, year, std::max(4, digitCount(year)));
    *cursor++ = u'-';
    cursor = writeDigits(cursor, local.month, 2);
    *cursor++ = u'-';
    cursor = writeDigits(cursor, local.day, 2);
    *cursor++ = u'T';
    cursor = writeDigits(cursor, local.hour, 2);
    *cursor++ = u':';
    cursor = writeDigits(cursor, local.minute, 2);
    *cursor++ = u':';
    cursor = writeDigits(cursor, local.second, 2);
    *cursor++ = u'.';
    cursor = writeDigits(cursor, local.millisecond, 3);
    return QStringView(buffer, cursor - buffer).toString();
}

} // namespace korvis::Timestamp
