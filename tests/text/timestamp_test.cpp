/*
 * Checks the text Timestamp::iso writes for UTC instants, which first have to be turned into local
 * time, and for date-times built from local fields. Each parameterised test pins the process's
 * zone through a guard before it builds a QDateTime, and the guard's destructor puts the earlier
 * zone back when the test body ends. The zone is state of the whole process, so these cases cannot
 * share it with tests running on other threads. The expected texts carry three digits of
 * milliseconds and no zone suffix.
 */
#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include "../support/qt_printing.h"
#include "text/timestamp.h"

namespace korvis {
namespace {

// Sets the process's local zone for one test and puts the previous one back afterwards, so a
// case does not depend on how the test binary was started.
class ZoneGuard
{
public:
    explicit ZoneGuard(const char *zone)
    {
        // The old value is copied into a string before setZone runs, because setenv and unsetenv
        // may invalidate the pointer getenv returned.
        if (const char *previous = std::getenv("TZ"))
            m_previous = previous;
        setZone(zone);
    }
    ~ZoneGuard()
    {
        // An absent TZ and an empty one mean different things to the C library, so a variable that
        // was not set is removed again instead of being set to "".
        if (m_previous)
            setZone(m_previous->c_str());
        else
            setZone(nullptr);
    }
    ZoneGuard(const ZoneGuard &) = delete;
    ZoneGuard &operator=(const ZoneGuard &) = delete;

private:
    static void setZone(const char *zone)
    {
        if (zone)
            setenv("TZ", zone, 1);
        else
            unsetenv("TZ");
        // Makes the C library read TZ again; without it, conversions could go on using the zone
        // loaded earlier.
        tzset();
    }

    std::optional<std::string> m_previous;
};

struct InstantCase
{
    const char *zone;
    const char *utc; // ISO text with a Z, the instant being written
    const char *expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// InstantCase.
void PrintTo(const InstantCase &instantCase, std::ostream *out)
{
    *out << instantCase.utc << " in " << instantCase.zone;
}

class TimestampInstantCases : public testing::TestWithParam<InstantCase>
{};

TEST_P(TimestampInstantCases, WritesTheLocalTimeOfTheInstant)
{
    const ZoneGuard zone(GetParam().zone);
    const QDateTime instant =
        QDateTime::fromString(QString::fromLatin1(GetParam().utc), Qt::ISODateWithMs);
    ASSERT_TRUE(instant.isValid());
    // Had the Z been read as local time, nothing would be converted and the comparison below would
    // prove nothing about zones.
    ASSERT_EQ(instant.timeSpec(), Qt::UTC);
    EXPECT_EQ(Timestamp::iso(instant), QString::fromLatin1(GetParam().expected));
}

// Berlin is one hour ahead of UTC in winter and two in summer: 21:59:59.999Z in July becomes
// 23:59:59.999.
INSTANTIATE_TEST_SUITE_P(
    Berlin, TimestampInstantCases,
    testing::Values(
        InstantCase{"Europe/Berlin", "2024-03-05T08:07:02.045Z", "2024-03-05T09:07:02.045"},
        // Local midnight is still the previous day in UTC.
        InstantCase{"Europe/Berlin", "2023-12-31T23:00:00.000Z", "2024-01-01T00:00:00.000"},
        InstantCase{"Europe/Berlin", "2024-07-15T21:59:59.999Z", "2024-07-15T23:59:59.999"},
        // Spring forward: 02:00 to 02:59 local never happens.
        InstantCase{"Europe/Berlin", "2024-03-31T00:59:59.999Z", "2024-03-31T01:59:59.999"},
        InstantCase{"Europe/Berlin", "2024-03-31T01:00:00.000Z", "2024-03-31T03:00:00.000"},
        // Fall back: two instants an hour apart share one local text.
        InstantCase{"Europe/Berlin", "2024-10-27T00:30:00.000Z", "2024-10-27T02:30:00.000"},
        InstantCase{"Europe/Berlin", "2024-10-27T01:30:00.000Z", "2024-10-27T02:30:00.000"},
        InstantCase{"Europe/Berlin", "1969-12-31T23:59:59.999Z", "1970-01-01T00:59:59.999"}));

// West of Greenwich the local date lags the UTC date, the opposite risk to Berlin's.
INSTANTIATE_TEST_SUITE_P(NewYork, TimestampInstantCases,
                         testing::Values(InstantCase{"America/New_York", "2024-07-16T03:59:59.999Z",
                                                     "2024-07-15T23:59:59.999"},
                                         InstantCase{"America/New_York", "2024-01-02T05:00:00.000Z",
                                                     "2024-01-02T00:00:00.000"},
                                         InstantCase{"America/New_York", "2024-03-10T07:00:00.000Z",
                                                     "2024-03-10T03:00:00.000"}));

struct LocalCase
{
    QDate date;
    QTime time;
    const char *expected;
};

void PrintTo(const LocalCase &localCase, std::ostream *out)
{
    *out << localCase.expected;
}

class TimestampLocalCases : public testing::TestWithParam<LocalCase>
{};

TEST_P(TimestampLocalCases, PadsEveryField)
{
    // Must come before the date-time below, which is built as local time and so depends on the
    // zone in force.
    const ZoneGuard zone("Europe/Berlin");
    const QDateTime local(GetParam().date, GetParam().time);
    ASSERT_TRUE(local.isValid());
    EXPECT_EQ(Timestamp::iso(local), QString::fromLatin1(GetParam().expected));
}

// Years are padded to at least four digits, so 5 gives "0005", while 12345 keeps its five.
INSTANTIATE_TEST_SUITE_P(
    Fields, TimestampLocalCases,
    testing::Values(
        LocalCase{QDate(2024, 3, 5), QTime(9, 7, 2, 45), "2024-03-05T09:07:02.045"},
        LocalCase{QDate(2024, 12, 31), QTime(23, 59, 59, 999), "2024-12-31T23:59:59.999"},
        LocalCase{QDate(999, 12, 31), QTime(23, 59, 59, 999), "0999-12-31T23:59:59.999"},
        LocalCase{QDate(5, 1, 2), QTime(3, 4, 5, 6), "0005-01-02T03:04:05.006"},
        LocalCase{QDate(12345, 6, 7), QTime(8, 9, 10, 11), "12345-06-07T08:09:10.011"}));

TEST(TimestampTest, InvalidDateTimeGivesEmptyText)
{
    EXPECT_TRUE(Timestamp::iso(QDateTime()).isEmpty());
}

} // namespace
} // namespace korvis
