#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include "messages/content_vfs.h"
#include "messages/message_scan.h"
#include "messages/message_source.h"
#include "messages/message_store.h"
#include "messages/wal_overlay.h"
#include "test_database.h"

using namespace korvis;
using namespace korvis::testing;
using namespace Qt::StringLiterals;

namespace {

// Every file of a folder with its bytes and modification time, to show that reading changed
// nothing and added nothing.
QMap<QString, QPair<QByteArray, qint64>> folderState(const QString &folder)
{
    QMap<QString, QPair<QByteArray, qint64>> state;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile file(entry.filePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        state.insert(entry.fileName(),
                     {QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256),
                      entry.lastModified().toMSecsSinceEpoch()});
    }
    return state;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QList<qint64> rowIds(const QList<RawRecord> &records)
{
    QList<qint64> ids;
    for (const RawRecord &record : records)
        ids.append(record.rowId);
    return ids;
}

QList<qint64> range(qint64 first, qint64 last)
{
    QList<qint64> ids;
    for (qint64 id = first; id <= last; ++id)
        ids.append(id);
    return ids;
}

class WriteAheadLogTest : public ::testing::Test
{
protected:
    QString databasePath() const { return m_folder.filePath(u"chat.db"_s); }
    QString walPath() const { return databasePath() + u"-wal"_s; }

    // A database in log mode with rows 1–3 checkpointed into the file and rows 4–5 committed
    // only to the log, which stays open (and so is never checkpointed) while `database` lives.
    std::unique_ptr<TestDatabase> databaseWithLoggedRows()
    {
        auto database = std::make_unique<TestDatabase>(databasePath());
        const qint64 handle = database->addHandle(u"CBE"_s);
        database->execute("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;");
        database->addTextRows(1, 3, handle);
        database->execute("PRAGMA wal_checkpoint(TRUNCATE)");
        database->addTextRows(4, 2, handle);
        return database;
    }

    QTemporaryDir m_folder;
};

TEST_F(WriteAheadLogTest, CommittedRowsOfTheLogAreReadAndTheFolderStaysUntouched)
{
    const auto database = databaseWithLoggedRows();
    ASSERT_GT(QFileInfo(walPath()).size(), writeAheadLogHeaderSize);
    const auto before = folderState(m_folder.path());

    const MessageStore store(databasePath());
    EXPECT_EQ(store.snapshot(), (MessageSnapshot{5, 5}));
    EXPECT_EQ(store.read(0, 10).size(), 5);
    EXPECT_EQ(rowIds(readMessages(databasePath())), range(1, 5));

    // No -shm or journal of ours, no byte or time changed.
    EXPECT_EQ(folderState(m_folder.path()), before);
}

TEST_F(WriteAheadLogTest, FramesOfATransactionStillOpenAreLeftOut)
{
    const auto database = databaseWithLoggedRows();
    // A tiny page cache makes SQLite spill the open transaction's pages into the log before
    // any commit frame is written.
    database->execute("PRAGMA cache_size = 2; BEGIN");
    const qint64 handle = 1;
    const qint64 walBefore = QFileInfo(walPath()).size();
    for (int row = 0; row < 400; ++row)
        database->addMessage({100 + row, handle, QString(200, u'x'), {}, 1});
    ASSERT_GT(QFileInfo(walPath()).size(), walBefore) << "the open transaction did not spill";

    EXPECT_EQ(rowIds(readMessages(databasePath())), range(1, 5));
    database->execute("COMMIT");
    EXPECT_EQ(readMessages(databasePath()).size(), 405);
}

TEST_F(WriteAheadLogTest, DatabaseWholeInTheLogIsRead)
{
    // Nothing checkpointed: the file holds only the empty tables SQLite wrote before switching
    // modes, the log every row and the pages that grew the database.
    auto database = std::make_unique<TestDatabase>(databasePath());
    database->execute("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;");
    database->addTextRows(1, 2000, database->addHandle(u"CBE"_s));
    ASSERT_LE(QFileInfo(databasePath()).size(), 4 * 4096);

    EXPECT_EQ(rowIds(readMessages(databasePath())), range(1, 2000));
}

// Copies of a database file and its log, edited, then read as chat.db: what SQLite's own
// recovery would make of them.
class EditedLogTest : public WriteAheadLogTest
{
protected:
    void SetUp() override
    {
        const auto database = databaseWithLoggedRows();
        const qint64 handle = 1;
        database->addTextRows(6, 2, handle); // a second transaction in the log
        m_database = fileBytes(databasePath());
        m_wal = fileBytes(walPath());
    }

    QList<qint64> readWith(const QByteArray &wal)
    {
        const QString path = m_copies.filePath(u"chat.db"_s);
        writeFile(path, m_database);
        writeFile(path + u"-wal"_s, wal);
        return rowIds(readMessages(path));
    }

    qint64 pageSize() const { return 4096; }
    qint64 frameSize() const { return 24 + pageSize(); }
    // The frames of the log, which is header + frames.
    qint64 frameCount() const { return (m_wal.size() - 32) / frameSize(); }

    QByteArray m_database;
    QByteArray m_wal;
    QTemporaryDir m_copies;
};

TEST_F(EditedLogTest, ReadsEveryCommittedTransaction)
{
    EXPECT_EQ(readWith(m_wal), range(1, 7));
}

TEST_F(EditedLogTest, TransactionCutShortBeforeItsCommitIsLeftOut)
{
    // The second transaction's last frame is its commit frame.
    EXPECT_EQ(readWith(m_wal.first(m_wal.size() - frameSize())), range(1, 5));
}

TEST_F(EditedLogTest, BrokenChecksumEndsTheLogThere)
{
    QByteArray wal = m_wal;
    // A byte inside the page data of the last frame.
    wal[wal.size() - 100] = char(wal[wal.size() - 100] ^ 0x5a);
    EXPECT_EQ(readWith(wal), range(1, 5));
}

TEST_F(EditedLogTest, FramesOfAnOlderLogGenerationAreLeftOut)
{
    QByteArray wal = m_wal;
    // Another salt in the header: every frame now belongs to another generation of the log. The
    // header's own checksum is of no help here, so it is made to match.
    wal[16] = char(wal[16] ^ 0x01);
    const QByteArray recomputed = [&] {
        // Checksum of the first 24 header bytes in the byte order of the magic (big-endian
        // words for 0x377f0683, little-endian for 0x377f0682).
        const bool bigEndian = quint8(wal[3]) == 0x83;
        quint32 first = 0;
        quint32 second = 0;
        const auto word = [&](int at) {
            const auto *b = reinterpret_cast<const unsigned char *>(wal.constData() + at);
            return bigEndian
                       ? quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3]
                       : quint32(b[3]) << 24 | quint32(b[2]) << 16 | quint32(b[1]) << 8 | b[0];
        };
        for (int at = 0; at < 24; at += 8) {
            first += word(at) + second;
            second += word(at + 4) + first;
        }
        QByteArray sums(8, '\0');
        for (int byte = 0; byte < 4; ++byte) {
            sums[byte] = char(first >> (24 - 8 * byte));
            sums[4 + byte] = char(second >> (24 - 8 * byte));
        }
        return sums;
    }();
    wal.replace(24, 8, recomputed);
    EXPECT_EQ(readWith(wal), range(1, 3));
}

TEST_F(EditedLogTest, LogWithoutAValidHeaderAddsNothing)
{
    QByteArray wal = m_wal;
    wal[0] = 0;
    EXPECT_EQ(readWith(wal), range(1, 3));
    EXPECT_EQ(readWith(m_wal.first(32)), range(1, 3));
}

TEST_F(EditedLogTest, LogOfAnotherPageSizeIsAnError)
{
    QByteArray database = m_database;
    database[16] = 0x20; // 8192-byte pages in the file's header, 4096 in the log's
    database[17] = 0x00;
    m_database = database;
    try {
        readWith(m_wal);
        FAIL() << "a log of another page size was read";
    } catch (const MessageStoreException &error) {
        EXPECT_EQ(error.kind(), MessageStoreErrorKind::query);
        EXPECT_TRUE(error.message().contains(u"write-ahead log"_s))
            << error.message().toStdString();
    }
}

// A database held in memory, shown through the content reader as a phone backup's is.
class BytesContent final : public DatabaseContent
{
public:
    explicit BytesContent(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {}
    qint64 size() const override { return m_bytes.size(); }
    bool read(qint64 offset, char *into, qint64 length) const noexcept override
    {
        std::memcpy(into, m_bytes.constData() + offset, size_t(length));
        return true;
    }

private:
    QByteArray m_bytes;
};

TEST_F(EditedLogTest, ImageWithItsLogReadsAsTheFileDoes)
{
    const MessageSource image =
        MessageSource::databaseImage(u"test image"_s, std::make_shared<BytesContent>(m_database),
                                     std::make_shared<BytesContent>(m_wal));
    EXPECT_TRUE(image.isImage());
    EXPECT_EQ(image.description(), u"test image"_s);
    EXPECT_EQ(rowIds(readMessages(image)), range(1, 7));
    // Without the log, the file's own rows.
    EXPECT_EQ(rowIds(readMessages(MessageSource::databaseImage(
                  u"file only"_s, std::make_shared<BytesContent>(m_database)))),
              range(1, 3));
}

TEST(DatabaseContentReader, ContentThatIsNoDatabaseFailsToRead)
{
    const MessageSource image = MessageSource::databaseImage(
        u"noise"_s, std::make_shared<BytesContent>(QByteArray(8192, 'k')));
    EXPECT_THROW(MessageStore(image).snapshot(), MessageStoreException);
}

} // namespace
