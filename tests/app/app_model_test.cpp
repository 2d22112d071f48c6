/*
 * Checks the application model from the outside: its log, its stored preferences, and its loads
 * and exports of messages. A test that loads builds a small chat database in the temporary folder,
 * points the model at it with setDatabasePath and runs the load to its end; the export tests then
 * export what that load left in the model. Outcomes are read from the activity, the log, the
 * signals, the operation summaries and the written files. The log lists its newest entry first
 * while a summary lists its oldest first, so the same lines are expected in opposite orders.
 */
#include <functional>

#include <gtest/gtest.h>

#include "app/app_model.h"
#include "app_model_fixture.h"

using namespace korvis;
using namespace korvis::testing;
using namespace Qt::StringLiterals;

// Of 501 numbered lines the first must have been dropped, which leaves "501" at the front and "2"
// at the back. The list taken before the last log call must not shift when that call puts a new
// entry at the front of the model's own log.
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

// Each block stands for one run of the application. The settings object is destroyed at the end of
// its block, which writes pending changes to preferences.ini, and the next block reads them back
// through a new one. The model is declared after the settings it points to, so it goes first.
TEST_F(AppModelTest, PreferencesSurviveARestart)
{
    {
        auto settings = preferences();
        // Zero is stored before the model exists, so the model meets it as a value left by an
        // earlier run.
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
        // Clearing the folder has to remove its key altogether, not store an empty value; the
        // check on the settings below would notice a key left behind.
        appModel->setExportFolder(std::nullopt);
    }
    auto settings = preferences();
    EXPECT_FALSE(settings->contains(QLatin1String(preference_keys::exportFolder)));
    EXPECT_EQ(model(settings.get())->exportFolder(), std::nullopt);
}

// Without HOME the path is expected to start at the root, as if the home folder were an empty
// string.
TEST_F(AppModelTest, DatabasePathFollowsHome)
{
    const QByteArray home = qgetenv("HOME");
    qunsetenv("HOME");
    auto settings = preferences();
    EXPECT_EQ(model(settings.get())->databasePath(), u"/Library/Messages/chat.db"_s);
    // The environment belongs to the whole process, so HOME is put back for the tests that follow.
    // The check above is an EXPECT, not an ASSERT, so this line is reached even when it fails.
    qputenv("HOME", home);
}

TEST_F(AppModelTest, LoadParsesEveryRecordAndLogsTheSummary)
{
    const QString path = folder.filePath(u"chat.db"_s);
    {
        TestDatabase database(path);
        const qint64 bank = database.addHandle(u"CBE"_s);
        const qint64 stranger = database.addHandle(u"ACME"_s);
        // Dates are in nanoseconds, so these messages lie one second apart and row 3 is the
        // newest. "paid 12" fits the only rule and "hello" does not. "paid 5" would fit too, but
        // ACME is not a code of the bank, so it counts as non-bank.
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
    EXPECT_EQ(appModel->messages().first().id(), u"3"_s); // newest first
    EXPECT_EQ(logLines(*appModel),
              (QStringList{u"Loaded 3: 1 parsed, 1 unmatched, 1 non-bank."_s,
                           u"Parsing 3 message(s)…"_s, u"Scanning chat.db…"_s}));
    // Asking twice with no load in between must give equal statistics.
    EXPECT_EQ(appModel->stats(), appModel->stats());
}

// A load that fails leaves the earlier message in place, while one that succeeds and finds nothing
// replaces the list with an empty one. The activity tells the two apart: failed for the missing
// file, ready for the empty database.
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
    EXPECT_EQ(failed->message, u"There is no file at %1."_s.arg(folder.filePath(u"gone.db"_s)));
    EXPECT_EQ(appModel->logs().first().message, u"Scan failed: "_s + failed->message);
    EXPECT_EQ(appModel->logs().first().level, LogLevel::error);
    EXPECT_EQ(appModel->messages().size(), 1);

    const QString empty = folder.filePath(u"empty.db"_s);
    {
        // No rows are added, but this is still a database that loads. A file of zero bytes would
        // fail instead, for want of the message table.
        TestDatabase database(empty);
    }
    appModel->setDatabasePath(empty);
    loadToEnd(*appModel);
    EXPECT_TRUE(std::holds_alternative<ReadyActivity>(appModel->activity()));
    EXPECT_TRUE(appModel->messages().isEmpty());
    EXPECT_EQ(appModel->logs().first().message, u"No bank SMS found."_s);
}

// A rule that would backtrack for ages on some messages does not hold up the load: those
// messages count as not matched by it, and the log says once per rule and load which rule
// gave up on how many messages.
TEST_F(AppModelTest, LoadWarnsOncePerRuleThatGaveUp)
{
    const QString stallingRules = uR"j([
        {"bankId": 1, "type": "DEBIT", "regex": "(?:a|aa)+c(?<amount>\\d+)",
         "description": "Greedy 100%1 rule"},
        {"bankId": 1, "type": "DEBIT", "regex": "(?:b|bb)+c(?<amount>\\d+)"},
        {"bankId": 1, "type": "DEBIT", "regex": "paid (?<amount>\\d+)"}
    ])j"_s;
    const QString path = folder.filePath(u"chat.db"_s);
    {
        TestDatabase database(path);
        const qint64 bank = database.addHandle(u"CBE"_s);
        // A run of a's can be split into "a" and "aa" in many ways: 4 of them in 5 ways, 60 in
        // about 2.5 trillion. The b after the run makes each split fail, so rule 1 would try them
        // in turn. The c at the end matters too, because a regex engine can reject at once a text
        // that lacks a letter the pattern requires.
        const QString stuckOnA = QString(60, u'a') + u"bc"_s;
        // The same trap for rule 2. Each text stalls one rule only: here rule 1 finds a single a
        // before the c and then no digit, so it fails at once.
        const QString stuckOnB = QString(60, u'b') + u"ac"_s;
        // Rule 1 gives up on rows 1 and 2, rule 2 on row 3. Rows 1 and 3 are still parsed, because
        // the third rule is tried after the one that gave up and finds "paid 12" and "paid 3". Row
        // 4 parses without trouble and row 2 fits no rule, which makes 3 parsed and 1 unmatched.
        database.addMessage({1, bank, u"paid 12 "_s + stuckOnA, {}, 1'000'000'000});
        database.addMessage({2, bank, u"hello "_s + stuckOnA, {}, 2'000'000'000});
        database.addMessage({3, bank, u"paid 3 "_s + stuckOnB, {}, 3'000'000'000});
        database.addMessage({4, bank, u"paid 4"_s, {}, 4'000'000'000});
    }
    auto settings = preferences();
    auto appModel = model(settings.get(), stallingRules);
    appModel->setDatabasePath(path);
    // The second load must report the same numbers as the first. Counts carried over would show 4
    // and 2 messages given up on instead of 2 and 1.
    for (int load = 0; load < 2; ++load) {
        const std::optional<OperationSummary> summary = loadToEnd(*appModel);
        ASSERT_TRUE(summary);
        EXPECT_EQ(appModel->stats().parsed, 3);
        const QList<LogEntry> logs = appModel->logs().mid(0, 5);
        ASSERT_EQ(logs.size(), 5);
        EXPECT_EQ(summary->closingLine(), logs[0].message);
        // The summary runs oldest first, so the warning for rule 1, which is further back in the
        // log, comes before the one for rule 2.
        EXPECT_EQ(summary->warnings(), (QStringList{logs[2].message, logs[1].message}));
        EXPECT_EQ(logs[0].message, u"Loaded 4: 3 parsed, 1 unmatched, 0 non-bank."_s);
        // A rule without a description is named by its number alone, counted from 1 in the order
        // of the list.
        EXPECT_EQ(logs[1].message, u"Rule #2 — gave up on 1 message(s) that would take too long "
                                   "to match; it’s treated as not matching them."_s);
        // The "%1" in the description has to come out untouched. Were the description filled in
        // before the count by chained arg() calls, the count would replace that marker and the
        // line would read "Greedy 1002 rule".
        EXPECT_EQ(logs[2].message,
                  u"Rule #1 · Greedy 100%1 rule — gave up on 2 message(s) that would take too "
                  "long to match; it’s treated as not matching them."_s);
        EXPECT_EQ(logs[1].level, LogLevel::warn);
        EXPECT_EQ(logs[2].level, LogLevel::warn);
        EXPECT_EQ(logs[3].message, u"Parsing 4 message(s)…"_s);
        EXPECT_EQ(logs[4].message, u"Scanning chat.db…"_s);
    }
}

// A load's outcome is applied whole before any view hears of it, whether it found messages or
// none: a reload that finds nothing forgets which rules gave up on the previous messages.
TEST_F(AppModelTest, ALoadIsWholeWhenItIsToldAndAnEmptyReloadForgetsTheRulesThatGaveUp)
{
    const QString stallingRules =
        uR"j([{"bankId": 1, "type": "DEBIT", "regex": "(?:a|aa)+c(?<amount>\\d+)"}])j"_s;
    const QString stuck = folder.filePath(u"stuck.db"_s);
    {
        TestDatabase database(stuck);
        database.addMessage({1,
                             database.addHandle(u"CBE"_s),
                             QString(60, u'a') + u"bc"_s,
                             {},
                             731'000'000'000'000'000});
    }
    const QString empty = folder.filePath(u"empty.db"_s);
    {
        TestDatabase database(empty);
    }
    auto settings = preferences();
    auto appModel = model(settings.get(), stallingRules);
    QList<bool> readyWhenTold;
    // The lambda runs during the emission itself, so it records the activity that a view would see
    // at that moment. The two entries expected at the end also show that each load emits the
    // signal once.
    QObject::connect(appModel.get(), &AppModel::messagesChanged, [&] {
        readyWhenTold.append(std::holds_alternative<ReadyActivity>(appModel->activity()));
    });

    appModel->setDatabasePath(stuck);
    loadToEnd(*appModel);
    ASSERT_EQ(appModel->ruleStatistics().size(), 1u);
    EXPECT_EQ(appModel->ruleStatistics()[0].gaveUp, 1);

    appModel->setDatabasePath(empty);
    loadToEnd(*appModel);
    EXPECT_TRUE(appModel->messages().isEmpty());
    // The entry for the rule is still there after the empty load; only its count goes back to 0.
    EXPECT_EQ(appModel->ruleStatistics()[0].gaveUp, 0);
    EXPECT_EQ(readyWhenTold, (QList<bool>{true, true}));
}

// The command line reports a load and an export from their summaries, which hold exactly their
// own lines, oldest first, also once the log is full and drops a line for every new one.
TEST_F(AppModelTest, SummariesHoldTheOperationsOwnLinesWhenTheLogIsFull)
{
    auto settings = preferences();
    auto appModel = model(settings.get());
    appModel->setDatabasePath(exportDatabase(folder));
    // With the log full its size no longer grows, so a summary cannot be found by comparing sizes
    // before and after. The filler lines are warnings, so any that slipped into the load's summary
    // would show up in its warnings().
    for (int line = 0; line < AppModel::maximumLogEntries; ++line)
        appModel->log(u"earlier %1"_s.arg(line), LogLevel::warn);
    const auto messagesOf = [](const OperationSummary &summary) {
        QStringList lines;
        for (const LogEntry &line : summary.lines)
            lines.append(line.message);
        return lines;
    };

    const std::optional<OperationSummary> loaded = loadToEnd(*appModel);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(messagesOf(*loaded),
              (QStringList{u"Scanning export-chat.db…"_s, u"Parsing 7 message(s)…"_s,
                           u"Loaded 7: 2 parsed, 1 unmatched, 4 non-bank."_s}));
    EXPECT_EQ(loaded->closingLine(), u"Loaded 7: 2 parsed, 1 unmatched, 4 non-bank."_s);
    EXPECT_TRUE(loaded->warnings().isEmpty());

    const QString out = folder.filePath(u"out"_s);
    // The four ACME messages belong to no bank, so leaving them out still gives 2 transactions.
    const std::optional<OperationSummary> exported = exportToEnd(*appModel, {u"ACME"_s}, out);
    ASSERT_TRUE(exported);
    ASSERT_EQ(exported->lines.size(), 2);
    EXPECT_EQ(exported->lines[0].message, u"Writing 2 transaction(s) to %1…"_s.arg(out));
    EXPECT_EQ(exported->closingLine(), appModel->logs().first().message);
    EXPECT_EQ(appModel->logs().size(), AppModel::maximumLogEntries);
}

// Each view follows only what it shows, so the model says which part changed.
TEST_F(AppModelTest, SignalsWhatEachChangeChanged)
{
    auto settings = preferences();
    auto appModel = model(settings.get());
    const QString database = exportDatabase(folder);
    // A case names only the signals it expects; the others stay 0, so a signal that should not
    // fire fails the case too. Designated initializers must follow the order of declaration, so
    // reordering these members breaks the cases below.
    struct Counts
    {
        int messages = 0;
        int activity = 0;
        int logged = 0;
        int preferences = 0;
        int source = 0;

        bool operator==(const Counts &) const = default;
    };
    Counts counts;
    QObject::connect(appModel.get(), &AppModel::messagesChanged, [&] { ++counts.messages; });
    QObject::connect(appModel.get(), &AppModel::activityChanged, [&] { ++counts.activity; });
    QObject::connect(appModel.get(), &AppModel::logged, [&] { ++counts.logged; });
    QObject::connect(appModel.get(), &AppModel::preferencesChanged, [&] { ++counts.preferences; });
    QObject::connect(appModel.get(), &AppModel::sourceChanged, [&] { ++counts.source; });

    // The cases share one model and build on each other: the load reads the database set by the
    // second case, and the export writes the messages which that load found. Their order matters.
    const struct
    {
        const char *name;
        std::function<void()> change;
        Counts expected;
    } cases[] = {
        {"a log line", [&] { appModel->log(u"line"_s); }, {.logged = 1}},
        {"a new database", [&] { appModel->setDatabasePath(database); }, {.source = 1}},
        {"an export folder", [&] { appModel->setExportFolder(u"/exports"_s); }, {.preferences = 1}},
        // Scanning, parsing, ready; and a line for each of them.
        {"a load", [&] { loadToEnd(*appModel); }, {.messages = 1, .activity = 3, .logged = 3}},
        // Exporting, ready; the last export's date.
        {"an export",
         [&] { exportToEnd(*appModel, {}, folder.filePath(u"out"_s)); },
         {.activity = 2, .logged = 2, .preferences = 1}},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        counts = {};
        entry.change();
        // The counts are printed by hand, since the test library has no readable way to show this
        // struct.
        EXPECT_TRUE(counts == entry.expected)
            << counts.messages << ' ' << counts.activity << ' ' << counts.logged << ' '
            << counts.preferences << ' ' << counts.source;
    }
}

// Exports the same loaded messages with different time bounds into one folder, then checks that
// the date of the last export can be read through a second settings object.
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
    const QString pickThem =
        u". Pick the file(s) in Korvis’ “Import from backup” screen on your iPhone."_s;
    // The bank's messages arrive 1, 2 and 3 s after exportEpochMs: "paid 12", "paid 30" and
    // "hello". Bounds of 2000 and 3000 ms keep "paid 30" alone, as "hello" lies exactly on the
    // exclusive end. From 3000 ms on only "hello" remains of them; the ACME messages from 4 s on
    // count neither as transactions nor as unmatched. The closing line mentions
    // failed_parsings.txt only when something was unmatched.
    const Case cases[] = {
        {"everything",
         {},
         {},
         {},
         2,
         1,
         u"Exported 2 transaction(s) → transactions.txt and 1 unmatched → failed_parsings.txt"_s
             + pickThem},
        {"half-open bounds: from is inclusive, to exclusive",
         {},
         exportEpochMs + 2000,
         exportEpochMs + 3000,
         1,
         0,
         u"Exported 1 transaction(s) → transactions.txt"_s + pickThem},
        {"unmatched only",
         {},
         exportEpochMs + 3000,
         {},
         0,
         1,
         u"Exported 0 transaction(s) → transactions.txt and 1 unmatched → failed_parsings.txt"_s
             + pickThem},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        exportToEnd(*appModel, test.excluded, out, test.fromMs, test.toMs);
        EXPECT_TRUE(std::holds_alternative<ReadyActivity>(appModel->activity()));
        EXPECT_EQ(appModel->logs().first().message, test.closingLine);
        EXPECT_EQ(appModel->logs()[1].message,
                  u"Writing %1 transaction(s) to %2…"_s.arg(test.transactions).arg(out));
        EXPECT_EQ(contentOf(out + u"/transactions.txt"_s).count('\n'), test.transactions);
        // The second case must not leave the line that the first one wrote. A missing file reads
        // as empty here, so no file and an empty file both count as 0 lines.
        EXPECT_EQ(contentOf(out + u"/failed_parsings.txt"_s).count('\n'), test.failures);
    }
    ASSERT_TRUE(appModel->lastExportDate());
    const qint64 stored = appModel->lastExportDate()->toMSecsSinceEpoch();
    auto reopened = preferences();
    EXPECT_EQ(model(reopened.get())->lastExportDate()->toMSecsSinceEpoch(), stored);
}

// Two exports that write nothing: an empty scope is only a warning, a folder that cannot be used
// is a failure. Neither may set the date of the last export.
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
    // An empty scope must be noticed before the export folder is made.
    EXPECT_FALSE(QFile::exists(untouched));
    EXPECT_FALSE(appModel->lastExportDate());

    const QString aFile = folder.filePath(u"a-file"_s);
    // A plain file now stands where the export folder should be. As "cbe" excludes nobody, the
    // export that follows has messages to write and gets as far as the folder.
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
