#include <algorithm>
#include <csignal>
#include <functional>

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "app/demo_database.h"
#include "backup/backup_writer.h"

using namespace korvis;
using namespace Qt::StringLiterals;

namespace {

struct CliRun
{
    // run() also reports -1 for a process that crashed or was killed by a signal, so that ending
    // can't pass for the 0, 1 or 2 the tests expect.
    int exitCode = -1;
    QString out;
    QString err;
};

// Every run gets preferences and a temporary folder of its own: what a backup leaves behind
// there (nothing, if all is well) is visible to the test.
class BackupCommandLine : public ::testing::Test
{
protected:
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Inserted after the copy of the system environment, so these paths replace the user's own
        // settings while everything else the tool needs to start is passed on.
        environment.insert(u"XDG_CONFIG_HOME"_s, m_configuration.path());
        environment.insert(u"XDG_DATA_HOME"_s, m_configuration.path());
        environment.insert(u"TMPDIR"_s, m_temporary.path());
        return environment;
    }

    CliRun run(const QStringList &arguments, const QByteArray &input = {}) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(KORVIS_CLI_PATH), arguments);
        process.write(input);
        // Ends standard input after `input`, even when that is empty. A tool that reads to the end
        // would otherwise wait until the two-minute limit.
        process.closeWriteChannel();
        process.waitForFinished(120'000);
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // Uses EXPECT, since ASSERT can only return from a void function. A file that won't open marks
    // the test as failed and yields empty bytes.
    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }

    // The hex of the password goes into the file name, so different passwords never share a file:
    // "wrong" becomes password-77726f6e67.txt. The file lies in m_folder, outside the folder that
    // is searched for leftovers.
    QString passwordFile(const QByteArray &line) const
    {
        const QString path =
            m_folder.filePath(u"password-%1.txt"_s.arg(QString::fromLatin1(line.toHex())));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The newline is not part of the password; a successful unlock shows that the tool drops
        // it.
        file.write(line + "\n");
        return path;
    }

    // An encrypted backup of `database` in `root`/`id`, with round counts a test can afford.
    QString encryptedBackup(const QString &database, const QString &id, const QString &name = {})
    {
        backup::BackupWriterOptions options;
        // The last part of the path is the id by which the tests later expect to find the device.
        options.folder = m_folder.filePath(u"root/"_s + id);
        options.smsDatabase = fileBytes(database);
        options.password = "correct horse";
        options.passwordRounds = 10;
        options.keyRounds = 10;
        // Without a name the default of BackupWriterOptions stays, rather than being overwritten
        // with an empty one.
        if (!name.isEmpty())
            options.deviceName = name;
        backup::writeBackup(options);
        return options.folder;
    }

    // Every file under the temporary folder that the runs used.
    QStringList leftInTemporaryFolder() const
    {
        QStringList files;
        // Hidden files count as leftovers too. Only files are returned, so an empty subfolder
        // would not be noticed.
        QDirIterator found(m_temporary.path(), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (found.hasNext())
            files.append(found.next());
        return files;
    }

    // The row count is part of the file name, so a repeated call returns the same database: 400
    // rows are written to chat-400.db once and reused.
    QString demoDatabase(int rows = 400)
    {
        const QString path = m_folder.filePath(u"chat-%1.db"_s.arg(rows));
        if (!QFile::exists(path))
            DemoDatabase::write(path, rows);
        return path;
    }

    // Test material lives here, apart from m_temporary, so that nothing the test itself writes is
    // taken for something the tool left behind. googletest builds a new fixture for each test,
    // which therefore starts with empty folders.
    QTemporaryDir m_folder;
    QTemporaryDir m_configuration;
    QTemporaryDir m_temporary;
};

// Whether the process came to hold a file open under a subfolder of `device` before it ended.
bool waitUntilReading(qint64 processId, const QString &device)
{
    // On Linux this folder holds one symbolic link for each open descriptor, pointing at the open
    // file.
    const QString descriptors = u"/proc/%1/fd"_s.arg(processId);
    // With a sleep of 1 ms after each look, this gives up after 30 seconds or somewhat more.
    for (int attempt = 0; attempt < 30'000; ++attempt) {
        if (!QFileInfo::exists(descriptors))
            return false;
        for (const QFileInfo &link :
             QDir(descriptors).entryInfoList(QDir::AllEntries | QDir::System)) {
            const QString target = link.symLinkTarget();
            // For the device /r/big, an open /r/big/index is not enough, but /r/big/ab/file is.
            // The slash after the device keeps a neighbour such as /r/big2 from matching.
            if (target.startsWith(device + u'/') && target.mid(device.size() + 1).contains(u'/'))
                return true;
        }
        QThread::msleep(1);
    }
    return false;
}

// Parsed objects compare equal whatever their spacing or key order. Text that is not a JSON object
// gives an empty one.
QJsonObject jsonObject(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

TEST_F(BackupCommandLine, PlainDemoBackupListsAndScansAsItsDatabase)
{
    const QString database = demoDatabase();
    const QString device = m_folder.filePath(u"root/demo-device"_s);
    const CliRun written = run({u"--db"_s, database, u"demo-backup"_s, u"--out"_s, device});
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();

    // `backups` takes the folder above the devices, while --backup below is given the device
    // folder itself.
    const CliRun listed = run({u"backups"_s, m_folder.filePath(u"root"_s), u"--json"_s});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    const QJsonArray backups = QJsonDocument::fromJson(listed.out.toUtf8()).array();
    ASSERT_EQ(backups.size(), 1) << listed.out.toStdString();
    EXPECT_EQ(backups[0][u"id"_s].toString(), u"demo-device"_s);
    EXPECT_FALSE(backups[0][u"encrypted"_s].toBool());
    EXPECT_TRUE(backups[0][u"complete"_s].toBool());

    const CliRun direct = run({u"--db"_s, database, u"scan"_s, u"--json"_s});
    const CliRun fromBackup = run({u"--backup"_s, device, u"scan"_s, u"--json"_s});
    ASSERT_EQ(fromBackup.exitCode, 0) << fromBackup.err.toStdString();
    EXPECT_EQ(jsonObject(fromBackup.out), jsonObject(direct.out));
    // Guards the comparison above: two outputs that failed to parse would both be empty objects
    // and so be equal, but their total would read as 0.
    EXPECT_GT(jsonObject(direct.out)[u"total"_s].toInteger(), 0);
    EXPECT_EQ(backups[0][u"messages"_s].toInteger(),
              jsonObject(direct.out)[u"total"_s].toInteger());
}

// Backups that other tools wrote or trimmed: listed and read with their warnings, refused with
// their reason where the database is not whole.
TEST_F(BackupCommandLine, BackupsFromOtherToolsListAndScanWithTheirWarnings)
{
    const QString database = demoDatabase();
    const QByteArray bytes = fileBytes(database);
    const QString root = m_folder.filePath(u"root"_s);
    const auto writeDevice = [&](const QString &id,
                                 const std::function<void(backup::BackupWriterOptions &)> &adjust) {
        backup::BackupWriterOptions options;
        options.folder = root + u'/' + id;
        options.smsDatabase = bytes;
        options.passwordRounds = 10;
        options.keyRounds = 10;
        adjust(options);
        backup::writeBackup(options);
        return options.folder;
    };
    const QString noList =
        writeDevice(u"no-list"_s, [](auto &options) { options.writeManifestList = false; });
    const QString trimmed = writeDevice(
        u"trimmed"_s, [&](auto &options) { options.smsDatabaseRecordSize = bytes.size() + 8192; });
    const QString cut = writeDevice(u"cut"_s, [&](auto &options) {
        options.smsDatabase = bytes.left(bytes.size() / 2);
        options.smsDatabaseRecordSize = bytes.size();
    });
    writeDevice(u"locked-no-list"_s, [](auto &options) {
        options.password = "correct horse";
        options.writeManifestList = false;
    });

    const CliRun listed = run({u"backups"_s, root, u"--json"_s});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    QMap<QString, QJsonObject> byId;
    for (const QJsonValue &line : QJsonDocument::fromJson(listed.out.toUtf8()).array())
        byId.insert(line[u"id"_s].toString(), line.toObject());
    ASSERT_EQ(byId.size(), 4) << listed.out.toStdString();
    const qint64 total =
        jsonObject(run({u"--db"_s, database, u"scan"_s, u"--json"_s}).out)[u"total"_s].toInteger();
    ASSERT_GT(total, 0);

    const QString noListWarning =
        u"The backup of Demo iPhone (no-list) has no Manifest.plist; its Manifest.db is not "
        "encrypted, so it is read as a plain backup."_s;
    const QString trimmedWarning = u"In the backup of Demo iPhone (trimmed), the file of the SMS "
                                   "database (3d/3d0d7e5fb2ce288813306e4d4636395e047a3d28) is "
                                   "shorter than the manifest says (%1 bytes, not %2). It is read "
                                   "as it is when SQLite finds the database whole."_s.arg(
                                       QLocale(QLocale::English).toString(bytes.size()),
                                       QLocale(QLocale::English).toString(bytes.size() + 8192));
    EXPECT_EQ(byId[u"no-list"_s][u"warnings"_s].toArray(), QJsonArray{noListWarning});
    EXPECT_EQ(byId[u"no-list"_s][u"messages"_s].toInteger(), total);
    EXPECT_TRUE(byId[u"no-list"_s][u"problem"_s].isNull());
    EXPECT_EQ(byId[u"trimmed"_s][u"warnings"_s].toArray(), QJsonArray{trimmedWarning});
    EXPECT_EQ(byId[u"trimmed"_s][u"messages"_s].toInteger(), total);
    EXPECT_TRUE(byId[u"cut"_s][u"messages"_s].isNull());
    EXPECT_TRUE(
        byId[u"cut"_s][u"problem"_s].toString().contains(u"is shorter than the manifest says"_s))
        << byId[u"cut"_s][u"problem"_s].toString().toStdString();
    EXPECT_TRUE(byId[u"cut"_s][u"problem"_s].toString().contains(
        u"and SQLite finds the database damaged"_s));
    EXPECT_EQ(byId[u"locked-no-list"_s][u"problem"_s].toString(),
              u"The backup of Demo iPhone (locked-no-list) looks encrypted, and without its "
              "Manifest.plist, which holds its keys, it can’t be read."_s);
    EXPECT_EQ(byId[u"locked-no-list"_s][u"warnings"_s].toArray(), QJsonArray());

    const CliRun text = run({u"backups"_s, root});
    for (const QString &warning : {noListWarning, trimmedWarning})
        EXPECT_TRUE(text.out.contains(u"\n  "_s + warning + u'\n')) << text.out.toStdString();
    EXPECT_EQ(text.out.count(u"It is read as it is"_s), 1)
        << "the damaged backup's reason stands alone: " << text.out.toStdString();
    const QStringList lines = text.out.split(u'\n');
    const auto locked = std::find_if(lines.begin(), lines.end(), [](const QString &line) {
        return line.startsWith(u"Demo iPhone (locked-no-list) · "_s);
    });
    ASSERT_NE(locked, lines.end()) << text.out.toStdString();
    EXPECT_TRUE(locked->contains(u" · encrypted · "_s)) << locked->toStdString();
    EXPECT_TRUE(byId[u"locked-no-list"_s][u"encrypted"_s].toBool());

    const QString direct = run({u"--db"_s, database, u"scan"_s, u"--json"_s}).out;
    for (const auto &[device, warning] :
         {std::pair(noList, noListWarning), std::pair(trimmed, trimmedWarning)}) {
        const CliRun scanned = run({u"--backup"_s, device, u"scan"_s, u"--json"_s});
        EXPECT_EQ(scanned.exitCode, 0) << scanned.err.toStdString();
        EXPECT_EQ(jsonObject(scanned.out), jsonObject(direct));
        EXPECT_EQ(scanned.err, warning + u'\n');
    }
    const CliRun refused = run({u"--backup"_s, cut, u"scan"_s});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.startsWith(u"The backup of Demo iPhone (cut) is damaged: "_s))
        << refused.err.toStdString();
}

TEST_F(BackupCommandLine, EncryptedBackupAsksForItsPassword)
{
    const QString database = demoDatabase();
    const QString device = encryptedBackup(database, u"locked"_s);
    const QString expected = run({u"--db"_s, database, u"scan"_s, u"--json"_s}).out;

    const CliRun withFile = run({u"--backup"_s, device, u"--password-file"_s,
                                 passwordFile("correct horse"), u"scan"_s, u"--json"_s});
    ASSERT_EQ(withFile.exitCode, 0) << withFile.err.toStdString();
    EXPECT_EQ(jsonObject(withFile.out), jsonObject(expected));

    // A dash as the password file means standard input. The line ends in CR LF here, so both
    // characters have to be dropped before the password fits.
    const CliRun withInput =
        run({u"--backup"_s, device, u"--password-file"_s, u"-"_s, u"scan"_s, u"--json"_s},
            "correct horse\r\n");
    ASSERT_EQ(withInput.exitCode, 0) << withInput.err.toStdString();
    EXPECT_EQ(jsonObject(withInput.out), jsonObject(expected));

    // A wrong password is a failure of the run, 1, and not a usage error, 2.
    const CliRun wrong = run(
        {u"--backup"_s, device, u"--password-file"_s, passwordFile("battery staple"), u"scan"_s});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.err.contains(u"password"_s)) << wrong.err.toStdString();

    // Standard input is no terminal here, so there is nobody to ask.
    const CliRun unasked = run({u"--backup"_s, device, u"scan"_s});
    EXPECT_EQ(unasked.exitCode, 1);
    EXPECT_TRUE(unasked.err.contains(u"--password-file"_s)) << unasked.err.toStdString();

    // No password is given: the id and the encrypted state must be readable without unlocking.
    const CliRun listed = run({u"backups"_s, m_folder.filePath(u"root"_s)});
    EXPECT_TRUE(listed.out.contains(u"encrypted"_s)) << listed.out.toStdString();
    EXPECT_TRUE(listed.out.contains(u"locked"_s)) << listed.out.toStdString();

    EXPECT_EQ(leftInTemporaryFolder(), QStringList());
}

TEST_F(BackupCommandLine, SeveralDevicesAreChosenByNameOrId)
{
    const QString database = demoDatabase();
    encryptedBackup(database, u"first-device"_s, u"Abebe’s iPhone"_s);
    ASSERT_EQ(run({u"--db"_s, database, u"demo-backup"_s, u"--out"_s,
                   m_folder.filePath(u"root/second-device"_s)})
                  .exitCode,
              0);
    const QString root = m_folder.filePath(u"root"_s);

    // With two devices under the root and none chosen, the tool must not pick one; its error has
    // to name both ids.
    const CliRun unchosen = run({u"--backup"_s, root, u"scan"_s});
    EXPECT_EQ(unchosen.exitCode, 1);
    EXPECT_TRUE(unchosen.err.contains(u"first-device"_s)) << unchosen.err.toStdString();
    EXPECT_TRUE(unchosen.err.contains(u"second-device"_s)) << unchosen.err.toStdString();

    EXPECT_EQ(run({u"--backup"_s, root, u"--device"_s, u"second-device"_s, u"scan"_s}).exitCode, 0);
    // The name is typed in lower case but stored with capitals, so the match must ignore case.
    const CliRun byName = run({u"--backup"_s, root, u"--device"_s, u"abebe’s iphone"_s,
                               u"--password-file"_s, passwordFile("correct horse"), u"scan"_s});
    EXPECT_EQ(byName.exitCode, 0) << byName.err.toStdString();
}

TEST_F(BackupCommandLine, BadSourcesAreRefusedWithTheirReason)
{
    const QString notABackup = m_folder.filePath(u"plain-folder"_s);
    // This folder exists but is empty, unlike "nowhere" below, which is missing altogether. Both
    // must fail with their own name in the error.
    QDir().mkpath(notABackup);
    const struct
    {
        QStringList arguments;
        int exitCode;
        QString errorPart;
    } cases[] = {
        {{u"--backup="_s, u"scan"_s}, 2, u"--backup"_s},
        {{u"--backup"_s, notABackup, u"--password-file"_s, u""_s, u"scan"_s},
         2,
         u"--password-file"_s},
        {{u"--backup"_s, u"--demo"_s, u"scan"_s}, 2, u"not more than one"_s},
        {{u"--backup"_s, m_folder.filePath(u"nowhere"_s), u"scan"_s}, 1, u"nowhere"_s},
        {{u"--backup"_s, notABackup, u"scan"_s}, 1, u"plain-folder"_s},
        {{u"backups"_s, notABackup}, 1, u"plain-folder"_s},
    };
    for (const auto &test : cases) {
        const CliRun result = run(test.arguments);
        EXPECT_EQ(result.exitCode, test.exitCode) << test.arguments.join(u' ').toStdString();
        EXPECT_TRUE(result.err.contains(test.errorPart))
            << test.arguments.join(u' ').toStdString() << ": " << result.err.toStdString();
    }
}

// Decrypted pages live only in memory: whether the tool ends by itself, with an error or by a
// signal in the middle of a load, nothing of the backup is left in the temporary folder.
TEST_F(BackupCommandLine, NothingDecryptedOutlivesTheRun)
{
    // Many more rows than the usual 400 stretch the load, so that the signal can arrive while it
    // is still going on.
    const QString device = encryptedBackup(demoDatabase(60'000), u"big"_s);
    const QString password = passwordFile("correct horse");
    const QStringList scan = {u"--backup"_s, device, u"--password-file"_s, password, u"scan"_s};
    ASSERT_EQ(run(scan).exitCode, 0);
    EXPECT_EQ(run({u"--backup"_s, device, u"--password-file"_s, passwordFile("wrong"), u"scan"_s})
                  .exitCode,
              1);
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(KORVIS_CLI_PATH), scan);
        // processId() is 0 for a process that isn't running, and kill() with 0 would signal the
        // test's own process group.
        ASSERT_TRUE(process.waitForStarted());
        // Past the unlock and into the reading: the tool holds a stored file of the backup
        // (one in a subfolder of the device folder) open.
        ASSERT_TRUE(waitUntilReading(process.processId(), device));
        ::kill(pid_t(process.processId()), signalNumber);
        // Two endings are accepted below: death by the signal itself, or an exit with the shell's
        // code for it, which is 143 for SIGTERM (15) and 130 for SIGINT (2).
        ASSERT_TRUE(process.waitForFinished(60'000));
        // Ended by the signal, not by finishing first.
        EXPECT_TRUE(process.exitStatus() == QProcess::CrashExit
                    || process.exitCode() == 128 + signalNumber)
            << "signal " << signalNumber << ", exit code " << process.exitCode();
    }
    // All four runs used this one folder, so a single look covers success, a wrong password and
    // both signals.
    EXPECT_EQ(leftInTemporaryFolder(), QStringList());
}

} // namespace
