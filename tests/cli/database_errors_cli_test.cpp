#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../support/cli_process.h"
#include "../support/unreadable_file.h"

using namespace korvis::testing;
using namespace Qt::StringLiterals;

// Given a path that is no Messages database, the tool names the path and says what it is,
// instead of sending the user to set up forwarding or to grant Full Disk Access.
TEST(DatabaseErrors, NameThePathAndWhatIsWrongWithIt)
{
    QTemporaryDir folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, folder.path());
    environment.insert(u"HOME"_s, folder.path());

    const QString notes = folder.filePath(u"notes.txt"_s);
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(8192, 'x'));
    file.close();
    const QString locked = folder.filePath(u"locked.db"_s);
    const bool lockable = makeUnreadable(locked);
    const QString gone = folder.filePath(u"gone.db"_s);

    const struct
    {
        QString path;
        QString error;
    } cases[] = {
        {folder.path(), u"%1 is a folder, not a Messages database.\n"_s.arg(folder.path())},
        {notes, u"%1 is not a database.\n"_s.arg(notes)},
        {locked, u"Couldn't read %1: Permission denied.\n"_s.arg(locked)},
        {gone, u"There is no file at %1.\n"_s.arg(gone)},
    };
    for (const auto &test : cases) {
        if (test.path == locked && !lockable)
            continue;
        SCOPED_TRACE(test.path.toStdString());
        const CliRun scan = runCli({u"--db"_s, test.path, u"scan"_s}, environment);
        EXPECT_EQ(scan.exitCode, 1);
        EXPECT_EQ(scan.err, test.error);
    }

    // chat.db where macOS keeps it keeps its own words.
    const CliRun usual = runCli({u"scan"_s}, environment);
    EXPECT_EQ(usual.exitCode, 1);
    EXPECT_EQ(usual.err,
              u"chat.db isn't here yet — set up iMessage / SMS forwarding on this Mac first.\n"_s);
}
