#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "../support/cli_process.h"
#include "../support/phone_shaped_database.h"

using namespace Qt::StringLiterals;
using namespace korvis::testing;

namespace {

// The usual scam: a person's number, filed under Transactions by the phone's SMS filter,
// worded as a telebirr credit. telebirr's code 127 stands inside the number.
const QString scamSender = u"+251912712345(smsft)"_s;
const QString scamText =
    u"Dear Abebe, You have received ETB 9,500.00 from Kebede Tadesse(2519****5678) on "
    "05/03/2024 10:20:11. Your transaction number is DAB9SCAM00. Your current E-Money Account "
    "balance is ETB 9,750.00. Thank you for using telebirr Ethio telecom"_s;
const QString bankText =
    u"Dear Abebe your Account 1*****1234 has been Credited with ETB 5,000.00 from Kebede "
    "Tadesse , on 06/03/2024 at 14:02:11 with Ref No FT24066KLMNO Your Current Balance is ETB "
    "13,248.45. Thank you for Banking with CBE!"_s;

// 2024-03-05 in nanoseconds since 2001, the date of a current system.
constexpr qint64 marchNanoseconds = 731'289'600'000'000'000;
// 2016-11-05 in seconds since 2001, as systems before iOS 11 wrote it.
constexpr qint64 olderSeconds = 500'000'000;

class PhoneDatabaseCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        writePhoneShapedDatabase(database(), {
                                                 {scamSender, scamText, marchNanoseconds},
                                                 {u"CBE(smsft)"_s, bankText, marchNanoseconds},
                                                 {u"CBE"_s, bankText, olderSeconds},
                                                 {u"CBE"_s, bankText, std::nullopt},
                                                 {u"+251912712345"_s, scamText, marchNanoseconds},
                                             });
    }

    QString database() const { return m_folder.filePath(u"chat.db"_s); }
    QString path(const QString &name) const { return m_folder.filePath(name); }

    // Runs the command line on the database, or on the source that `source` names.
    CliRun run(const QStringList &arguments, QStringList source = {}) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_CONFIG_HOME"_s, m_folder.path());
        environment.insert(u"XDG_DATA_HOME"_s, m_folder.path());
        environment.insert(u"TZ"_s, u"UTC"_s);
        if (source.isEmpty())
            source = {u"--db"_s, database()};
        return runProgram(QStringLiteral(KORVIS_CLI_PATH), source + arguments, environment);
    }

    static QString contentOf(const QString &file)
    {
        QFile opened(file);
        return opened.open(QIODevice::ReadOnly) ? QString::fromUtf8(opened.readAll()) : QString();
    }

private:
    QTemporaryDir m_folder;
};

// Rows 1 and 5 are people's; the others are CBE's, one filed by the SMS filter.
TEST_F(PhoneDatabaseCli, APersonsTaggedNumberReachesNoFileAndNoBundle)
{
    const CliRun exported = run({u"export"_s, u"--out"_s, path(u"out"_s)});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    const CliRun bundled = run({u"bundle"_s, u"--out"_s, path(u"bundle.json"_s)});
    ASSERT_EQ(bundled.exitCode, 0) << bundled.err.toStdString();

    const QString transactions = contentOf(path(u"out/transactions.txt"_s));
    const QString failures = contentOf(path(u"out/failed_parsings.txt"_s));
    const QString bundle = contentOf(path(u"bundle.json"_s));
    for (const QString &written : {transactions, failures, bundle}) {
        EXPECT_FALSE(written.contains(u"DAB9SCAM00"_s)) << written.toStdString();
        EXPECT_FALSE(written.contains(u"+251912712345"_s)) << written.toStdString();
    }
    EXPECT_EQ(transactions.count(u'\n'), 3) << transactions.toStdString();
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();

    // The bank's tagged sender stays as stored; the dates read as their system wrote them, and
    // the message without one keeps the start of the Messages epoch that the phone needs.
    const QJsonObject root = QJsonDocument::fromJson(bundle.toUtf8()).object();
    QStringList senders;
    QList<qint64> times;
    for (const QJsonValue message : root.value(u"messages"_s).toArray()) {
        senders.append(message[u"sender"_s].toString());
        times.append(qint64(message[u"receivedAt"_s].toDouble()));
    }
    EXPECT_EQ(senders, (QStringList{u"CBE(smsft)"_s, u"CBE"_s, u"CBE"_s}));
    EXPECT_EQ(times, (QList<qint64>{marchNanoseconds / 1'000'000 + 978'307'200'000,
                                    olderSeconds * 1000 + 978'307'200'000, 978'307'200'000}));
}

TEST_F(PhoneDatabaseCli, ExplainNamesTheFolderTheDateAndAPersonLeftOut)
{
    const struct
    {
        const char *row;
        QStringList lines;
        QStringList absent;
    } cases[] = {
        {"1",
         {u"Sender: +251912712345(smsft)\n"_s, u"Folder: Transactions (the phone’s SMS filter)\n"_s,
          u"Left out: the sender is a person’s phone number, so a load never reads this "
          "message.\n"_s,
          u"Received: 2024-03-05T00:00:00.000\n"_s},
         {}},
        {"2",
         {u"Sender: CBE(smsft)\n"_s, u"Folder: Transactions (the phone’s SMS filter)\n"_s,
          u"Verdict: matched · CBE"_s},
         {u"Left out"_s}},
        {"3", {u"Received: 2016-11-05T00:53:20.000\n"_s}, {u"Folder"_s, u"Left out"_s}},
        {"4", {u"Received: no date\n"_s}, {}},
    };
    for (const auto &testCase : cases) {
        const CliRun explained = run({u"explain"_s, QString::fromLatin1(testCase.row)});
        EXPECT_EQ(explained.exitCode, 0) << testCase.row << explained.err.toStdString();
        for (const QString &line : testCase.lines)
            EXPECT_TRUE(explained.out.contains(line))
                << "row " << testCase.row << " lacks " << line.toStdString() << " in\n"
                << explained.out.toStdString();
        for (const QString &part : testCase.absent)
            EXPECT_FALSE(explained.out.contains(part))
                << "row " << testCase.row << ": " << explained.out.toStdString();
    }
}

// The same SMS database inside a phone backup, where an older phone's sms.db sits: what a load
// of it writes is what a load of the Mac's chat.db writes.
TEST_F(PhoneDatabaseCli, ABackupOfTheSameDatabaseExportsTheSameLines)
{
    const CliRun wrapped = run({u"demo-backup"_s, u"--out"_s, path(u"backups/phone"_s)});
    ASSERT_EQ(wrapped.exitCode, 0) << wrapped.err.toStdString();
    const CliRun fromFile = run({u"export"_s, u"--out"_s, path(u"from-file"_s)});
    const CliRun fromBackup =
        run({u"export"_s, u"--out"_s, path(u"from-backup"_s)}, {u"--backup"_s, path(u"backups"_s)});
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err.toStdString();
    ASSERT_EQ(fromBackup.exitCode, 0) << fromBackup.err.toStdString();
    for (const QString &file : {u"transactions.txt"_s, u"failed_parsings.txt"_s}) {
        const QString fromBackupLines = contentOf(path(u"from-backup/"_s + file));
        EXPECT_EQ(fromBackupLines, contentOf(path(u"from-file/"_s + file))) << file.toStdString();
        EXPECT_FALSE(fromBackupLines.contains(u"DAB9SCAM00"_s));
    }
    EXPECT_EQ(contentOf(path(u"from-backup/transactions.txt"_s)).count(u'\n'), 3);
}

} // namespace
