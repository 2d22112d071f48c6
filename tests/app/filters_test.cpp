/*
 * Checks which messages an export filter, a search query and a lens let through, and where a local
 * calendar day begins and ends in milliseconds. Small helpers build messages that differ only in
 * the point under test; most tests then walk a table of inputs and expected answers. Expected
 * instants are computed in UTC while the filter's dates are local, so a test with fixed instants
 * for local days has to set the process's time zone before it creates a local date. That zone is
 * an environment variable shared by the whole process, and it is put back when the scope that set
 * it ends. For lower-casing, Qt's own result serves as the reference.
 */
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QTime>
#include <QTimeZone>

#include "../support/qt_printing.h"
#include "app/filters.h"
#include "app/message_search.h"
#include "text/standard_trim.h"

using namespace korvis;
using namespace Qt::StringLiterals;

namespace {

constexpr qint64 hourMs = 3600 * 1000;

// Expected instants are written in UTC so that they do not go through the local-time code
// under test.
qint64 utcMs(QDate date, QTime time = QTime(0, 0))
{
    return QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch();
}

// With no zone given, QDateTime reads the date and time in the process's local zone, so the result
// depends on the LocalZone alive at the call. The default of noon keeps clear of the night-time
// clock changes these tests are about.
QDateTime local(QDate date, QTime time = QTime(12, 0))
{
    return QDateTime(date, time);
}

// The default sender matters to callers: a message is from "CBE" unless told otherwise, so a
// filter that excludes that sender rejects it whatever its time.
ScannedMessage receivedAt(qint64 epochMs, const QString &sender = u"CBE"_s)
{
    ScannedMessage message;
    message.rowId = 1;
    message.sender = sender;
    message.body = u"Your account has been debited"_s;
    message.receivedAt = QDateTime::fromMSecsSinceEpoch(epochMs);
    return message;
}

// Leaves the status, transaction and time at their defaults, so only the body and sender are set
// for a search to look at. The default sender "CBE" is searched too: a test that must not find the
// letters c, b or e by accident has to pass an empty sender.
ScannedMessage withBody(const QString &body, const QString &sender = u"CBE"_s)
{
    ScannedMessage message;
    message.sender = sender;
    message.body = body;
    return message;
}

// A parsed message whose own texts hold no digit, so that a number term can match it only
// by amount.
ScannedMessage withAmount(double amount)
{
    ScannedMessage message = withBody(u"Payment received"_s, u"BANK"_s);
    message.status = MatchStatus::matched;
    message.bankId = 1;
    Transaction transaction;
    transaction.amount = amount;
    message.transaction = transaction;
    return message;
}

// Sets the process's local zone for one test and puts the previous one back.
class LocalZone
{
public:
    // The old value is saved in the initialisers, before the body overwrites TZ. Setting the
    // variable is not enough by itself: tzset() makes the C library read it again.
    explicit LocalZone(const char *zone)
        : m_hadZone(qEnvironmentVariableIsSet("TZ"))
        , m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }

    // Runs on every way out of the scope, including a failed ASSERT or a continue, so a zone does
    // not leak into the next test. Nested instances would unwind correctly because the last one
    // made is the first destroyed.
    ~LocalZone()
    {
        // An unset TZ means the system's zone, which an empty TZ need not mean, so a variable that
        // was not there is removed and not set to an empty string.
        if (m_hadZone)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }

    // A copy would restore the saved value a second time, possibly while another zone is meant to
    // be in force.
    LocalZone(const LocalZone &) = delete;
    LocalZone &operator=(const LocalZone &) = delete;

private:
    // Needed beside m_previous because qgetenv() returns an empty array both for a variable that
    // is unset and for one that is set but empty.
    bool m_hadZone;
    QByteArray m_previous;
};

// Tests of local days pin Europe/Berlin themselves, so that they hold however the binary is
// started: there 2024-03-31 has 23 hours and 2024-10-27 has 25.
constexpr char berlin[] = "Europe/Berlin";

} // namespace

// Berlin is one hour ahead of UTC in winter and two in summer, so a winter day starts at 23:00 UTC
// the day before and a summer day at 22:00. On 31 March the day starts under the first offset and
// ends under the second: 30 March 23:00 to 31 March 22:00 UTC, which is 23 hours. Adding a fixed
// 24 hours to the start would fail here.
TEST(DayBounds, CoverEachLocalCalendarDayExactly)
{
    // Must come before the table: the dates in it are made by local(), which uses the zone in
    // force at that moment.
    const LocalZone zone(berlin);
    struct Case
    {
        const char *name;
        QDateTime date;
        qint64 start;
        qint64 endExclusive;
        int hours;
    };
    // The three entries for 5 March take a moment in the morning, the first millisecond and the
    // last one; they expect the same bounds, since only the day counts and not the time in it.
    const Case cases[] = {
        {"ordinary day", local(QDate(2024, 3, 5), QTime(9, 7, 2, 45)),
         utcMs(QDate(2024, 3, 4), QTime(23, 0)), utcMs(QDate(2024, 3, 5), QTime(23, 0)), 24},
        {"first millisecond", local(QDate(2024, 3, 5), QTime(0, 0)),
         utcMs(QDate(2024, 3, 4), QTime(23, 0)), utcMs(QDate(2024, 3, 5), QTime(23, 0)), 24},
        {"last millisecond", local(QDate(2024, 3, 5), QTime(23, 59, 59, 999)),
         utcMs(QDate(2024, 3, 4), QTime(23, 0)), utcMs(QDate(2024, 3, 5), QTime(23, 0)), 24},
        {"clocks go forward", local(QDate(2024, 3, 31), QTime(15, 0)),
         utcMs(QDate(2024, 3, 30), QTime(23, 0)), utcMs(QDate(2024, 3, 31), QTime(22, 0)), 23},
        {"clocks go back", local(QDate(2024, 10, 27), QTime(1, 30)),
         utcMs(QDate(2024, 10, 26), QTime(22, 0)), utcMs(QDate(2024, 10, 27), QTime(23, 0)), 25},
        {"leap day", local(QDate(2024, 2, 29)), utcMs(QDate(2024, 2, 28), QTime(23, 0)),
         utcMs(QDate(2024, 2, 29), QTime(23, 0)), 24},
        {"year end", local(QDate(2024, 12, 31), QTime(23, 59, 59, 999)),
         utcMs(QDate(2024, 12, 30), QTime(23, 0)), utcMs(QDate(2024, 12, 31), QTime(23, 0)), 24},
        // 23:30 UTC is already the next day in Berlin.
        {"value in UTC", QDateTime(QDate(2024, 3, 5), QTime(23, 30), QTimeZone::utc()),
         utcMs(QDate(2024, 3, 5), QTime(23, 0)), utcMs(QDate(2024, 3, 6), QTime(23, 0)), 24},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(DayBounds::start(test.date), test.start);
        EXPECT_EQ(DayBounds::endExclusive(test.date), test.endExclusive);
        // Checks the table against itself: a mistyped expected instant shows up here as a wrong
        // length of day.
        EXPECT_EQ(test.endExclusive - test.start, test.hours * hourMs);
    }
}

// Where midnight is skipped, the day starts at the instant the clocks jump. Santiago is at UTC-4
// until then, so the missing 00:00 on 8 September is 04:00 UTC, and that same instant reads 01:00
// at the new UTC-3. Havana jumps from UTC-5, which gives 05:00 UTC.
TEST(DayBounds, DayWhoseMidnightIsSkippedStartsAtItsFirstInstant)
{
    struct Case
    {
        const char *zone;
        QDate day; // local midnight does not exist: the clocks jump from 00:00 to 01:00
        qint64 firstInstant;
        int utcOffsetInJanuary; // proves that the zone is in force
    };
    // Holds plain dates and UTC instants only. The local times are made inside the loop, once the
    // entry's own zone is set.
    const Case cases[] = {
        {"America/Santiago", QDate(2024, 9, 8), utcMs(QDate(2024, 9, 8), QTime(4, 0)), -3},
        {"America/Havana", QDate(2024, 3, 10), utcMs(QDate(2024, 3, 10), QTime(5, 0)), -5},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.zone);
        const LocalZone zone(test.zone);
        // Without this check a machine that lacks the zone's data would run in some other zone,
        // and the failures below would wrongly point at the day arithmetic. The January offset
        // shows that the zone was found, and the invalid midnight shows that its rules include the
        // jump.
        if (local(QDate(2024, 1, 15)).offsetFromUtc() != test.utcOffsetInJanuary * 3600
            || QDateTime(test.day, QTime(0, 0)).isValid()) {
            // A recorded failure and a continue, where an ASSERT would end the test, so that the
            // other zone is still tried.
            ADD_FAILURE() << "the zone is not in force, or its midnight is not skipped";
            continue;
        }

        EXPECT_EQ(DayBounds::start(local(test.day)), test.firstInstant);
        // The day before ends where the short day begins: no gap, no overlap.
        EXPECT_EQ(DayBounds::endExclusive(local(test.day.addDays(-1))), test.firstInstant);
        // 01:00 to midnight: 23 hours.
        EXPECT_EQ(DayBounds::endExclusive(local(test.day)) - test.firstInstant, 23 * hourMs);
    }
}

// The sample times include one before 1970, the epoch itself and a year far ahead: a default
// filter must not hide a lower or upper limit. The last check adds a message with no sender.
TEST(ExportFilter, NeutralFilterAdmitsEverything)
{
    const ExportFilter filter;
    EXPECT_FALSE(filter.isActive());
    EXPECT_EQ(filter.fromMs(), std::nullopt);
    EXPECT_EQ(filter.toMs(), std::nullopt);
    for (const qint64 ms : {qint64(-1), qint64(0), utcMs(QDate(1999, 12, 31), QTime(23, 59)),
                            QDateTime::currentMSecsSinceEpoch(), utcMs(QDate(2200, 1, 1))}) {
        EXPECT_TRUE(filter.includes(receivedAt(ms))) << ms;
    }
    EXPECT_TRUE(filter.includes(receivedAt(0, QString())));
}

// Each rule makes the filter active without the others. An enabled bound counts even when no date
// was chosen for it, as the first two filters show.
TEST(ExportFilter, IsActiveWhileAnyRuleApplies)
{
    EXPECT_TRUE((ExportFilter{.fromEnabled = true}.isActive()));
    EXPECT_TRUE((ExportFilter{.toEnabled = true}.isActive()));
    EXPECT_TRUE((ExportFilter{.excluded = {u"CBE"_s}}.isActive()));
    // Dates alone do nothing while their bounds are off.
    const ExportFilter datesOnly{.from = local(QDate(2024, 1, 1)), .to = local(QDate(2024, 1, 2))};
    EXPECT_FALSE(datesOnly.isActive());
    EXPECT_EQ(datesOnly.fromMs(), std::nullopt);
    EXPECT_EQ(datesOnly.toMs(), std::nullopt);
}

// An enabled From bound with no date given falls back to the current day, so the expected value
// depends on the clock. Taking the time before and after the filter is made brackets the moment of
// creation, and the bound must be the start of one of those two days.
TEST(ExportFilter, FromBoundWithoutChosenDateStartsOnTheDayOfCreation)
{
    const QDateTime before = QDateTime::currentDateTime();
    const ExportFilter filter{.fromEnabled = true};
    const QDateTime after = QDateTime::currentDateTime();

    // The filter may have been made on either side of a midnight.
    const qint64 dayStart = filter.fromMs().value();
    // An ASSERT, because the checks that follow are built on dayStart and would say nothing if it
    // were wrong.
    ASSERT_TRUE(dayStart == before.date().startOfDay().toMSecsSinceEpoch()
                || dayStart == after.date().startOfDay().toMSecsSinceEpoch());
    EXPECT_FALSE(filter.includes(receivedAt(dayStart - 1)));
    EXPECT_TRUE(filter.includes(receivedAt(dayStart)));
    EXPECT_TRUE(filter.includes(receivedAt(after.toMSecsSinceEpoch())));
    EXPECT_TRUE(filter.includes(receivedAt(utcMs(QDate(2200, 1, 1)))));
}

// Fitted to a load, a bound that is not in force stands on the first or last day of the
// messages, so that ticking it admits them all; one in force keeps the user's day, and an
// undated message (which stands at 2001) is no first day.
TEST(ExportFilter, FittedToMessagesMovesOnlyTheBoundsNotInForce)
{
    // No zone is pinned here: these local times become milliseconds and are read back in the same
    // zone, so their dates can be compared directly.
    const QDateTime newest = local(QDate(2024, 12, 24), QTime(19, 23));
    const QDateTime oldest = local(QDate(2023, 1, 5), QTime(6, 0));
    ScannedMessage undated = receivedAt(utcMs(QDate(2001, 1, 1)));
    // The 2001 time stays in place. Were this flag ignored, 2001 would become the earliest day and
    // the expected From of 5 January 2023 would fail.
    undated.hasDate = false;
    // The undated message has to stay last: the check on the ticked filter below leaves it out by
    // stopping one short of the end.
    const QList<ScannedMessage> messages = {
        receivedAt(newest.toMSecsSinceEpoch()),
        receivedAt(local(QDate(2024, 3, 1)).toMSecsSinceEpoch()),
        receivedAt(oldest.toMSecsSinceEpoch()), undated};
    const QDateTime chosen = local(QDate(2024, 2, 1));
    const struct
    {
        const char *name;
        ExportFilter filter;
        QDate from;
        QDate to;
    } cases[] = {
        {"neither in force", {}, oldest.date(), newest.date()},
        {"From in force", {.fromEnabled = true, .from = chosen}, chosen.date(), newest.date()},
        {"To in force", {.toEnabled = true, .to = chosen}, oldest.date(), chosen.date()},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        // The result is a new filter; the entry is const and serves as the reference for the
        // enabled flags, which fitting must carry over unchanged.
        const ExportFilter fitted = entry.filter.fittedTo(messages);
        EXPECT_EQ(fitted.from.date(), entry.from);
        EXPECT_EQ(fitted.to.date(), entry.to);
        EXPECT_EQ(fitted.fromEnabled, entry.filter.fromEnabled);
        EXPECT_EQ(fitted.toEnabled, entry.filter.toEnabled);
    }
    // The order matters: the bounds are fitted while both are off, so they move to 5 January 2023
    // and 24 December 2024, and only then switched on. Switched on first, they would have kept
    // their old days.
    ExportFilter ticked = ExportFilter{}.fittedTo(messages);
    ticked.fromEnabled = true;
    ticked.toEnabled = true;
    EXPECT_TRUE(
        std::all_of(messages.begin(), messages.end() - 1,
                    [&](const ScannedMessage &message) { return ticked.includes(message); }))
        << "ticking both bounds leaves every dated message in";

    // Both bounds are off, so a list with messages in it would move them. An empty list has no
    // first or last day to move them to, and the chosen date stays.
    const ExportFilter untouched{.from = chosen, .to = chosen};
    EXPECT_EQ(untouched.fittedTo({}).from, chosen) << "no messages, nothing to fit";
}

// With From and To both on 5 March, the filter admits 4 March 23:00 UTC up to but not including 5
// March 23:00 UTC. The entries stand on either side of such edges, one millisecond apart. When
// From lies after To the range is empty, so a message on either of the two days is rejected.
TEST(ExportFilter, AdmitsTheHalfOpenRangeOfItsLocalDays)
{
    const LocalZone zone(berlin);
    struct Case
    {
        const char *name;
        // An empty optional switches this bound off; a date switches it on.
        std::optional<QDate> from;
        std::optional<QDate> to;
        qint64 received;
        bool included;
    };
    const QDate march5(2024, 3, 5);
    const QDate spring(2024, 3, 31);
    const QDate autumn(2024, 10, 27);
    // The dates are named in Berlin time but the received instants are in UTC, so "23:59:59.999"
    // on 5 March is written as 22:59:59.999, and on the summer-time evening of 31 March as
    // 21:59:59.999.
    const Case cases[] = {
        {"same day, first millisecond", march5, march5, utcMs(QDate(2024, 3, 4), QTime(23, 0)),
         true},
        {"same day, 23:59:59.999", march5, march5, utcMs(march5, QTime(22, 59, 59, 999)), true},
        {"day before, last millisecond", march5, march5,
         utcMs(QDate(2024, 3, 4), QTime(22, 59, 59, 999)), false},
        {"day after, first millisecond", march5, march5, utcMs(march5, QTime(23, 0)), false},
        {"from only, long after", march5, std::nullopt, utcMs(QDate(2031, 6, 1)), true},
        {"from only, just before", march5, std::nullopt,
         utcMs(QDate(2024, 3, 4), QTime(22, 59, 59, 999)), false},
        {"to only, long before", std::nullopt, march5, utcMs(QDate(2001, 6, 1)), true},
        {"to only, just after", std::nullopt, march5, utcMs(march5, QTime(23, 0)), false},
        {"from after to", QDate(2024, 3, 6), march5, utcMs(march5, QTime(12, 0)), false},
        {"from after to, on the from day", QDate(2024, 3, 6), march5,
         utcMs(QDate(2024, 3, 6), QTime(12, 0)), false},
        // 00:00 local is 23:00 UTC the day before; 03:00 CEST is 01:00 UTC.
        {"spring day, midnight", spring, spring, utcMs(QDate(2024, 3, 30), QTime(23, 0)), true},
        {"spring day, 01:59:59.999", spring, spring,
         utcMs(QDate(2024, 3, 31), QTime(0, 59, 59, 999)), true},
        {"spring day, 03:00", spring, spring, utcMs(spring, QTime(1, 0)), true},
        {"spring day, 23:59:59.999", spring, spring, utcMs(spring, QTime(21, 59, 59, 999)), true},
        {"day after spring day", spring, spring, utcMs(spring, QTime(22, 0)), false},
        // 02:30 happens twice: 00:30 UTC (summer time) and 01:30 UTC (winter time).
        {"autumn day, midnight", autumn, autumn, utcMs(QDate(2024, 10, 26), QTime(22, 0)), true},
        {"autumn day, first 02:30", autumn, autumn, utcMs(autumn, QTime(0, 30)), true},
        {"autumn day, second 02:30", autumn, autumn, utcMs(autumn, QTime(1, 30)), true},
        {"autumn day, 23:59:59.999", autumn, autumn, utcMs(autumn, QTime(22, 59, 59, 999)), true},
        {"day after autumn day", autumn, autumn, utcMs(autumn, QTime(23, 0)), false},
        {"day before autumn day", autumn, autumn,
         utcMs(QDate(2024, 10, 26), QTime(21, 59, 59, 999)), false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // The time of day of the bounds plays no part.
        ExportFilter filter;
        // A bound that is off still gets a date, 5 March, so that a filter which looked at the
        // date without its flag would be caught: "from only, long after" expects a message from
        // 2031 to pass although To holds 5 March 2024.
        filter.fromEnabled = test.from.has_value();
        filter.from = local(test.from.value_or(march5), QTime(18, 45));
        filter.toEnabled = test.to.has_value();
        filter.to = local(test.to.value_or(march5), QTime(6, 15));
        EXPECT_EQ(filter.includes(receivedAt(test.received)), test.included);
    }
}

// Tests the two values themselves and not only their effect: fromMs() is the first instant
// admitted and toMs() the first one rejected. Both bounds fall on days when the clocks change.
// From starts before the spring change and To ends after the autumn one, so both come out at 23:00
// UTC.
TEST(ExportFilter, BoundsAreInclusiveFromAndExclusiveTo)
{
    const LocalZone zone(berlin);
    const ExportFilter filter{.fromEnabled = true,
                              .from = local(QDate(2024, 3, 31)),
                              .toEnabled = true,
                              .to = local(QDate(2024, 10, 27))};
    const qint64 from = filter.fromMs().value();
    const qint64 to = filter.toMs().value();
    EXPECT_EQ(from, utcMs(QDate(2024, 3, 30), QTime(23, 0)));
    EXPECT_EQ(to, utcMs(QDate(2024, 10, 27), QTime(23, 0)));
    EXPECT_FALSE(filter.includes(receivedAt(from - 1)));
    EXPECT_TRUE(filter.includes(receivedAt(from)));
    EXPECT_TRUE(filter.includes(receivedAt(to - 1)));
    EXPECT_FALSE(filter.includes(receivedAt(to)));
}

// Senders are compared whole and as written: another case, a trailing space or a missing plus sign
// makes a different sender, which stays in. A message with no sender is not excluded either.
TEST(ExportFilter, ExcludesSendersByExactText)
{
    const ExportFilter filter{.excluded = {u"CBE"_s, u"+251911000000"_s}};
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    struct Case
    {
        QString sender;
        bool included;
    };
    const Case cases[] = {
        {u"CBE"_s, false}, {u"+251911000000"_s, false}, {u"cbe"_s, true},   {u"Cbe"_s, true},
        {u"CBE "_s, true}, {u"251911000000"_s, true},   {u"Awash"_s, true}, {QString(), true},
    };
    for (const Case &test : cases)
        EXPECT_EQ(filter.includes(receivedAt(now, test.sender)), test.included)
            << test.sender.toStdString();

    // An excluded sender stays out inside the date range too.
    ExportFilter ranged = filter.copy();
    ranged.fromEnabled = true;
    // The bound reaches back to the start of the current day, so a message received now is inside
    // the range and only the sender can keep it out.
    ranged.from = QDateTime::fromMSecsSinceEpoch(now);
    EXPECT_FALSE(ranged.includes(receivedAt(now, u"CBE"_s)));
    EXPECT_TRUE(ranged.includes(receivedAt(now, u"Awash"_s)));
}

// A QSet shares its data with its copies until one of them is changed, so equality right after
// copying proves little. The test therefore changes both sides afterwards, adding to the copy and
// removing from the original, and checks that neither change reaches the other.
TEST(ExportFilter, CopyKeepsItsOwnExcludedSet)
{
    ExportFilter original{
        .fromEnabled = true, .from = local(QDate(2024, 3, 5)), .excluded = {u"CBE"_s}};
    ExportFilter copy = original.copy();
    EXPECT_EQ(copy.fromMs(), original.fromMs());
    EXPECT_EQ(copy.toEnabled, original.toEnabled);
    EXPECT_EQ(copy.excluded, original.excluded);

    copy.excluded.insert(u"Awash"_s);
    original.excluded.remove(u"CBE"_s);
    EXPECT_EQ(original.excluded, QSet<QString>());
    EXPECT_EQ(copy.excluded, (QSet<QString>{u"CBE"_s, u"Awash"_s}));
}

// A query of nothing but white space has no term that could fail, so it matches, even against a
// default message with no texts. The third query holds several kinds of Unicode space besides tab
// and line breaks.
TEST(MessageSearch, QueryWithoutTermsMatchesEverything)
{
    const ScannedMessage message = withBody(u"anything"_s);
    for (const QString &query : {QString(), u"   "_s, u"\t \n\r\u00A0\u3000\u2028\uFEFF"_s}) {
        EXPECT_TRUE(MessageSearch::Query(query).isEmpty());
        EXPECT_TRUE(MessageSearch::matches(message, query));
        EXPECT_TRUE(MessageSearch::matches(ScannedMessage(), query));
    }
}

// Leading, trailing and repeated separators must not produce empty terms, which is why the count
// is checked as well as the match. U+0085 and U+FEFF count as separators here just as a plain
// space does.
TEST(MessageSearch, SplitsTermsAtRunsOfStandardWhiteSpace)
{
    // In reverse order, so the query only matches once it is split.
    const ScannedMessage message = withBody(u"store abebe"_s);
    for (const QString &query :
         {u"abebe store"_s, u"  abebe\t\n store  "_s, u"abebe\u3000store"_s, u"abebe\u00A0store"_s,
          u"abebe\u0085store"_s, u"abebe\uFEFFstore"_s, u"abebe\u202Fstore"_s}) {
        EXPECT_EQ(MessageSearch::Query(query).termCount(), 2) << query.toStdString();
        EXPECT_TRUE(MessageSearch::matches(message, query)) << query.toStdString();
    }
    // A zero-width space is no white space: one term, not found.
    const QString joined = u"abebe\u200Bstore"_s;
    EXPECT_EQ(MessageSearch::Query(joined).termCount(), 1);
    EXPECT_FALSE(MessageSearch::matches(message, joined));
}

// Terms may be found in different texts: for "account ft240 store cbe" they are in the body, the
// reference, the receiver and the sender. Searched are those four and the account, while the
// balance is not, so "9876" finds nothing. A single missing term rejects the message, wherever it
// stands in the query.
TEST(MessageSearch, EveryTermMustMatchOneOfTheMessageTexts)
{
    ScannedMessage message = withBody(u"Dear Abebe, your account was debited"_s, u"CBE"_s);
    message.status = MatchStatus::matched;
    Transaction transaction;
    transaction.amount = 42;
    transaction.account = u"ACC-7-0042"_s;
    transaction.reference = u"FT24065ABCDE"_s;
    transaction.receiver = u"Kebede Store"_s;
    transaction.creditor = u"Hidden Payer"_s; // not the counterparty: the receiver is set
    transaction.balance = u"9876"_s;
    message.transaction = transaction;

    struct Case
    {
        QString query;
        bool matches;
    };
    // Punctuation belongs to its term. "dear," fails because the body has no comma after "Dear";
    // "abebe, your" splits into "abebe," and "your", which are both there; "abebe,your" is one
    // term, and the body has a space in the middle of it.
    const Case cases[] = {
        {u"abebe"_s, true},         {u"ABEBE"_s, true},
        {u"dear,"_s, false},        {u"cbe"_s, true},
        {u"c-7-00"_s, true},        {u"ft24065abcde"_s, true},
        {u"STORE"_s, true},         {u"hidden"_s, false},
        {u"9876"_s, false},         {u"rule"_s, false},
        {u"debited abebe"_s, true}, {u"abebe zzz"_s, false},
        {u"zzz abebe"_s, false},    {u"account ft240 store cbe"_s, true},
        {u"abebe, your"_s, true},   {u"abebe,your"_s, false},
    };
    for (const Case &test : cases)
        EXPECT_EQ(MessageSearch::matches(message, test.query), test.matches)
            << test.query.toStdString();
}

// A receiver that is present but empty counts as absent, so the creditor takes its place. With a
// receiver set, the creditor's name is not searched at all, which is why each entry tests for both
// names.
TEST(MessageSearch, CounterpartyIsTheReceiverElseTheCreditor)
{
    struct Case
    {
        const char *name;
        std::optional<QString> receiver;
        std::optional<QString> creditor;
        bool findsCreditor;
        bool findsReceiver;
    };
    const Case cases[] = {
        {"receiver absent", std::nullopt, u"Almaz Payer"_s, true, false},
        {"receiver empty", u""_s, u"Almaz Payer"_s, true, false},
        {"receiver present", u"Tigist Shop"_s, u"Almaz Payer"_s, false, true},
        {"creditor empty", u"Tigist Shop"_s, u""_s, false, true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        ScannedMessage message = withAmount(10);
        message.transaction->receiver = test.receiver;
        message.transaction->creditor = test.creditor;
        EXPECT_EQ(MessageSearch::matches(message, u"almaz"_s), test.findsCreditor);
        EXPECT_EQ(MessageSearch::matches(message, u"tigist"_s), test.findsReceiver);
    }
}

// The term "0" makes sure that a missing transaction is not read as an amount of zero. "819" is
// found as part of the sender, since texts match anywhere and not just at their start.
TEST(MessageSearch, MessageWithoutTransactionIsFoundOnlyByBodyOrSender)
{
    for (const MatchStatus status : {MatchStatus::unmatched, MatchStatus::unknownBank}) {
        ScannedMessage message = withBody(u"Your code is ready"_s, u"8191"_s);
        message.status = status;
        EXPECT_TRUE(MessageSearch::matches(message, u"code"_s));
        EXPECT_TRUE(MessageSearch::matches(message, u"819"_s));
        EXPECT_FALSE(MessageSearch::matches(message, u"1500"_s));
        EXPECT_FALSE(MessageSearch::matches(message, u"0"_s));
    }
    // The same texts with a transaction of 1500 are found by that amount.
    ScannedMessage parsed = withAmount(1500);
    parsed.body = u"Your code is ready"_s;
    parsed.sender = u"8191"_s;
    EXPECT_TRUE(MessageSearch::matches(parsed, u"1500"_s));
}

// A number term has two ways to match. By value, 1500.004 finds 1500 because they differ by 0.004,
// while 1500.006 is too far off. By leading text, "1,5" loses its comma and "15" begins "1500";
// the same term does not find 250, where 15 is neither the start nor the value.
TEST(MessageSearch, NumberTermsFindAmountsByValueOrByLeadingText)
{
    struct Case
    {
        double amount;
        QString term;
        bool matches;
    };
    // Both ways need the term to be a decimal number first. "1e" would begin the text of 1e21, but
    // is rejected for its missing exponent digits. "1e400" is beyond the range of a double and
    // finds nothing.
    const Case cases[] = {
        // By value: commas dropped, any decimal notation, within 0.005.
        {1500, u"1,500"_s, true},
        {1500, u"1500.00"_s, true},
        {1500, u"1,500.00"_s, true},
        {1500, u"+1500"_s, true},
        {1500, u"1.5e3"_s, true},
        {1500, u"15E2"_s, true},
        {1500, u"1500."_s, true},
        {1500, u"1500.004"_s, true},
        {1500, u"1499.996"_s, true},
        {1500, u"1500.006"_s, false},
        {0.5, u".5"_s, true},
        {1e21, u"1e+21"_s, true},
        // By the start of the number text, less a final ".0".
        {1500, u"15"_s, true},
        {1500, u"150"_s, true},
        {1500, u"1,5"_s, true},
        {1500, u"1501"_s, false},
        {150, u"15"_s, true},
        {15.75, u"15"_s, true},
        {15.75, u"15.7"_s, true},
        {15.75, u"15.8"_s, false},
        {250, u"15"_s, false},
        {250, u"25"_s, true},
        {12.34, u"12.3"_s, true},
        {12.34, u"12.35"_s, false},
        {1500.5, u"1500.5"_s, true},
        {1500.5, u"1500.6"_s, false},
        {1500, u"1500.0"_s, true}, // by value; the text "1500" is shorter
        {0.5, u"0"_s, true},
        {123456789.25, u"1234567"_s, true},
        {123456789.25, u"123456789.2"_s, true},
        {123456789.25, u"123456789.3"_s, false},
        {123456789.25, u"123456788"_s, false},
        {1e16, u"100000"_s, true}, // "10000000000000000"
        {1e16, u"2"_s, false},
        // 2^60 is written 1152921504606847000.0: the text's digits, not the exact value's.
        {1152921504606846976.0, u"1152921504606847"_s, true},
        {1152921504606846976.0, u"11529215046068469"_s, false},
        {1e21, u"1e"_s, false}, // no number: the exponent needs digits
        // Never a negative number, nor anything that is not a decimal number.
        {1500, u"-1500"_s, false},
        {15, u"-15"_s, false},
        {-20, u"-20"_s, false},
        {-20, u"20"_s, false},
        {1500, u"0x5DC"_s, false},
        {1500, u"1500abc"_s, false},
        {1500, u"1_500"_s, false},
        {1500, u"1500e"_s, false},
        {0, u"."_s, false},
        {0, u","_s, false},
        {0, u"-"_s, false},
        {1500, u"Infinity"_s, false},
        {1500, u"NaN"_s, false},
        {1500, u"1e400"_s, false},
    };
    for (const Case &test : cases) {
        EXPECT_EQ(MessageSearch::matches(withAmount(test.amount), test.term), test.matches)
            << "term " << test.term.toStdString() << ", amount " << test.amount;
    }
}

// The minus sign keeps "-15" from matching the amount 15, yet the same characters can still be
// found inside a text such as the account. In "-15 15" each term is judged for itself: the first
// is found in the account, the second there and by amount.
TEST(MessageSearch, NegativeTermMatchesOnlyAsText)
{
    ScannedMessage message = withAmount(15);
    EXPECT_FALSE(MessageSearch::matches(message, u"-15"_s));
    message.transaction->account = u"ACC-15-0042"_s;
    EXPECT_TRUE(MessageSearch::matches(message, u"-15"_s));
    EXPECT_TRUE(MessageSearch::matches(message, u"-15 15"_s));
}

// The rule is lower-casing of both sides, not full case folding, which would also unite the two
// small forms of sigma. The Deseret letters lie beyond U+FFFF and take two UTF-16 units each, so a
// pair must be lower-cased as one character.
TEST(MessageSearch, LowerCasesTextAndTermsLikeQString)
{
    struct Case
    {
        QString text;
        QString term;
        bool matches;
    };
    const Case cases[] = {
        {u"ABEBE KEBEDE"_s, u"Abebe"_s, true},
        {u"5 \u212A"_s, u"k"_s, true}, // Kelvin sign
        {u"\u212Aelvin"_s, u"KELVIN"_s, true},
        {u"\u0130STANBUL"_s, u"i"_s, true}, // İ becomes i + combining dot
        {u"\u0130STANBUL"_s, u"stanbul"_s, true},
        {u"\u0130STANBUL"_s, u"istanbul"_s, false},
        {u"\u0130STANBUL"_s, u"i\u0307stanbul"_s, true},
        {u"\u0130STANBUL"_s, u"\u0307s"_s, true},
        {u"\u0130STANBUL"_s, u"\u0130s"_s, true},
        {u"\u03A3\u039F\u03A6\u0399\u0391"_s, u"\u03C3\u03BF\u03C6"_s, true}, // ΣΟΦΙΑ
        {u"\u03A3\u039F\u03A6\u0399\u0391"_s, u"\u03C2"_s, false},            // final sigma
        {u"\u1265\u122D 1,500"_s, u"\u1265\u122D"_s, true},                   // Ethiopic
        {u"\u1265\u122D 1,500"_s, u"\u122D\u1265"_s, false},
        {u"ПЕРЕВОД"_s, u"перевод"_s, true},
        {u"\U00010400\U00010401"_s, u"\U00010428\U00010429"_s, true}, // Deseret
        {u"\U00010400\U00010401"_s, u"\U00010401"_s, true},
        {u"\U00010400\U00010401"_s, u"\U00010429\U00010428"_s, false},
    };
    // The second check in the loop tests the table: it asks QString for the same answer, so a
    // wrong expectation is told apart from a wrong search.
    for (const Case &test : cases) {
        EXPECT_EQ(MessageSearch::matches(withBody(test.text), test.term), test.matches)
            << test.text.toStdString() << " / " << test.term.toStdString();
        // The reference reading: both sides through QString::toLower.
        EXPECT_EQ(test.text.toLower().contains(test.term.toLower()), test.matches)
            << test.text.toStdString();
    }
}

// Long texts are scanned in blocks: a term must be found wherever it starts, including the
// first and last possible positions, and a term cut off by the end of the text must not.
TEST(MessageSearch, FindsTermsAtEveryPositionOfALongText)
{
    // The terms cover ASCII, a script without letter case and a cased script outside ASCII. The
    // fillers x and y occur in none of them, so a match can come only from the inserted term.
    for (const QString &term : {u"Abc"_s, u"\u1265\u122D"_s, u"\u0394\u0394"_s}) {
        const MessageSearch::Query query(term);
        // Filler before and after adds up to 70 characters, so the text keeps its length while the
        // term moves from the very start to the very end.
        for (qsizetype position = 0; position <= 70; ++position) {
            const QString before(position, u'x');
            const QString after(70 - position, u'y');
            EXPECT_TRUE(query.matches(withBody(before + term.toUpper() + after)))
                << term.toStdString() << " at " << position;
            // Without its last character the term must not be found at the end of the body. For
            // "Abc" the cut body ends in "AB" and the default sender starts with "C", so a search
            // that ran on from body to sender would be noticed too.
            const QString cut = before + term.chopped(1).toUpper();
            EXPECT_FALSE(query.matches(withBody(cut)))
                << term.toStdString() << " cut at " << position;
        }
    }
}

// The search lower-cases on the fly instead of calling QString::toLower; every character
// the toolkit knows must come out the same.
TEST(MessageSearch, AgreesWithQStringLowerCasingForEveryCharacter)
{
    // One prepared query per letter, built once: each is used again for thousands of characters in
    // the loop below.
    std::vector<MessageSearch::Query> letterQueries;
    std::vector<QString> letters;
    for (char16_t letter = u'a'; letter <= u'z'; ++letter) {
        letters.push_back(QString(QChar(letter)));
        letterQueries.emplace_back(letters.back());
    }
    int mismatches = 0;
    // Stops after about ten mismatches, so that a general fault does not flood the output. The
    // count is tested between characters, and the last one may push it past ten.
    for (char32_t codePoint = 0x20; codePoint <= 0x1FFFF && mismatches < 10; ++codePoint) {
        // A surrogate alone is no character, and white space cannot be a term: it would leave an
        // empty query, which matches everything.
        if (QChar::isSurrogate(codePoint) || isStandardSpace(char16_t(codePoint)))
            continue;
        const QString character = QString::fromUcs4(&codePoint, 1);
        const QString text = u"<"_s + character + u">"_s;
        // The sender is empty on purpose. With the default "CBE" the queries for b, c and e would
        // match every message, whatever the character under test.
        const ScannedMessage message = withBody(text, QString());
        const QString lowered = text.toLower();

        // The search lower-cases its term again, so the reference value does the same to a string
        // that is already lowered.
        const QString own = character.toLower();
        if (MessageSearch::matches(message, own) != lowered.contains(own.toLower())) {
            ADD_FAILURE() << "U+" << std::hex << unsigned(codePoint) << " itself";
            ++mismatches;
        }
        // Beyond U+FFFF only the character itself is checked, not the 26 letters.
        if (codePoint > 0xFFFF)
            continue;
        // Catches characters whose lower-case form contains a plain letter, as the Kelvin sign
        // becomes k, and equally those wrongly taken for one.
        for (std::size_t index = 0; index < letters.size(); ++index) {
            if (letterQueries[index].matches(message) != lowered.contains(letters[index])) {
                ADD_FAILURE() << "U+" << std::hex << unsigned(codePoint) << " with "
                              << letters[index].toStdString();
                ++mismatches;
            }
        }
    }
}

// Status lenses go by the status alone, a bank lens by the bank whatever the status, and a rule
// lens by the rule of a parsed message. Each lens is tried on the same four messages, so a lens
// that admits too much fails as surely as one that admits too little.
TEST(Lens, AdmitsByKind)
{
    const auto message = [](MatchStatus status, std::optional<qint64> bankId, int ruleIndex) {
        ScannedMessage scanned;
        scanned.status = status;
        scanned.bankId = bankId;
        scanned.ruleIndex = ruleIndex;
        return scanned;
    };
    // By rule 0, no rule, rule 1, no rule.
    const ScannedMessage parsedAt3 = message(MatchStatus::matched, 3, 0);
    const ScannedMessage unmatchedAt3 = message(MatchStatus::unmatched, 3, -1);
    const ScannedMessage parsedAt4 = message(MatchStatus::matched, 4, 1);
    const ScannedMessage nonBank = message(MatchStatus::unknownBank, std::nullopt, -1);

    struct Case
    {
        const char *name;
        Lens lens;
        std::vector<bool> admitted; // parsedAt3, unmatchedAt3, parsedAt4, nonBank
    };
    // The odd numbers guard against default values. Bank 0 must not admit the message that has no
    // bank, and rule -1 must not admit the two messages whose rule index is -1 because no rule
    // matched them.
    const Case cases[] = {
        {"all", Lens::all(), {true, true, true, true}},
        {"parsed", Lens::parsed(), {true, false, true, false}},
        {"unmatched", Lens::unmatched(), {false, true, false, false}},
        {"non-bank", Lens::nonBank(), {false, false, false, true}},
        {"bank 3", Lens::bank(3), {true, true, false, false}},
        {"bank 0", Lens::bank(0), {false, false, false, false}},
        {"rule 0", Lens::rule(0, u"#1"_s), {true, false, false, false}},
        {"rule 1", Lens::rule(1, u"#2"_s), {false, false, true, false}},
        {"rule -1", Lens::rule(-1, u"none"_s), {false, false, false, false}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(test.lens.admits(parsedAt3), test.admitted[0]);
        EXPECT_EQ(test.lens.admits(unmatchedAt3), test.admitted[1]);
        EXPECT_EQ(test.lens.admits(parsedAt4), test.admitted[2]);
        EXPECT_EQ(test.lens.admits(nonBank), test.admitted[3]);
    }
}

// The addresses are compared, not just the values: forStatus() has to return the shared constant
// itself, so a caller may keep the reference. A default-made lens equals the one that admits
// everything.
TEST(Lens, StatusLensesAreTheThreeTitledConstants)
{
    struct Case
    {
        MatchStatus status;
        // A reference, because a copy would have an address of its own and the comparison below
        // could not succeed.
        const Lens &lens;
        QString label;
    };
    const Case cases[] = {
        {MatchStatus::matched, Lens::parsed(), u"Parsed"_s},
        {MatchStatus::unmatched, Lens::unmatched(), u"Unmatched"_s},
        {MatchStatus::unknownBank, Lens::nonBank(), u"Non-bank"_s},
    };
    for (const Case &test : cases) {
        EXPECT_EQ(&Lens::forStatus(test.status), &test.lens);
        EXPECT_EQ(test.lens.kind(), Lens::Kind::status);
        EXPECT_EQ(test.lens.status(), test.status);
        EXPECT_EQ(test.lens.label(), test.label);
    }
    EXPECT_EQ(Lens::all().kind(), Lens::Kind::all);
    EXPECT_EQ(Lens(), Lens::all());
}

// A status lens is identified by its status, so a new title does not make a new lens. Equal lenses
// must also have equal hashes, or a QSet could hold both. The hashes are compared under one seed,
// 17, since a different seed may give a different hash.
TEST(Lens, EqualityIgnoresStatusLabelsAndHashingFollowsIt)
{
    const Lens retitled = Lens::statusLens(MatchStatus::unmatched, u"Needs a rule"_s);
    EXPECT_EQ(retitled, Lens::unmatched());
    EXPECT_EQ(qHash(retitled, 17), qHash(Lens::unmatched(), 17));
    EXPECT_EQ(Lens::bank(3), Lens::bank(3));
    EXPECT_EQ(qHash(Lens::bank(3), 17), qHash(Lens::bank(3), 17));

    const std::vector<Lens> distinct = {Lens::all(),     Lens::parsed(), Lens::unmatched(),
                                        Lens::nonBank(), Lens::bank(3),  Lens::bank(4),
                                        Lens::bank(0)};
    // Compares each lens with itself and with each other one in both orders, so an equality that
    // holds in one direction only is caught as well.
    for (std::size_t left = 0; left < distinct.size(); ++left) {
        for (std::size_t right = 0; right < distinct.size(); ++right)
            EXPECT_EQ(distinct[left] == distinct[right], left == right) << left << " " << right;
    }

    // The set starts with seven lenses and stays at seven: the retitled lens equals the unmatched
    // one and bank 3 is already in. Lookup follows the same rule, so a matched-status lens without
    // a label finds the one titled "Parsed".
    QSet<Lens> set(distinct.begin(), distinct.end());
    set.insert(retitled);
    set.insert(Lens::bank(3));
    EXPECT_EQ(set.size(), qsizetype(distinct.size()));
    EXPECT_TRUE(set.contains(Lens::statusLens(MatchStatus::matched, QString())));
    EXPECT_FALSE(set.contains(Lens::bank(5)));
}
