#include <functional>

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include "messages/message_source.h"
#include "test_database.h"

using namespace korvis;
using namespace korvis::testing;
using namespace Qt::StringLiterals;

namespace {

// A scan keeps its connection from batch to batch while the version stays the same, so every
// write that SQLite can make must move it on, however little it changes of the files.
TEST(MessageSourceVersionTest, MovesOnWithEveryWriteAndOnlyThen)
{
    const struct
    {
        const char *name;
        const char *journalMode;
        std::function<void(TestDatabase &)> change;
        bool changes;
    } cases[] = {
        {"nothing written", "DELETE", [](TestDatabase &) {}, false},
        // The same number of bytes on the same page: the file keeps its size, and its time of
        // change may stay within the same tick of the clock.
        {"a text rewritten in place", "DELETE",
         [](TestDatabase &database) {
             database.execute("UPDATE message SET text = 'row X' WHERE ROWID = 1");
         },
         true},
        {"a row committed to the log", "WAL",
         [](TestDatabase &database) { database.addTextRows(3, 1, 1); }, true},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QTemporaryDir folder;
        const QString path = folder.filePath(u"chat.db"_s);
        TestDatabase database(path);
        database.execute((u"PRAGMA journal_mode = "_s + QString::fromLatin1(testCase.journalMode)
                          + u"; PRAGMA wal_autocheckpoint = 0;"_s)
                             .toUtf8()
                             .constData());
        database.addTextRows(1, 2, database.addHandle(u"CBE"_s));

        const MessageSource source = MessageSource::databaseFile(path);
        const MessageSource::Version before = source.version();
        testCase.change(database);
        EXPECT_EQ(source.version() != before, testCase.changes);
    }
}

} // namespace
