#include <csignal>

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "../support/cli_process.h"

using namespace Qt::StringLiterals;

namespace {

struct CliRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Preferences go to a folder of the test's own, never the user's.
const QTemporaryDir &configurationHome()
{
    // Created on the first call and removed when the test program ends, so preferences written by
    // one run are seen by later ones.
    static const QTemporaryDir folder;
    return folder;
}

// Standard input stays open with nothing written to it. A command that reads it would hang until
// the two-minute limit, so only commands that never ask belong here.
CliRun run(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, configurationHome().path());
    environment.insert(u"XDG_DATA_HOME"_s, configurationHome().path());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KORVIS_CLI_PATH), arguments);
    process.waitForFinished(120'000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

TEST(CommandLine, ExitStatusesTellUsageFromFailure)
{
    QTemporaryDir folder;
    // Each row is one run, and errorPart need only occur somewhere in standard error. The two rows
    // that expect 1 are well formed but point to something that can't be read: a missing database
    // and a folder without rule files.
    const struct
    {
        QStringList arguments;
        int exitCode;
        QString errorPart;
    } cases[] = {
        {{}, 2, u"Name a command"_s},
        {{u"frobnicate"_s}, 2, u"Unknown command: frobnicate"_s},
        {{u"--no-such-option"_s, u"scan"_s}, 2, u"no-such-option"_s},
        {{u"--db"_s, u"x"_s, u"--demo"_s, u"scan"_s}, 2, u"either --db or --demo"_s},
        {{u"explain"_s}, 2, u"ROWID"_s},
        {{u"explain"_s, u"abc"_s}, 2, u"ROWID must be"_s},
        {{u"demo-db"_s}, 2, u"--out"_s},
        {{u"--demo"_s, u"export"_s}, 2, u"--out DIR"_s},
        {{u"--demo"_s, u"export"_s, u"--out"_s, folder.path(), u"--from"_s, u"1/2/2024"_s},
         2,
         u"YYYY-MM-DD"_s},
        {{u"--db"_s, folder.filePath(u"none.db"_s), u"scan"_s}, 1, u"There is no file at"_s},
        {{u"--config"_s, folder.path(), u"rules"_s}, 1, u"cannot read"_s},
        // An empty path would name the working or the root folder.
        {{u"--demo"_s, u"export"_s, u"--out"_s, u""_s}, 2, u"--out"_s},
        {{u"--db"_s, u""_s, u"scan"_s}, 2, u"--db"_s},
        {{u"--config"_s, u""_s, u"rules"_s}, 2, u"--config"_s},
        {{u"--demo"_s, u"bundle"_s, u"--out="_s}, 2, u"--out"_s},
    };
    for (const auto &test : cases) {
        const CliRun result = run(test.arguments);
        EXPECT_EQ(result.exitCode, test.exitCode) << test.arguments.join(u' ').toStdString();
        EXPECT_TRUE(result.err.contains(test.errorPart))
            << test.arguments.join(u' ').toStdString() << ": " << result.err.toStdString();
    }
}

// SIGTERM (timeout, systemd, logging out), SIGHUP (a closed terminal) and SIGINT skip every
// destructor; the sample database the tool wrote to the temporary folder goes all the same.
TEST(CommandLine, SignalsLeaveNothingInTheTemporaryFolder)
{
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        // A new folder for each signal, so that leftovers of one can't be blamed on the next.
        QTemporaryDir temporary;
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_CONFIG_HOME"_s, configurationHome().path());
        environment.insert(u"XDG_DATA_HOME"_s, configurationHome().path());
        environment.insert(u"TMPDIR"_s, temporary.path());
        process.setProcessEnvironment(environment);
        // Writes the sample database, then waits for a password on standard input.
        process.start(QStringLiteral(KORVIS_CLI_PATH),
                      {u"--demo"_s, u"demo-backup"_s, u"--out"_s, temporary.filePath(u"b"_s),
                       u"--password-file"_s, u"-"_s});
        ASSERT_TRUE(process.waitForStarted());
        // The signal may only come once the database exists; an empty folder would otherwise prove
        // nothing about cleaning up.
        ASSERT_TRUE(korvis::testing::waitForFileBelow(temporary.path(), u"chat.db"_s))
            << "signal " << signalNumber;
        QThread::msleep(100); // well into the wait for the password
        ::kill(pid_t(process.processId()), signalNumber);
        ASSERT_TRUE(process.waitForFinished(20'000));
        // QProcess reports CrashExit when a signal ended the process. Cleaning up and then exiting
        // with an ordinary code would fail here, so callers can still see what stopped the tool.
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << "signal " << signalNumber;
        // Subfolders count here, not just files. The target folder `b` lies in here as well, so no
        // beginnings of the backup may remain either.
        EXPECT_EQ(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList())
            << "signal " << signalNumber;
    }
}

TEST(CommandLine, ScanOfTheDemoDatabasePrintsStatistics)
{
    const CliRun text = run({u"--demo"_s, u"scan"_s});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.startsWith(u"Loaded "_s)) << text.out.toStdString();
    // Money to the cent with thousands separators, as the window shows it.
    EXPECT_TRUE(QRegularExpression(u"Money out: \\d{1,3}(,\\d{3})*\\.\\d\\d · money in: "
                                   "\\d{1,3}(,\\d{3})*\\.\\d\\d\n"_s)
                    .match(text.out)
                    .hasMatch())
        << text.out.toStdString();

    const CliRun json = run({u"--demo"_s, u"scan"_s, u"--json"_s});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonObject stats = QJsonDocument::fromJson(json.out.toUtf8()).object();
    // Output that isn't a JSON object would give empty statistics, for which the sum below holds
    // as 0 = 0 + 0 + 0.
    ASSERT_FALSE(stats.isEmpty()) << json.out.toStdString();
    // The three groups must split the messages completely: one counted twice or in no group breaks
    // the sum.
    EXPECT_EQ(stats[u"total"_s].toInteger(), stats[u"parsed"_s].toInteger()
                                                 + stats[u"unmatched"_s].toInteger()
                                                 + stats[u"nonBank"_s].toInteger());
    EXPECT_GT(stats[u"parsed"_s].toInteger(), 0);
    EXPECT_FALSE(stats[u"byBank"_s].toArray().isEmpty());
}

TEST(CommandLine, ExplainMarksTheCapturesOfADatabaseRow)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"demo.db"_s);
    ASSERT_EQ(run({u"demo-db"_s, u"--out"_s, path, u"--rows"_s, u"300"_s}).exitCode, 0);
    // Writing over an existing file is refused: a mistyped path must not replace chat.db.
    EXPECT_EQ(run({u"demo-db"_s, u"--out"_s, path}).exitCode, 1);

    const CliRun rules = run({u"--db"_s, path, u"rules"_s});
    ASSERT_EQ(rules.exitCode, 0) << rules.err.toStdString();
    EXPECT_TRUE(rules.out.contains(u"Messages parsed by each rule:"_s));

    bool explainedOne = false;
    // Which rows match a rule isn't known beforehand, so row ids are tried from 1 up to the 300
    // written above, stopping at the first match. Rows that are unmatched or end in an error are
    // passed over.
    for (int row = 1; row <= 300 && !explainedOne; ++row) {
        const CliRun explained = run({u"--db"_s, path, u"explain"_s, QString::number(row)});
        explainedOne = explained.exitCode == 0 && explained.out.contains(u"Verdict: matched"_s);
        if (explainedOne) {
            EXPECT_TRUE(explained.out.contains(u"[amount: "_s)) << explained.out.toStdString();
        }
    }
    EXPECT_TRUE(explainedOne);
}

TEST(CommandLine, ExplainNamesARuleThatGaveUp)
{
    QTemporaryDir config;
    // The real bank list is kept so that the sender CBE still leads to bank 1, while the rules are
    // replaced by the single one below.
    ASSERT_TRUE(QFile::copy(QStringLiteral(KORVIS_SOURCE_DIR "/resources/banks.json"),
                            config.filePath(u"banks.json"_s)));
    QFile patterns(config.filePath(u"sms_patterns.json"_s));
    ASSERT_TRUE(patterns.open(QIODevice::WriteOnly));
    // A run of letters "a" can be split into "a" and "aa" in many ways: 5 for four letters, about
    // 2.5 trillion for sixty. If no "c" follows the run, a backtracking matcher tries them all
    // before it can fail.
    patterns.write(R"j([{"bankId": 1, "type": "DEBIT", "description": "Stuck debit",
                        "regex": "(?:a|aa)+c(?<amount>\\d+)"}])j");
    // Writes out the buffered text; without it the tool could find an empty file.
    patterns.close();

    // Sixty letters "a" are followed by "b", so the rule can't match. The "c" after it keeps the
    // matcher from dismissing the text for lacking that letter.
    const CliRun explained =
        run({u"--config"_s, config.path(), u"explain"_s, u"--sender"_s, u"CBE"_s, u"--text"_s,
             u"refund "_s + QString(60, u'a') + u"bc"_s});
    // Giving up on a rule is part of the explanation and not a failure, so the exit code stays 0.
    ASSERT_EQ(explained.exitCode, 0) << explained.err.toStdString();
    EXPECT_TRUE(explained.out.contains(u"Verdict: unmatched"_s)) << explained.out.toStdString();
    EXPECT_TRUE(explained.out.contains(u"Gave up: rule #1 · Stuck debit"_s))
        << explained.out.toStdString();
}

TEST(CommandLine, ExportWritesTheScopeOrWarnsWithoutTouchingTheFolder)
{
    QTemporaryDir folder;
    const QString out = folder.filePath(u"out"_s);
    // No demo message is expected from 2099 on, so the scope is empty. That is a warning with exit
    // code 0, and the output folder must not even be created.
    const CliRun nothing =
        run({u"--demo"_s, u"export"_s, u"--out"_s, out, u"--from"_s, u"2099-01-01"_s});
    EXPECT_EQ(nothing.exitCode, 0) << nothing.err.toStdString();
    EXPECT_TRUE(nothing.out.contains(u"No messages match the current filters."_s));
    EXPECT_FALSE(QFile::exists(out));

    // --exclude may be repeated, and each use adds one more bank to leave out.
    const CliRun exported = run({u"--demo"_s, u"export"_s, u"--out"_s, out, u"--exclude"_s,
                                 u"CBE"_s, u"--exclude"_s, u"telebirr"_s});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    EXPECT_TRUE(exported.out.contains(u"transaction(s) → transactions.txt"_s))
        << exported.out.toStdString();
    QFile transactions(out + u"/transactions.txt"_s);
    ASSERT_TRUE(transactions.open(QIODevice::ReadOnly));
    const QByteArray lines = transactions.readAll();
    // Without this, an empty file would satisfy the next check as well.
    EXPECT_GT(lines.count('\n'), 0);
    // The comma belongs to the search: without it, a bank number such as 12 would also be found.
    EXPECT_FALSE(lines.contains("\"bankId\":1,")); // CBE's messages were left out
}
