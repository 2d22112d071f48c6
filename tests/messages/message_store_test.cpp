#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include "../support/unreadable_file.h"
#include "messages/message_store.h"
#include "sqlite/database_uri.h"
#include "test_database.h"

using namespace korvis;
using namespace korvis::testing;
using namespace Qt::StringLiterals;

namespace {

const QString deniedText = u"Reading ~/Library/Messages/chat.db needs Full Disk Access."_s;
const QString missingText =
    u"chat.db isn't here yet \u2014 set up iMessage / SMS forwarding on this Mac first."_s;

QByteArray archived(const QByteArray &payload)
{
    return "\x04\x0bstreamtyped\x84\x84NSString\x01\x94\x84\x01+"_ba + char(payload.size())
           + payload + "\x86\x84"_ba;
}

MessageStoreException thrownBy(const auto &operation)
{
    try {
        operation();
    } catch (const MessageStoreException &exception) {
        return exception;
    }
    throw std::runtime_error("no MessageStoreException was thrown");
}

// Sets or unsets HOME for one test and puts the old value back.
class HomeOverride
{
public:
    explicit HomeOverride(const std::optional<QByteArray> &value)
        : m_saved(qEnvironmentVariableIsSet("HOME") ? std::optional(qgetenv("HOME")) : std::nullopt)
    {
        set(value);
    }
    ~HomeOverride() { set(m_saved); }

private:
    static void set(const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv("HOME", *value);
        else
            qunsetenv("HOME");
    }

    std::optional<QByteArray> m_saved;
};

class MessageStoreTest : public ::testing::Test
{
protected:
    QString databasePath() const { return m_folder.filePath(u"chat.db"_s); }

    // chat.db where macOS keeps it, with HOME in the test's folder.
    QString usualPath() const
    {
        EXPECT_TRUE(QDir(m_folder.path()).mkpath(u"Library/Messages"_s));
        return m_folder.filePath(u"Library/Messages/chat.db"_s);
    }

    QTemporaryDir m_folder;
    const HomeOverride m_home{m_folder.path().toUtf8()};
};

TEST(MessageStorePath, DefaultPathFollowsHome)
{
    {
        const HomeOverride home("/Users/abebe"_ba);
        EXPECT_EQ(MessageStore::defaultPath(), u"/Users/abebe/Library/Messages/chat.db"_s);
    }
    const HomeOverride home(std::nullopt);
    EXPECT_EQ(MessageStore::defaultPath(), u"/Library/Messages/chat.db"_s);
    ASSERT_FALSE(QFile::exists(MessageStore::defaultPath()));
    const MessageStoreException failure =
        thrownBy([] { MessageStore(MessageStore::defaultPath()).snapshot(); });
    EXPECT_EQ(failure.kind(), MessageStoreErrorKind::missing);
}

// The texts about chat.db were written for chat.db where macOS keeps it; a path given in its
// place is named, with what is wrong with it.
TEST_F(MessageStoreTest, WhatIsWrongWithThePathIsSaid)
{
    const QString folder = m_folder.filePath(u"Messages"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString notes = m_folder.filePath(u"notes.txt"_s);
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
    }
    const QString gone = m_folder.filePath(u"gone.db"_s);
    struct Case
    {
        const char *name;
        QString path;
        MessageStoreErrorKind kind;
        QString message;
    };
    const Case cases[] = {
        {"nothing at the usual place", usualPath(), MessageStoreErrorKind::missing, missingText},
        {"nothing at a given path", gone, MessageStoreErrorKind::missing,
         u"There is no file at %1."_s.arg(gone)},
        {"a folder", folder, MessageStoreErrorKind::notAFile,
         u"%1 is a folder, not a Messages database."_s.arg(folder)},
        {"not a database", notes, MessageStoreErrorKind::notADatabase,
         u"%1 is not a database."_s.arg(notes)},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const MessageStore store(testCase.path);
        for (const MessageStoreException &failure :
             {thrownBy([&] { store.snapshot(); }), thrownBy([&] { store.read(0, 10); })}) {
            EXPECT_EQ(failure.kind(), testCase.kind);
            EXPECT_EQ(failure.message(), testCase.message);
            EXPECT_EQ(failure.path(), testCase.path);
        }
    }
}

// Where macOS keeps chat.db, a refused read means Full Disk Access; any other file is closed
// to this user by its own permissions, and says so.
TEST_F(MessageStoreTest, FileThatMayNotBeReadIsDeniedOnlyWhereMacOSKeepsIt)
{
    const QString usual = usualPath();
    const QString elsewhere = databasePath();
    if (!makeUnreadable(usual) || !makeUnreadable(elsewhere))
        GTEST_SKIP() << "no way to make an unreadable file here";

    const MessageStoreException refused = thrownBy([&] { MessageStore(usual).snapshot(); });
    EXPECT_EQ(refused.kind(), MessageStoreErrorKind::denied);
    EXPECT_EQ(refused.message(), deniedText);

    const MessageStoreException closed = thrownBy([&] { MessageStore(elsewhere).snapshot(); });
    EXPECT_EQ(closed.kind(), MessageStoreErrorKind::unreadable);
    EXPECT_EQ(closed.message(), u"Couldn't read %1: Permission denied."_s.arg(elsewhere));
}

// The file passes the read probe but SQLite cannot open it (its path is longer than SQLite's
// limit for file names): the failure comes from SQLite's open with code 14 and still reads as
// refused access. Unlike permissions, this holds for every user, root included.
TEST_F(MessageStoreTest, SqliteRefusingToOpenTheFileIsDenied)
{
    QString folder = m_folder.path();
    for (int level = 0; level < 3; ++level)
        folder += u'/' + QString(200, u'd');
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + u"/chat.db"_s;
    QFile file(path); // empty: what it holds does not matter, SQLite never gets to read it
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const MessageStoreException failure = thrownBy([&] { MessageStore(path).snapshot(); });
    EXPECT_EQ(failure.kind(), MessageStoreErrorKind::denied);
    EXPECT_EQ(failure.message(), deniedText);
}

struct SqliteFailureCase
{
    int resultCode;
    MessageStoreErrorKind kind;
};

TEST(MessageStoreException, SqliteFailuresMapByTheirPrimaryCode)
{
    const SqliteFailureCase cases[] = {
        {SQLITE_PERM, MessageStoreErrorKind::denied},
        {SQLITE_CANTOPEN, MessageStoreErrorKind::denied},
        {SQLITE_AUTH, MessageStoreErrorKind::denied},
        {SQLITE_CANTOPEN_ISDIR, MessageStoreErrorKind::denied},
        {SQLITE_CANTOPEN_NOTEMPDIR, MessageStoreErrorKind::denied},
        {SQLITE_AUTH_USER, MessageStoreErrorKind::denied},
        {SQLITE_ERROR, MessageStoreErrorKind::cannotOpen},
        {SQLITE_NOTADB, MessageStoreErrorKind::notADatabase},
        {SQLITE_CORRUPT, MessageStoreErrorKind::cannotOpen},
        {SQLITE_NOMEM, MessageStoreErrorKind::cannotOpen},
        {SQLITE_IOERR_READ, MessageStoreErrorKind::cannotOpen},
        {SQLITE_READONLY_CANTINIT, MessageStoreErrorKind::cannotOpen},
        // Extended codes keep their primary code in the low byte only.
        {SQLITE_CANTOPEN | (5 << 8), MessageStoreErrorKind::denied},
        {(SQLITE_CANTOPEN << 8) | SQLITE_BUSY, MessageStoreErrorKind::cannotOpen},
    };
    for (const SqliteFailureCase &testCase : cases) {
        const MessageStoreException exception =
            MessageStoreException::fromSqliteFailure(testCase.resultCode, u"why"_s);
        EXPECT_EQ(exception.kind(), testCase.kind) << testCase.resultCode;
        if (testCase.kind == MessageStoreErrorKind::denied) {
            EXPECT_EQ(exception.detail(), std::nullopt) << testCase.resultCode;
            EXPECT_EQ(exception.message(), deniedText);
        } else if (testCase.kind == MessageStoreErrorKind::notADatabase) {
            EXPECT_EQ(exception.message(), u"chat.db is not a database."_s);
        } else {
            EXPECT_EQ(exception.detail(), u"why"_s) << testCase.resultCode;
            EXPECT_EQ(exception.message(), u"Couldn't open chat.db: why"_s);
        }
    }
}

TEST(MessageStoreException, MessagesAreTheUserFacingTexts)
{
    using Kind = MessageStoreErrorKind;
    const HomeOverride home("/Users/abebe"_ba);
    const QString usual = u"/Users/abebe/Library/Messages/chat.db"_s;
    const QString given = u"/Volumes/Old Mac/chat copy.db"_s;
    const struct
    {
        MessageStoreException exception;
        QString message;
    } cases[] = {
        {MessageStoreException(Kind::denied), deniedText},
        {MessageStoreException(Kind::missing), missingText},
        {MessageStoreException(Kind::cannotOpen, u"disk I/O error"_s),
         u"Couldn't open chat.db: disk I/O error"_s},
        {MessageStoreException(Kind::query, u"no such table: message"_s),
         u"Database error: no such table: message"_s},
        // The same failures of chat.db where macOS keeps it, however its path is written.
        {MessageStoreException(Kind::missing, std::nullopt, usual), missingText},
        {MessageStoreException(Kind::cannotOpen, u"disk I/O error"_s,
                               u"/Users/abebe/Library/../Library/Messages/chat.db"_s),
         u"Couldn't open chat.db: disk I/O error"_s},
        // A file given in its place is named.
        {MessageStoreException(Kind::denied, std::nullopt, given), deniedText},
        {MessageStoreException(Kind::missing, std::nullopt, given),
         u"There is no file at /Volumes/Old Mac/chat copy.db."_s},
        {MessageStoreException(Kind::cannotOpen, u"disk I/O error"_s, given),
         u"Couldn't open /Volumes/Old Mac/chat copy.db: disk I/O error"_s},
        {MessageStoreException(Kind::query, u"no such table: message"_s, given),
         u"Database error: no such table: message"_s},
        {MessageStoreException(Kind::notAFile, u"a folder"_s, given),
         u"/Volumes/Old Mac/chat copy.db is a folder, not a Messages database."_s},
        {MessageStoreException(Kind::notADatabase, u"file is not a database"_s, given),
         u"/Volumes/Old Mac/chat copy.db is not a database."_s},
        {MessageStoreException(Kind::unreadable, u"Permission denied"_s, given),
         u"Couldn't read /Volumes/Old Mac/chat copy.db: Permission denied."_s},
    };
    for (const auto &testCase : cases) {
        EXPECT_EQ(testCase.exception.message(), testCase.message);
        EXPECT_STREQ(testCase.exception.what(), testCase.message.toUtf8().constData());
    }
    // The contraction keeps a plain apostrophe; the dash is an em dash.
    EXPECT_EQ(missingText.toUtf8(),
              "chat.db isn't here yet \xe2\x80\x94 set up iMessage / SMS forwarding on this Mac "
              "first."_ba);
}

TEST_F(MessageStoreTest, DatabaseWithoutTheMessageTableIsAQueryFailure)
{
    QFile file(databasePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)); // an empty file is an empty database
    file.close();
    const MessageStoreException failure =
        thrownBy([&] { MessageStore(databasePath()).read(0, 10); });
    EXPECT_EQ(failure.kind(), MessageStoreErrorKind::query);
    EXPECT_EQ(failure.message(), u"Database error: no such table: message"_s);
}

TEST_F(MessageStoreTest, ReadsTextsDecodesBodiesAndSkipsRowsWithoutSender)
{
    TestDatabase database(databasePath());
    const qint64 bank = database.addHandle(u"CBE"_s);
    const qint64 noId = database.addHandle(std::nullopt);
    const qint64 person = database.addHandle(u"+251911223344"_s);
    const std::optional<QString> none;
    const std::optional<QByteArray> noBody;
    const QByteArray hello = archived("hello"_ba);
    const QByteArray other = archived("other"_ba);

    const MessageRow rows[] = {
        {10, bank, u"plain"_s, noBody, 731'000'000'123'456'789},
        {11, bank, QString(2, QChar(0)), hello, 5},
        {12, bank, none, hello, 6},
        {13, bank, u""_s, noBody, 7},
        {14, bank, none, noBody, 8, "SMS", QString::fromLatin1(archived("text"_ba))},
        {15, bank, QStringLiteral("a\0b\0"), noBody, 9},
        {16, bank, u"text wins"_s, other, 10},
        {17, bank, none, "no marker here"_ba, 11},
        {18, bank, u"undated"_s},
        {19, bank, u"   "_s, noBody, 12},
        {20, bank, u"over iMessage"_s, noBody, 13, "iMessage"},
        {21, bank, none, noBody, 14},
        {22, 99, u"handle row missing"_s, noBody, 15},
        {29, person, u"Selam"_s, noBody, 16},
        {30, noId, u"sender unknown"_s, noBody, 17},
    };
    for (const MessageRow &row : rows)
        database.addMessage(row);

    const MessageStore store(databasePath());
    const QList<RawMessage> expected = {
        {10, u"CBE"_s, u"plain"_s, 731'000'000'123'456'789},
        {11, u"CBE"_s, u"hello"_s, 5},
        {12, u"CBE"_s, u"hello"_s, 6},
        {13, u"CBE"_s, u""_s, 7},
        {14, u"CBE"_s, u""_s, 8},
        {15, u"CBE"_s, u"ab"_s, 9},
        {16, u"CBE"_s, u"text wins"_s, 10},
        {17, u"CBE"_s, u""_s, 11},
        {18, u"CBE"_s, u"undated"_s, std::nullopt},
        {19, u"CBE"_s, u"   "_s, 12},
        {29, u"+251911223344"_s, u"Selam"_s, 16},
    };
    const QList<RawMessage> messages = store.read(0, 100);
    ASSERT_EQ(messages.size(), expected.size());
    for (qsizetype index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(messages[index].rowId, expected[index].rowId);
        EXPECT_EQ(messages[index].sender, expected[index].sender) << expected[index].rowId;
        EXPECT_EQ(messages[index].text, expected[index].text) << expected[index].rowId;
        EXPECT_EQ(messages[index].appleDate, expected[index].appleDate) << expected[index].rowId;
    }

    // The personal sender and the missing id are not counted; the missing id's row still
    // raises the highest row id.
    EXPECT_EQ(store.snapshot(), (MessageSnapshot{10, 30}));
}

TEST_F(MessageStoreTest, ReadsARowIdRangeInBatchesOfAThousand)
{
    TestDatabase database(databasePath());
    database.addTextRows(1, 1500, database.addHandle(u"CBE"_s));
    const MessageStore store(databasePath());

    const struct
    {
        qint64 after;
        qint64 upTo;
        qint64 first;
        qsizetype count;
    } cases[] = {
        {0, 1500, 1, 1000},    {1000, 1500, 1001, 500}, {10, 20, 11, 10},
        {1499, 5000, 1500, 1}, {20, 20, 0, 0},          {1500, 3000, 0, 0},
    };
    for (const auto &testCase : cases) {
        const QList<RawMessage> batch = store.read(testCase.after, testCase.upTo);
        ASSERT_EQ(batch.size(), testCase.count) << testCase.after << ".." << testCase.upTo;
        for (qsizetype index = 0; index < batch.size(); ++index)
            ASSERT_EQ(batch[index].rowId, testCase.first + index);
    }
}

TEST_F(MessageStoreTest, SnapshotWithoutSmsRowsIsEmpty)
{
    TestDatabase database(databasePath());
    EXPECT_EQ(MessageStore(databasePath()).snapshot(), (MessageSnapshot{0, 0}));

    const qint64 handle = database.addHandle(u"CBE"_s);
    database.addMessage({5, handle, u"over iMessage"_s, {}, 1, "iMessage"});
    database.addMessage({6, handle, std::nullopt, {}, 2});
    EXPECT_EQ(MessageStore(databasePath()).snapshot(), (MessageSnapshot{0, 0}));
}

TEST_F(MessageStoreTest, NeverChangesTheFileOrAddsSideFiles)
{
    {
        TestDatabase database(databasePath());
        database.addTextRows(1, 20, database.addHandle(u"CBE"_s));
    }
    const auto fingerprint = [&] {
        QFile file(databasePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    };
    const QByteArray before = fingerprint();
    const QStringList entriesBefore = QDir(m_folder.path()).entryList(QDir::Files);

    const MessageStore store(databasePath());
    EXPECT_EQ(store.snapshot(), (MessageSnapshot{20, 20}));
    EXPECT_EQ(store.read(0, 20).size(), 20);

    EXPECT_EQ(fingerprint(), before);
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files), entriesBefore);
}

struct UriCase
{
    QString path;
    QByteArray uri;
};

TEST(DatabaseUri, EncodesWhatAUriPathWouldReadOtherwise)
{
    const UriCase cases[] = {
        {u"/Users/abebe/Library/Messages/chat.db"_s,
         "file:/Users/abebe/Library/Messages/chat.db?mode=ro&immutable=1"_ba},
        {u"/tmp/a?mode=rw#x/chat.db"_s, "file:/tmp/a%3Fmode=rw%23x/chat.db?mode=ro&immutable=1"_ba},
        {u"/tmp/100%41.db"_s, "file:/tmp/100%2541.db?mode=ro&immutable=1"_ba},
        {u"//server/chat.db"_s, "file:////server/chat.db?mode=ro&immutable=1"_ba},
        {u"relative/chat.db"_s, "file:relative/chat.db?mode=ro&immutable=1"_ba},
        {u"/tmp/\u00E9t\u00E9 & co/chat.db"_s,
         "file:/tmp/\xc3\xa9t\xc3\xa9 & co/chat.db?mode=ro&immutable=1"_ba},
    };
    for (const UriCase &testCase : cases)
        EXPECT_EQ(readOnlyDatabaseUri(testCase.path), testCase.uri) << testCase.path.toStdString();
}

// Each case: the database to read, and a decoy that a URI built from the raw path would open
// instead (or with other options).
TEST_F(MessageStoreTest, PathsWithUriCharactersOpenExactlyThatFile)
{
    const QString root = m_folder.path();
    const struct
    {
        QString folder;
        QString file;
        QString decoy;
    } cases[] = {
        {u"we?ird#folder"_s, u"chat.db"_s, u"we"_s},
        {u"plain"_s, u"chat.db?mode=rwc#x"_s, u"plain/chat.db"_s},
        {u"percent"_s, u"chat%2Edb"_s, u"percent/chat.db"_s},
        {u"hash#only"_s, u"chat.db"_s, u"hash"_s},
    };
    for (const auto &testCase : cases) {
        ASSERT_TRUE(QDir(root).mkpath(testCase.folder));
        const QString path = root + u'/' + testCase.folder + u'/' + testCase.file;
        {
            TestDatabase decoy(root + u'/' + testCase.decoy);
            decoy.addTextRows(1, 1, decoy.addHandle(u"DECOY"_s));
            TestDatabase database(path);
            database.addTextRows(1, 3, database.addHandle(u"CBE"_s));
        }
        const MessageStore store(path);
        EXPECT_EQ(store.snapshot(), (MessageSnapshot{3, 3})) << path.toStdString();
        const QList<RawMessage> messages = store.read(0, 3);
        ASSERT_EQ(messages.size(), 3) << path.toStdString();
        EXPECT_EQ(messages.front().sender, u"CBE"_s);
    }

    // A path starting with two slashes is still a local path, not a URI authority.
    const QString path = u'/' + root + u"/plain/chat.db?mode=rwc#x"_s;
    EXPECT_EQ(MessageStore(path).snapshot(), (MessageSnapshot{3, 3}));
}

} // namespace
