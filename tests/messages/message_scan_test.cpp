#include <functional>
#include <optional>
#include <set>
#include <stdexcept>

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "messages/message_scan.h"
#include "messages/message_store.h"
#include "test_database.h"

using namespace korvis;
using namespace korvis::testing;
using namespace Qt::StringLiterals;

namespace {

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
// starts bounds it, so it ends however many rows arrive. The file is opened as unchanging, so a
// change may land before or after what the scan sees of it: either outcome is consistent
// (every row once, in order, none skipped), a mix of the two is not.
TEST_F(MessageScanTest, ChangesDuringTheScanKeepItFiniteAndConsistent)
{
    const struct
    {
        const char *name;
        // Runs after each batch read, with the number of batches read so far.
        std::function<void(TestDatabase &, qint64 bank, int reads)> change;
        // The records the scan may return: the rows before the change, or after it.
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
         {1500, 3000}},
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
        const QList<RawRecord> records = readMessages(
            databasePath(), [&](qint64, qint64) { testCase.change(database, bank, ++reads); });
        EXPECT_LE(reads, 3);
        EXPECT_TRUE(testCase.records.contains(records.size())) << records.size();
        for (qsizetype index = 0; index < records.size(); ++index)
            ASSERT_EQ(records[index].rowId, index + 1);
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
        ASSERT_EQ(records.size(), expectedRows.size());
        for (qsizetype index = 0; index < records.size(); ++index)
            ASSERT_EQ(records[index].rowId, expectedRows[index]) << "at " << index;
        ASSERT_FALSE(m_reports.isEmpty());
        for (qsizetype index = 1; index < m_reports.size(); ++index) {
            EXPECT_GE(m_reports[index].first, m_reports[index - 1].first);
            EXPECT_GE(m_reports[index].second, m_reports[index - 1].second);
        }
        EXPECT_EQ(m_reports.back(), (std::pair<qint64, qint64>{60'000, records.size()}));
    }
}

TEST_F(MessageScanTest, KeepsCandidatesAsReadAndConvertsTheirDates)
{
    TestDatabase database(databasePath());
    const qint64 bank = database.addHandle(u"CBE"_s);
    const qint64 shortCode = database.addHandle(u"8994"_s);
    const qint64 person = database.addHandle(u"+1 (415) 555-0123"_s);
    const std::optional<QByteArray> noBody;
    const MessageRow rows[] = {
        {1, bank, u"  Credited ETB 5.00\n"_s, noBody, 0},
        {2, bank, u"   "_s, noBody, -1},
        {3, bank, u""_s, noBody, 1},
        {4, bank, std::nullopt, "no marker"_ba, 2},
        {5, person, u"Selam"_s, noBody, 3},
        {6, shortCode, u"Your code"_s},
        {7, bank, u"late"_s, noBody, 731'000'000'123'456'789},
        {8, bank, u"before 2001"_s, noBody, -1'500'000},
        {9, bank, u"seconds"_s, noBody, 700'000'000},
    };
    for (const MessageRow &row : rows)
        database.addMessage(row);

    const QList<RawRecord> records = scan();
    const QList<RawRecord> expected = {
        {1, u"CBE"_s, u"  Credited ETB 5.00\n"_s, 978'307'200'000},
        {2, u"CBE"_s, u"   "_s, 978'307'200'000},        // -1 ns truncates to 0 ms
        {6, u"8994"_s, u"Your code"_s, 978'307'200'000}, // a NULL date reads as 0
        {7, u"CBE"_s, u"late"_s, 731'000'000'123 + 978'307'200'000},
        {8, u"CBE"_s, u"before 2001"_s, -1 + 978'307'200'000}, // toward zero, not down
        {9, u"CBE"_s, u"seconds"_s, 700 + 978'307'200'000},
    };
    ASSERT_EQ(records.size(), expected.size());
    for (qsizetype index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(records[index].rowId, expected[index].rowId);
        EXPECT_EQ(records[index].sender, expected[index].sender) << expected[index].rowId;
        EXPECT_EQ(records[index].text, expected[index].text) << expected[index].rowId;
        EXPECT_EQ(records[index].receivedMs, expected[index].receivedMs) << expected[index].rowId;
    }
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
