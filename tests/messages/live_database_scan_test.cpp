#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <set>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include "messages/message_scan.h"
#include "messages/message_store_exception.h"
#include "test_database.h"

using namespace korvis;
using namespace korvis::testing;
using namespace Qt::StringLiterals;

namespace {

const QString changingMessage = u"Database error: the database kept changing while it was read; "
                                "try again when Messages is idle"_s;

// Rows enough that a scan reads them in two halves on two threads.
constexpr int rowsAtStart = 60'000;

// Another program's connection to the database that commits rows in a loop and moves them
// from the log into the file as it goes, as Messages does while it receives a burst of them.
class Writer
{
public:
    Writer(const QString &path, qint64 firstRowId)
        : m_committed(firstRowId - 1)
    {
        if (sqlite3_open(QFile::encodeName(path).constData(), &m_connection) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_connection));
        execute("PRAGMA wal_autocheckpoint = 0");
        m_thread = std::thread([this] { run(); });
    }

    ~Writer()
    {
        m_stop = true;
        m_thread.join();
        sqlite3_close(m_connection);
    }

    // The highest row id committed so far: every row up to it is in the database.
    qint64 committed() const { return m_committed; }
    const std::string &failure() const { return m_failure; }

private:
    void execute(const char *statement)
    {
        if (sqlite3_exec(m_connection, statement, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_connection));
    }

    void run()
    {
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(m_connection,
                           "INSERT INTO message (ROWID, handle_id, text, date, service)"
                           " VALUES (?, 1, 'Credited ETB ' || ?, 731000000000000000, 'SMS')",
                           -1, &insert, nullptr);
        try {
            for (int commit = 1; !m_stop; ++commit) {
                execute("BEGIN");
                const qint64 first = m_committed + 1;
                for (qint64 rowId = first; rowId < first + 200; ++rowId) {
                    sqlite3_bind_int64(insert, 1, rowId);
                    sqlite3_bind_int64(insert, 2, rowId);
                    if (sqlite3_step(insert) != SQLITE_DONE)
                        throw std::runtime_error(sqlite3_errmsg(m_connection));
                    sqlite3_reset(insert);
                }
                execute("COMMIT");
                m_committed = first + 199;
                if (commit % 5 == 0)
                    execute("PRAGMA wal_checkpoint(TRUNCATE)");
                // Bursts with pauses between them, so that some scans find the files still.
                if (commit % 20 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(150));
            }
        } catch (const std::exception &error) {
            m_failure = error.what();
        }
        sqlite3_finalize(insert);
    }

    sqlite3 *m_connection = nullptr;
    std::atomic<bool> m_stop = false;
    std::atomic<qint64> m_committed;
    std::string m_failure;
    std::thread m_thread;
};

// A scan reads the database without a lock while another program writes and checkpoints it,
// so pages may change under it. Each scan either gives a list read at one moment (every row
// committed before it began, each row once) or says that the database kept changing.
TEST(LiveDatabaseScan, WhileAnotherProgramWritesAndCheckpointsEveryScanIsWholeOrRefused)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(u"chat.db"_s);
    {
        TestDatabase database(path);
        database.execute("PRAGMA journal_mode = WAL");
        database.addTextRows(1, rowsAtStart, database.addHandle(u"CBE"_s));
        database.execute("PRAGMA wal_checkpoint(TRUNCATE)");
    }

    Writer writer(path, rowsAtStart + 1);
    int whole = 0;
    int refused = 0;
    for (int scan = 0; scan < 40; ++scan) {
        SCOPED_TRACE(scan);
        const qint64 committedBefore = writer.committed();
        try {
            const QList<RawRecord> records = readMessages(path);
            EXPECT_GE(records.size(), committedBefore);
            std::set<qint64> rowIds;
            for (const RawRecord &record : records)
                rowIds.insert(record.rowId);
            EXPECT_EQ(qsizetype(rowIds.size()), records.size()) << "a row read twice";
            ++whole;
        } catch (const MessageStoreException &failure) {
            EXPECT_EQ(failure.message(), changingMessage);
            ++refused;
        }
    }
    EXPECT_GT(writer.committed(), rowsAtStart) << "the writer never wrote";
    EXPECT_EQ(writer.failure(), "");
    std::cout << whole << " whole scans, " << refused << " refused\n";
}

// Another database put in the file's place in the middle of a scan (as a restore from a copy
// does): the list comes from one of the two files, never from both.
TEST(LiveDatabaseScan, AFileReplacedDuringTheScanIsReadWholeOrRefused)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(u"chat.db"_s);
    const QString replacement = folder.filePath(u"replacement.db"_s);
    {
        TestDatabase database(path);
        database.addTextRows(1, 30'000, database.addHandle(u"CBE"_s));
        TestDatabase other(replacement);
        const qint64 bank = other.addHandle(u"AWASHBANK"_s);
        other.addTextRows(1, 25'000, bank);
    }

    bool replaced = false;
    QList<RawRecord> records;
    try {
        records = readMessages(path, [&](qint64, qint64) {
            if (!replaced)
                replaced = std::rename(QFile::encodeName(replacement).constData(),
                                       QFile::encodeName(path).constData())
                           == 0;
        });
    } catch (const MessageStoreException &failure) {
        EXPECT_EQ(failure.message(), changingMessage);
        return;
    }
    ASSERT_TRUE(replaced);
    // Both files hold the same row ids; the senders tell which file a row came from.
    qsizetype original = 0;
    qsizetype replacing = 0;
    for (qsizetype index = 0; index < records.size(); ++index) {
        ASSERT_EQ(records[index].rowId, index + 1);
        ++(records[index].sender == u"CBE"_s ? original : replacing);
    }
    EXPECT_TRUE((original == 30'000 && replacing == 0) || (original == 0 && replacing == 25'000))
        << original << " rows of the file, " << replacing << " of its replacement";
}

} // namespace
