#include "app/app_model.h"

#include "../messages/test_database.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "../support/test_application.h"

using namespace korvis;
using namespace korvis::testing;
using namespace Qt::StringLiterals;

namespace {

const QString banks = uR"j([{"id": 1, "shortName": "CBE", "codes": ["CBE"]}])j"_s;
const QString rules = uR"j([{"bankId": 1, "type": "DEBIT", "regex": "paid (?<amount>\\d+)"}])j"_s;

class AppModelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { korvis::testing::ensureApplication(); }

    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    std::unique_ptr<QSettings> preferences()
    {
        return std::make_unique<QSettings>(folder.filePath(u"preferences.ini"_s),
                                           QSettings::IniFormat);
    }

    std::unique_ptr<AppModel> model(QSettings *settings)
    {
        return std::make_unique<AppModel>(banks, ParsingConfig::fromJsonStrings(banks, rules),
                                          rules, settings);
    }

    // Runs `action` and waits for `finished`, which may also come before `action` returns.
    template<typename Action>
    static void runToEnd(AppModel &appModel, void (AppModel::*finished)(), Action &&action)
    {
        QEventLoop loop;
        bool done = false;
        QObject::connect(&appModel, finished, &loop, [&] {
            done = true;
            loop.quit();
        });
        action();
        if (!done)
            loop.exec();
    }

    static void loadToEnd(AppModel &appModel)
    {
        runToEnd(appModel, &AppModel::loadFinished, [&] { appModel.load(); });
    }

    static void exportToEnd(AppModel &appModel, const QSet<QString> &excluded,
                            const QString &folder, std::optional<qint64> fromMs = {},
                            std::optional<qint64> toMs = {})
    {
        runToEnd(appModel, &AppModel::exportFinished,
                 [&] { appModel.exportMessages(excluded, folder, fromMs, toMs); });
    }

    static QStringList logLines(const AppModel &appModel)
    {
        QStringList lines;
        for (const LogEntry &entry : appModel.logs())
            lines.append(entry.message);
        return lines;
    }

    QTemporaryDir folder;
};

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(AppModelTest, LogKeepsTheNewestFiveHundredAndHandsOutCopies)
{
    auto settings = preferences();
    auto appModel = model(settings.get());
    for (int line = 1; line <= 501; ++line)
        appModel->log(QString::number(line), line == 501 ? LogLevel::warn : LogLevel::info);
    const QList<LogEntry> logs = appModel->logs();
    ASSERT_EQ(logs.size(), 500);
    EXPECT_EQ(logs.first().message, u"501"_s);
    EXPECT_EQ(logs.first().level, LogLevel::warn);
    EXPECT_EQ(logs.last().message, u"2"_s);
    appModel->log(u"later"_s);
    EXPECT_EQ(logs.first().message, u"501"_s);
}

TEST_F(AppModelTest, PreferencesSurviveARestart)
{
    {
        auto settings = preferences();
        settings->setValue(QLatin1String(preference_keys::lastExportDate), 0);
        auto appModel = model(settings.get());
        appModel->setExportFolder(u"/exports"_s);
    }
    {
        auto settings = preferences();
        auto appModel = model(settings.get());
        EXPECT_EQ(appModel->exportFolder(), u"/exports"_s);
        // Zero is the epoch, not "never".
        EXPECT_EQ(appModel->lastExportDate(), QDateTime::fromMSecsSinceEpoch(0));
        appModel->setExportFolder(std::nullopt);
    }
    auto settings = preferences();
    EXPECT_FALSE(settings->contains(QLatin1String(preference_keys::exportFolder)));
    EXPECT_EQ(model(settings.get())->exportFolder(), std::nullopt);
}

TEST_F(AppModelTest, DatabasePathFollowsHome)
{
    const QByteArray home = qgetenv("HOME");
    qunsetenv("HOME");
    auto settings = preferences();
    EXPECT_EQ(model(settings.get())->databasePath(), u"/Library/Messages/chat.db"_s);
    qputenv("HOME", home);
}

TEST_F(AppModelTest, LoadParsesEveryRecordAndLogsTheSummary)
{
    const QString path = folder.filePath(u"chat.db"_s);
    {
        TestDatabase database(path);
        const qint64 bank = database.addHandle(u"CBE"_s);
        const qint64 stranger = database.addHandle(u"ACME"_s);
        database.addMessage({1, bank, u"paid 12"_s, {}, 1'000'000'000});
        database.addMessage({2, bank, u"hello"_s, {}, 2'000'000'000});
        database.addMessage({3, stranger, u"paid 5"_s, {}, 3'000'000'000});
    }
    auto settings = preferences();
    auto appModel = model(settings.get());
    appModel->setDatabasePath(path);
    loadToEnd(*appModel);

    EXPECT_TRUE(std::holds_alternative<ReadyActivity>(appModel->activity()));
    ASSERT_EQ(appModel->messages().size(), 3);
    EXPECT_EQ(appModel->messages().first().id, u"3"_s); // newest first
    EXPECT_EQ(logLines(*appModel),
              (QStringList{u"Loaded 3: 1 parsed, 1 unmatched, 1 non-bank."_s,
                           u"Parsing 3 message(s)…"_s, u"Scanning chat.db…"_s}));
    EXPECT_EQ(appModel->stats(), appModel->stats());
}

TEST_F(AppModelTest, FailedReloadKeepsTheListAndEmptyReloadClearsIt)
{
    const QString path = folder.filePath(u"chat.db"_s);
    {
        TestDatabase database(path);
        database.addMessage({1, database.addHandle(u"CBE"_s), u"paid 12"_s, {}, 0});
    }
    auto settings = preferences();
    auto appModel = model(settings.get());
    appModel->setDatabasePath(path);
    loadToEnd(*appModel);
    ASSERT_EQ(appModel->messages().size(), 1);

    appModel->setDatabasePath(folder.filePath(u"gone.db"_s));
    loadToEnd(*appModel);
    const auto *failed = std::get_if<FailedActivity>(&appModel->activity());
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->message,
              u"chat.db isn't here yet — set up iMessage / SMS forwarding on this Mac first."_s);
    EXPECT_EQ(appModel->logs().first().message, u"Scan failed: "_s + failed->message);
    EXPECT_EQ(appModel->logs().first().level, LogLevel::error);
    EXPECT_EQ(appModel->messages().size(), 1);

    const QString empty = folder.filePath(u"empty.db"_s);
    { TestDatabase database(empty); }
    appModel->setDatabasePath(empty);
    loadToEnd(*appModel);
    EXPECT_TRUE(std::holds_alternative<ReadyActivity>(appModel->activity()));
    EXPECT_TRUE(appModel->messages().isEmpty());
    EXPECT_EQ(appModel->logs().first().message, u"No bank SMS found."_s);
}

namespace {

// 2 matched and 1 unmatched CBE messages and 4 from no bank, one second apart from 1 s on.
QString exportDatabase(const QTemporaryDir &folder)
{
    const QString path = folder.filePath(u"export-chat.db"_s);
    TestDatabase database(path);
    const qint64 bank = database.addHandle(u"CBE"_s);
    const qint64 stranger = database.addHandle(u"ACME"_s);
    database.addMessage({1, bank, u"paid 12"_s, {}, 1'000'000'000});
    database.addMessage({2, bank, u"paid 30"_s, {}, 2'000'000'000});
    database.addMessage({3, bank, u"hello"_s, {}, 3'000'000'000});
    for (int row = 4; row <= 7; ++row)
        database.addMessage({row, stranger, u"paid 1"_s, {}, row * 1'000'000'000LL});
    return path;
}

constexpr qint64 appleEpochMs = 978307200000;

} // namespace

TEST_F(AppModelTest, ExportWritesTheScopeAndRemembersWhen)
{
    auto settings = preferences();
    auto appModel = model(settings.get());
    appModel->setDatabasePath(exportDatabase(folder));
    loadToEnd(*appModel);
    const QString out = folder.filePath(u"out"_s);

    struct Case
    {
        const char *name;
        QSet<QString> excluded;
        std::optional<qint64> fromMs;
        std::optional<qint64> toMs;
        int transactions;
        int failures;
        QString closingLine;
    };
    const QString move =
        u". Move the file(s) to the Korvis folder on your iPhone; it imports on next launch."_s;
    const Case cases[] = {
        {"everything", {}, {}, {}, 2, 1,
         u"Exported 2 transaction(s) → transactions.txt and 1 unmatched → failed_parsings.txt"_s
             + move},
        {"half-open bounds: from is inclusive, to exclusive", {}, appleEpochMs + 2000,
         appleEpochMs + 3000, 1, 0, u"Exported 1 transaction(s) → transactions.txt"_s + move},
        {"unmatched only", {}, appleEpochMs + 3000, {}, 0, 1,
         u"Exported 0 transaction(s) → transactions.txt and 1 unmatched → failed_parsings.txt"_s
             + move},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        exportToEnd(*appModel, test.excluded, out, test.fromMs, test.toMs);
        EXPECT_TRUE(std::holds_alternative<ReadyActivity>(appModel->activity()));
        EXPECT_EQ(appModel->logs().first().message, test.closingLine);
        EXPECT_EQ(appModel->logs()[1].message,
                  u"Writing %1 transaction(s) to %2…"_s.arg(test.transactions).arg(out));
        EXPECT_EQ(contentOf(out + u"/transactions.txt"_s).count('\n'), test.transactions);
        EXPECT_EQ(contentOf(out + u"/failed_parsings.txt"_s).count('\n'), test.failures);
    }
    ASSERT_TRUE(appModel->lastExportDate());
    const qint64 stored = appModel->lastExportDate()->toMSecsSinceEpoch();
    auto reopened = preferences();
    EXPECT_EQ(model(reopened.get())->lastExportDate()->toMSecsSinceEpoch(), stored);
}

TEST_F(AppModelTest, ExportWithNothingInScopeOrIntoAFileFails)
{
    auto settings = preferences();
    auto appModel = model(settings.get());
    appModel->setDatabasePath(exportDatabase(folder));
    loadToEnd(*appModel);
    // Exclusion is exact: "cbe" does not leave out "CBE"; "CBE" and "ACME" leave out all.
    const QString untouched = folder.filePath(u"untouched"_s);
    exportToEnd(*appModel, {u"CBE"_s, u"ACME"_s}, untouched);
    EXPECT_EQ(appModel->logs().first().message, u"No messages match the current filters."_s);
    EXPECT_EQ(appModel->logs().first().level, LogLevel::warn);
    EXPECT_FALSE(QFile::exists(untouched));
    EXPECT_FALSE(appModel->lastExportDate());

    const QString aFile = folder.filePath(u"a-file"_s);
    QFile(aFile).open(QIODevice::WriteOnly);
    exportToEnd(*appModel, {u"cbe"_s}, aFile);
    const auto *failed = std::get_if<FailedActivity>(&appModel->activity());
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->message.contains(aFile)) << failed->message.toStdString();
    EXPECT_EQ(appModel->logs().first().message, u"Export failed: "_s + failed->message);
    EXPECT_EQ(appModel->logs().first().level, LogLevel::error);
    EXPECT_FALSE(appModel->lastExportDate());
    EXPECT_EQ(appModel->messages().size(), 7);
}
