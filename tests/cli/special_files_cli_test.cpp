#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../support/cli_process.h"

using namespace korvis::testing;
using namespace Qt::StringLiterals;

namespace {

// A named pipe that no one ever writes: an open of it that waits for a writer never returns.
void makePipe(const QString &path)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

// Everything the tool reads from a path of the user's, or from beside the database, may be a
// named pipe planted there. Each is refused at once with what stands there, and no run may
// wait on one: a run that would is ended after 20 s and shows as unfinished (-1).
TEST(SpecialFiles, ANamedPipeInPlaceOfAFileIsRefusedAtOnce)
{
    const QTemporaryDir folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, folder.filePath(u"home"_s));
    environment.insert(u"XDG_DATA_HOME"_s, folder.filePath(u"home"_s));
    environment.insert(u"HOME"_s, folder.filePath(u"home"_s));

    const QString database = folder.filePath(u"chat.db"_s);
    ASSERT_EQ(runCli({u"demo-db"_s, u"--out"_s, database}, environment).exitCode, 0);
    const QString plainDatabase = folder.filePath(u"plain.db"_s);
    ASSERT_TRUE(QFile::copy(database, plainDatabase));
    makePipe(database + u"-wal"_s);

    const QString pipedDatabase = folder.filePath(u"piped.db"_s);
    makePipe(pipedDatabase);

    const QString configuration = folder.filePath(u"configuration"_s);
    ASSERT_TRUE(QDir().mkpath(configuration));
    makePipe(configuration + u"/banks.json"_s);

    const QString password = folder.filePath(u"password"_s);
    makePipe(password);

    const struct
    {
        const char *name;
        QStringList arguments;
        int exitCode;
        QString error;
    } cases[] = {
        {"the database's log, read by a scan",
         {u"--db"_s, database, u"scan"_s},
         1,
         u"%1-wal is a special file, not a write-ahead log.\n"_s.arg(database)},
        {"the database's log, read by an explanation of a row",
         {u"--db"_s, database, u"explain"_s, u"1"_s},
         1,
         u"%1-wal is a special file, not a write-ahead log.\n"_s.arg(database)},
        {"the database, read by a scan",
         {u"--db"_s, pipedDatabase, u"scan"_s},
         1,
         u"%1 is a special file, not a Messages database.\n"_s.arg(pipedDatabase)},
        {"the database, read by an explanation of a row",
         {u"--db"_s, pipedDatabase, u"explain"_s, u"1"_s},
         1,
         u"%1 is a special file, not a Messages database.\n"_s.arg(pipedDatabase)},
        {"a configuration document",
         {u"--config"_s, configuration, u"rules"_s},
         1,
         u"Configuration: cannot read %1/banks.json: it is not a regular file\n"_s.arg(
             configuration)},
        {"the database that a backup is made of",
         {u"--db"_s, pipedDatabase, u"demo-backup"_s, u"--out"_s, folder.filePath(u"piped"_s)},
         1,
         u"Couldn't read %1: it is a special file\n"_s.arg(pipedDatabase)},
        {"the password file",
         {u"--db"_s, database, u"demo-backup"_s, u"--out"_s, folder.filePath(u"backup"_s),
          u"--password-file"_s, password},
         2,
         u"The password file %1 is not a regular file.\nTry --help.\n"_s.arg(password)},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        const CliRun run = runCli(test.arguments, environment, 20'000);
        EXPECT_EQ(run.exitCode, test.exitCode);
        EXPECT_EQ(run.err.toStdString(), test.error.toStdString());
    }

    // The user's own rules are left out with the reason, and the shipped ones still work.
    const QString rulesHome = folder.filePath(u"rules-home"_s);
    const QString rulesFolder = rulesHome + u"/Korvis/Korvis Export"_s;
    ASSERT_TRUE(QDir().mkpath(rulesFolder));
    const QString userRules = rulesFolder + u"/my_rules.json"_s;
    makePipe(userRules);
    environment.insert(u"XDG_DATA_HOME"_s, rulesHome);
    const CliRun scan = runCli({u"--db"_s, plainDatabase, u"scan"_s}, environment, 20'000);
    EXPECT_EQ(scan.exitCode, 0);
    EXPECT_TRUE(scan.err.startsWith(
        u"Your own rules couldn’t be used (cannot read %1: it is not a regular file)"_s.arg(
            userRules)))
        << scan.err.toStdString();
}

} // namespace
