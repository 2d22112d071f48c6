#include <functional>
#include <numeric>
#include <optional>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include "messages/message_scan.h"
#include "messages/message_store.h"
#include "test_database.h"
#include "text/apple_epoch.h"

using namespace korvis;
using namespace korvis::testing;
using namespace Qt::StringLiterals;

namespace {

QList<qint64> rowIdsOf(const QList<RawRecord> &records)
{
    QList<qint64> rowIds;
    for (const RawRecord &record : records)
        rowIds.append(record.rowId);
    return rowIds;
}

class MessageScanTest : public ::testing::Test
{
protected:
    QString databasePath() const { return m_folder.filePath(u"chat.db"_s); }

    // Scans and records the progress reports, one per batch read.
    QList<RawRecord> scan()
    {
        m_reports.clear();
        return readMessages(databasePath(), [this](qint64 rowsRead, qint64 candidates) {
            m_reports.append({rowsRead, candidates});
        });
    }

    QTemporaryDir m_folder;
    QList<std::pair<qint64, qint64>> m_reports;
};

// Whether a load found nothing or found only personal messages, it reports nothing; a long
// scan, read in two halves, too.
TEST_F(MessageScanTest, OnlyPersonalSendersReportNothing)
{
    for (const int personalRows : {30, 25'000}) {
        QFile::remove(databasePath());
        {
            TestDatabase database(databasePath());
            database.addTextRows(1, personalRows, database.addHandle(u"+251 91 122 3344"_s));
            database.addTextRows(personalRows + 1, 5, database.addHandle(std::nullopt));
        }
        EXPECT_TRUE(scan().isEmpty()) << personalRows;
        EXPECT_TRUE(m_reports.isEmpty()) << personalRows;
    }
}

TEST_F(MessageScanTest, ReadsInBatchesOfAThousandAndStopsAfterAShortOne)
{
    const struct
    {
        int rows;
        QList<std::pair<qint64, qint64>> reports;
        // Rows of another service after the SMS rows: the batch after a full one that ends
        // the SMS rows returns nothing, and reports nothing.
        int otherRows = 0;
    } cases[] = {
        {2500, {{1000, 1000}, {2000, 2000}, {2500, 2500}}},
        // After one full batch the lower bound reaches the table's highest row id.
        {1000, {{1000, 1000}}},
        {1000, {{1000, 1000}}, 500},
        {999, {{999, 999}}},
        {1, {{1, 1}}},
    };
    for (const auto &testCase : cases) {
        QFile::remove(databasePath());
        {
            TestDatabase database(databasePath());
            database.addTextRows(1, testCase.rows + testCase.otherRows,
                                 database.addHandle(u"CBE"_s));
            database.execute(
                QStringLiteral("UPDATE message SET service = 'iMessage' WHERE ROWID > %1")
                    .arg(testCase.rows)
                    .toUtf8()
                    .constData());
        }
        const QList<RawRecord> records = scan();
        ASSERT_EQ(records.size(), testCase.rows);
        EXPECT_EQ(records.front().rowId, 1);
        EXPECT_EQ(records.back().rowId, testCase.rows);
        EXPECT_EQ(m_reports, testCase.reports) << testCase.rows << " rows";
    }
}

TEST_F(MessageScanTest, ABatchWhoseRowsAreAllSkippedStillMovesOn)
{
    TestDatabase database(databasePath());
    database.addTextRows(1, 1000, database.addHandle(u"+251911223344"_s));
    database.addTextRows(1001, 200, database.addHandle(u"CBE"_s));

    const QList<RawRecord> records = scan();
    ASSERT_EQ(records.size(), 200);
    EXPECT_EQ(records.front().rowId, 1001);
    EXPECT_EQ(records.back().rowId, 1200);
    EXPECT_EQ(m_reports, (QList<std::pair<qint64, qint64>>{{1000, 0}, {1200, 200}}));
}

// The store leaves out rows whose sender is missing; a batch is still full when the statement
// returned a thousand rows, so such rows neither end the scan early nor stall it.
TEST_F(MessageScanTest, RowsWithoutSenderDoNotEndTheScan)
{
    const struct
    {
        const char *name;
        qint64 firstWithoutSender;
        int withoutSender;
    } cases[] = {
        {"one inside a full batch", 500, 1},
        {"the end of a full batch", 991, 10},
        {"a whole batch", 1, 1000},
    };
    for (const auto &testCase : cases) {
        QFile::remove(databasePath());
        {
            TestDatabase database(databasePath());
            const qint64 bank = database.addHandle(u"CBE"_s);
            const qint64 noId = database.addHandle(std::nullopt);
            database.addTextRows(1, 1500, bank);
            const QString range =
                QStringLiteral("UPDATE message SET handle_id = %1"
                               " WHERE ROWID BETWEEN %2 AND %3")
                    .arg(noId)
                    .arg(testCase.firstWithoutSender)
                    .arg(testCase.firstWithoutSender + testCase.withoutSender - 1);
            database.execute(range.toUtf8().constData());
        }
        const QList<RawRecord> records = scan();
        EXPECT_EQ(records.size(), 1500 - testCase.withoutSender) << testCase.name;
        EXPECT_EQ(records.back().rowId, 1500) << testCase.name;
        EXPECT_EQ(m_reports.size(), 2) << testCase.name;
    }
}

// The Messages app keeps writing while a scan runs. The table's highest row id as the scan
// starts bounds it, so it ends however many rows arrive. The file is read without a lock, so a
// scan that finds it changed starts again and reads it as it then stands: every row once, in
// order, none skipped, never a mix of the two. A file that changes after every batch fails the
// scan with the reason once it has started again three times.
TEST_F(MessageScanTest, ChangesDuringTheScanKeepItFiniteAndConsistent)
{
    const struct
    {
        const char *name;
        // Runs after each batch read, with the number of batches read so far.
        std::function<void(TestDatabase &, qint64 bank, int reads)> change;
        // The records the scan may return: the rows before the change, or after it; none
        // when the scan must fail.
        std::set<qsizetype> records;
    } cases[] = {
        {"ten rows after the first batch",
         [](TestDatabase &database, qint64 bank, int reads) {
             if (reads == 1)
                 database.addTextRows(1501, 10, bank);
         },
         {1500, 1510}},
        {"more than a batch after every batch",
         [](TestDatabase &database, qint64 bank, int reads) {
             database.addTextRows(1501 + 1500 * (reads - 1), 1500, bank);
         },
         {}},
        {"the last rows deleted after the first batch",
         [](TestDatabase &database, qint64, int reads) {
             if (reads == 1)
                 database.execute("DELETE FROM message WHERE ROWID > 1200");
         },
         {1200, 1500}},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QFile::remove(databasePath());
        TestDatabase database(databasePath());
        const qint64 bank = database.addHandle(u"CBE"_s);
        database.addTextRows(1, 1500, bank);

        int reads = 0;
        const auto scan = [&] {
            return readMessages(databasePath(),
                                [&](qint64, qint64) { testCase.change(database, bank, ++reads); });
        };
        if (testCase.records.empty()) {
            EXPECT_THROW(
                {
                    try {
                        scan();
                    } catch (const MessageStoreException &failure) {
                        EXPECT_EQ(failure.message(),
                                  u"Database error: the database kept changing while it was "
                                  "read; try again when Messages is idle"_s);
                        throw;
                    }
                },
                MessageStoreException);
            // A batch read at each of the four starts, and no more.
            EXPECT_EQ(reads, 4);
            continue;
        }
        const QList<RawRecord> records = scan();
        // The batch after which the file changed, then the two of the scan that started again.
        EXPECT_LE(reads, 3);
        EXPECT_TRUE(testCase.records.contains(records.size())) << records.size();
        QList<qint64> fromTheFirst(records.size());
        std::iota(fromTheFirst.begin(), fromTheFirst.end(), 1);
        EXPECT_EQ(rowIdsOf(records), fromTheFirst);
    }
}

// Large enough that the scan is read in two halves on two threads: the records are still every
// candidate once, in row-id order, and the reports still count up to the totals, also when only
// the upper half holds candidates, which the reports of the lower half wait for.
TEST_F(MessageScanTest, ALargeScanReadsWhatABatchByBatchReadFinds)
{
    const struct
    {
        const char *name;
        // SQL conditions on ROWID, and the rows they leave as candidates.
        const char *personalRows;
        const char *rowsWithoutSender;
        bool (*isCandidate)(qint64 row);
    } cases[] = {
        {"candidates throughout", "ROWID % 7 = 0", "ROWID % 11 = 0",
         [](qint64 row) { return row % 7 != 0 && row % 11 != 0; }},
        {"candidates in the upper half only", "ROWID <= 40000", "0",
         [](qint64 row) { return row > 40'000; }},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QFile::remove(databasePath());
        {
            TestDatabase database(databasePath());
            const qint64 bank = database.addHandle(u"CBE"_s);
            const qint64 person = database.addHandle(u"+251911223344"_s);
            const qint64 noId = database.addHandle(std::nullopt);
            database.addTextRows(1, 60'000, bank);
            const auto moveTo = [&](qint64 handle, const char *rows) {
                database.execute(QStringLiteral("UPDATE message SET handle_id = %1 WHERE %2")
                                     .arg(handle)
                                     .arg(QString::fromLatin1(rows))
                                     .toUtf8()
                                     .constData());
            };
            moveTo(person, testCase.personalRows);
            moveTo(noId, testCase.rowsWithoutSender);
        }
        QList<qint64> expectedRows;
        for (qint64 row = 1; row <= 60'000; ++row) {
            if (testCase.isCandidate(row))
                expectedRows.append(row);
        }

        const QList<RawRecord> records = scan();
        EXPECT_EQ(rowIdsOf(records), expectedRows);
        if (m_reports.isEmpty()) {
            ADD_FAILURE() << "the scan reported no progress";
            continue;
        }
        for (qsizetype index = 1; index < m_reports.size(); ++index) {
            EXPECT_GE(m_reports[index].first, m_reports[index - 1].first);
            EXPECT_GE(m_reports[index].second, m_reports[index - 1].second);
        }
        EXPECT_EQ(m_reports.back(), (std::pair<qint64, qint64>{60'000, records.size()}));
    }
}

TEST_F(MessageScanTest, KeepsCandidatesAsRead)
{
    TestDatabase database(databasePath());
    const qint64 bank = database.addHandle(u"CBE"_s);
    const qint64 shortCode = database.addHandle(u"8994"_s);
    const qint64 person = database.addHandle(u"+1 (415) 555-0123"_s);
    const std::optional<QByteArray> noBody;
    const qint64 date = 731'000'000'123'456'789;
    const MessageRow rows[] = {
        {1, bank, u"  Credited ETB 5.00\n"_s, noBody, date},
        {2, bank, u"   "_s, noBody, date},
        {3, bank, u""_s, noBody, date},
        {4, bank, std::nullopt, "no marker"_ba, date},
        {5, person, u"Selam"_s, noBody, date},
        {6, shortCode, u"Your code"_s, noBody, date},
    };
    for (const MessageRow &row : rows)
        database.addMessage(row);

    const qint64 receivedMs = 731'000'000'123 + appleEpochOffsetMs;
    const QList<RawRecord> expected = {
        {1, u"CBE"_s, u"  Credited ETB 5.00\n"_s, receivedMs},
        {2, u"CBE"_s, u"   "_s, receivedMs}, // only spaces: still a text
        {6, u"8994"_s, u"Your code"_s, receivedMs},
    };
    const QList<RawRecord> records = scan();
    ASSERT_EQ(records.size(), expected.size());
    for (qsizetype index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(records[index].rowId, expected[index].rowId);
        EXPECT_EQ(records[index].sender, expected[index].sender) << expected[index].rowId;
        EXPECT_EQ(records[index].text, expected[index].text) << expected[index].rowId;
    }
}

// Messages dates were seconds since 2001 before macOS 10.13 and iOS 11, nanoseconds since; an
// older phone's backup still holds seconds. NULL gives no time at all.
TEST_F(MessageScanTest, ReadsDatesInSecondsOrNanosecondsAndNoDateAsNone)
{
    const struct
    {
        const char *name;
        std::optional<qint64> date;
        std::optional<qint64> sinceEpochMs; // milliseconds after 2001-01-01T00:00:00Z
    } cases[] = {
        {"nanoseconds of 2024", 731'000'000'123'456'789, 731'000'000'123},
        {"seconds of 2016", 500'000'000, 500'000'000'000},
        {"one second", 1, 1000},
        {"the last date in seconds", 99'999'999'999, 99'999'999'999'000},
        {"the first in nanoseconds", 100'000'000'000, 100'000},
        {"zero", 0, 0},
        {"a nanosecond before 2001 truncates toward zero", -1, 0},
        {"before 2001 in nanoseconds", -1'500'000, -1},
        {"a large negative is nanoseconds too", -500'000'000'000, -500'000},
        {"NULL", std::nullopt, std::nullopt},
    };
    {
        TestDatabase database(databasePath());
        const qint64 bank = database.addHandle(u"CBE"_s);
        qint64 rowId = 0;
        for (const auto &testCase : cases)
            database.addMessage(
                {++rowId, bank, QString::fromLatin1(testCase.name), {}, testCase.date});
    }
    const QList<RawRecord> records = scan();
    ASSERT_EQ(records.size(), std::size(cases));
    for (qsizetype index = 0; index < records.size(); ++index) {
        const auto &testCase = cases[index];
        const std::optional<qint64> expected =
            testCase.sinceEpochMs ? std::optional(*testCase.sinceEpochMs + appleEpochOffsetMs)
                                  : std::nullopt;
        EXPECT_EQ(std::optional<qint64>(records[index].receivedMs), expected) << testCase.name;
    }
}

// A sender's filter tag is not part of it: a person's number filed under Transactions is
// still a person's, left out of the scan and of the snapshot's count alike.
TEST_F(MessageScanTest, FilterTaggedSendersAreJudgedWithoutTheirTag)
{
    const struct
    {
        QString sender;
        bool candidate;
    } cases[] = {
        {u"CBE(smsft)"_s, true},
        {u"AWASHBANK(filtered)"_s, true},
        {u"53849(smsft_fi)"_s, true},
        {u"56249(smsfp)"_s, true},
        {u"CBE"_s, true},
        {u"+251912712345(smsft)"_s, false},
        {u"+251912712345"_s, false},
        {u"+251 (91) 271 2345"_s, false},
    };
    QStringList expected;
    {
        TestDatabase database(databasePath());
        qint64 rowId = 0;
        for (const auto &testCase : cases) {
            database.addMessage({++rowId,
                                 database.addHandle(testCase.sender),
                                 u"text"_s,
                                 {},
                                 731'000'000'000'000'000});
            if (testCase.candidate)
                expected.append(testCase.sender);
        }
    }
    QStringList scanned;
    for (const RawRecord &record : scan())
        scanned.append(record.sender);
    // Kept as stored, tag included.
    EXPECT_EQ(scanned, expected);
    EXPECT_EQ(MessageStore(databasePath()).snapshot().count, expected.size());
}

// Each batch starts past the highest row id of the one before, which only moves on while ROWID
// holds integers. A file whose ROWID column holds anything else must fail with a message that
// names the column, neither reading the same rows over and over nor quietly reading nothing.
TEST_F(MessageScanTest, RowIdsThatAreNotIntegersFailTheScanNamingTheColumn)
{
    constexpr qint64 tableRows = 1501;
    const struct
    {
        const char *name;
        const char *table;
        const char *rows;
    } cases[] = {
        {"REAL row ids from 1.0005 to 1.75, then 3",
         "CREATE TABLE message (ROWID REAL, handle_id INTEGER, text TEXT, attributedBody BLOB,"
         " date INTEGER, is_from_me INTEGER, is_read INTEGER, service TEXT);",
         "INSERT INTO message (ROWID, handle_id, text, date, service)"
         " WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1499)"
         " SELECT 1.0005 + i * 0.0005, 1, 'Debited ETB ' || i, i, 'SMS' FROM n;"
         "INSERT INTO message (ROWID, handle_id, text, date, service)"
         " VALUES (3, 1, 'Credited ETB 5', 0, 'SMS');"},
        {"text row ids in an untyped column",
         "CREATE TABLE message (ROWID, handle_id INTEGER, text TEXT, attributedBody BLOB,"
         " date INTEGER, is_from_me INTEGER, is_read INTEGER, service TEXT);",
         "INSERT INTO message (ROWID, handle_id, text, date, service)"
         " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1501)"
         " SELECT CAST(i AS TEXT), 1, 'Debited ETB ' || i, i, 'SMS' FROM n;"},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QFile::remove(databasePath());
        {
            TestDatabase database(databasePath(), testCase.table);
            database.addHandle(u"CBE"_s);
            database.execute(testCase.rows);
        }
        try {
            const QList<RawRecord> records =
                readMessages(databasePath(), [](qint64 rowsRead, qint64) {
                    // Ends a scan that reads rows again before it takes all the memory.
                    if (rowsRead > tableRows)
                        throw std::runtime_error("read more rows than the table holds");
                });
            ADD_FAILURE() << "the scan succeeded with " << records.size() << " records";
        } catch (const MessageStoreException &exception) {
            EXPECT_EQ(exception.kind(), MessageStoreErrorKind::query);
            EXPECT_TRUE(exception.message().contains(u"ROWID"_s))
                << exception.message().toStdString();
        } catch (const std::runtime_error &failure) {
            ADD_FAILURE() << failure.what();
        }
    }
}

TEST_F(MessageScanTest, StoreFailuresReachTheCaller)
{
    try {
        readMessages(databasePath());
        FAIL() << "scanning a missing database succeeded";
    } catch (const MessageStoreException &exception) {
        EXPECT_EQ(exception.kind(), MessageStoreErrorKind::missing);
    }
}

} // namespace
