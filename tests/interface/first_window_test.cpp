/*
 * Runs a whole RootView over an AppModel and checks which source the window names, what it then
 * reads and what is remembered for the next start. makeRoot() builds and shows the window; a test
 * then clicks the read button or triggers the open-file action, inside runToEnd() where a load
 * follows, and looks at the model, the labels and the activity afterwards. FakeDialogs answers the
 * file chooser, so a path must be queued before the action is triggered. The settings store links
 * one window to the next, which lets a test imitate a restart.
 */
#include <memory>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "app/demo_database.h"
#include "app/remembered_database.h"
#include "app/source_name.h"
#include "empty_state_parts.h"
#include "fake_dialogs.h"
#include "interface/activity_label.h"
#include "interface/empty_state.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/empty_pane.h"
#include "interface/message_list.h"
#include "interface/root_view.h"
#include "interface/status_bar.h"
#include "view_fixture.h"

using namespace korvis;
using namespace korvis::ui;
using namespace korvis::testing;
using namespace Qt::StringLiterals;

namespace {

// A new user's first minutes: what the window reads, says it reads, and how it opens a
// database copied from elsewhere.
class FirstWindowTest : public ViewFixture
{
protected:
    // A null `store` gives a window without settings. The model has to outlive the window, so
    // tests that make their own declare it first.
    std::unique_ptr<RootView> makeRoot(AppModel &over, QSettings *store)
    {
        auto root = std::make_unique<RootView>(over, dialogs, store);
        root->resize(1240, 700);
        root->show();
        // Delivers the events queued by resize() and show(), so the window is laid out before a
        // test reads or clicks anything.
        QApplication::processEvents();
        return root;
    }

    static BarButton *readButton(const RootView &root)
    {
        return root.findChild<BarButton *>(u"readButton"_s);
    }

    // Returns an empty text for a hidden label, so leftover text does not pass for something on
    // screen. isVisibleTo() judges the label within the window, whether or not the window itself
    // is showing.
    static QString subtitle(const RootView &root)
    {
        const auto *label = root.findChild<QLabel *>(u"subtitleLabel"_s);
        return label->isVisibleTo(&root) ? label->text() : QString();
    }

    static QAction *openDatabaseFileAction(const RootView &root)
    {
        return root.findChild<QAction *>(u"openDatabaseFileAction"_s);
    }

    // A database of one CBE debit at `path`, in a folder made for it.
    static void writeDatabase(const QString &path)
    {
        // absolutePath() is the folder without the file name. mkpath() creates missing parents too
        // and accepts a folder that already exists.
        QDir().mkpath(QFileInfo(path).absolutePath());
        TestDatabase database(path);
        database.addMessage({1,
                             database.addHandle(u"CBE"_s),
                             u"Dear Abebe your Account 1*****6789 has been debited with ETB "
                             "250.00 on 01-Mar-2024."_s,
                             {},
                             0});
    }

    FakeDialogs dialogs;
};

} // namespace

// One source name has to appear in three places: on the button, in the status bar during the load
// and in the log. For a file it is the file name alone, so copied/sms.db reads as sms.db.
TEST_F(FirstWindowTest, TheReadButtonNamesTheSourceThatItsLoadSaysItScans)
{
    const QString copied = folder.filePath(u"copied/sms.db"_s);
    writeDatabase(copied);
    DemoDatabase::temporaryCopy();
    const struct
    {
        const char *what;
        MessageSource source;
        QString label;
        QString scanning;
        QString status;
    } cases[] = {
        {"the sample", sampleSource(), u"Read sample data"_s, u"Scanning sample data…"_s,
         u"Reading sample data"_s},
        {"a copied chat.db", MessageSource::databaseFile(model->databasePath()), u"Read chat.db"_s,
         u"Scanning chat.db…"_s, u"Reading chat.db"_s},
        {"a given file", MessageSource::databaseFile(copied), u"Read sms.db"_s,
         u"Scanning sms.db…"_s, u"Reading sms.db"_s},
        {"a backup",
         MessageSource::databaseImage(backupSourceName(u"Abebe’s iPhone"_s),
                                      plainFileContent(copied)),
         u"Read Abebe’s iPhone (phone backup)"_s, u"Scanning Abebe’s iPhone (phone backup)…"_s,
         u"Reading Abebe’s iPhone (phone backup)"_s},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.what);
        // A new model and window for each source, so activity and log start afresh.
        AppModel over(testConfiguration(), preferences.get());
        over.setSource(entry.source);
        const auto root = makeRoot(over, nullptr);
        ASSERT_EQ(readButton(*root)->label(), entry.label);
        runToEnd(over, &AppModel::loadFinished, [&] {
            // The status is read right after the click, while the load is still under way; once
            // runToEnd() returns, the activity has ended.
            readButton(*root)->click();
            EXPECT_EQ(root->findChild<StatusBar *>()->findChild<ActivityLabel *>()->text(),
                      entry.status);
        });
        ASSERT_FALSE(over.logs().isEmpty());
        // The oldest line of this load: the log is newest first.
        EXPECT_EQ(over.logs().last().message, entry.scanning);
    }
}

TEST_F(FirstWindowTest, TheSampleSaysSoInTheWindowsTitleAndSubtitle)
{
    DemoDatabase::temporaryCopy();
    model->setSource(sampleSource());
    const auto root = makeRoot(*model, nullptr);
    EXPECT_EQ(root->windowTitle(), u"Korvis Export — Sample data"_s);
    // Before a load the subtitle is the source's name alone. Afterwards it also tells what is
    // shown, and only its start and end are checked, not the number between.
    EXPECT_EQ(subtitle(*root), u"Sample data"_s);
    loadToEnd();
    ASSERT_FALSE(model->messages().isEmpty());
    EXPECT_TRUE(subtitle(*root).startsWith(u"Sample data · "_s)) << subtitle(*root).toStdString();
    EXPECT_TRUE(subtitle(*root).endsWith(u" shown"_s)) << subtitle(*root).toStdString();

    // Changing to another file must remove the sample notice from the open window at once, with no
    // load in between.
    model->setDatabasePath(folder.filePath(u"chat.db"_s));
    EXPECT_EQ(root->windowTitle(), u"Korvis Export"_s);
    EXPECT_FALSE(subtitle(*root).contains(u"Sample"_s)) << subtitle(*root).toStdString();
}

// The three routes must all lead to the one action, so a single spy counts them, one more at each
// step. No answer is queued, so each question is cancelled and the model stays idle.
TEST_F(FirstWindowTest, CtrlOTheEmptyStateAndTheMoreMenuTriggerOpenDatabaseFile)
{
    const auto root = makeRoot(*model, preferences.get());
    QAction *action = openDatabaseFileAction(*root);
    ASSERT_NE(action, nullptr);
    QSignalSpy triggered(action, &QAction::triggered);

    // Qt matches a window's shortcuts only while that window is active.
    QApplication::setActiveWindow(root.get());
    QTest::keyClick(root.get(), Qt::Key_O, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(triggered.size(), 1) << "Ctrl+O";

    BarButton *button = emptyStateButton(*root, u"Open database file…"_s);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(triggered.size(), 2) << "the empty state's button";

    QTest::mouseClick(root->findChild<BarButton *>(u"moreButton"_s), Qt::LeftButton);
    auto *menu = root->findChild<QMenu *>(u"moreMenu"_s);
    QAction *entry = nullptr;
    for (QAction *item : menu->actions())
        if (item->text() == u"Open database file…"_s)
            entry = item;
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    menu->hide();
    EXPECT_EQ(triggered.size(), 3) << "the More menu";
    // Counted apart from the signal: this shows that each trigger went on to the file chooser.
    EXPECT_EQ(dialogs.databaseFileQuestions, 3) << "each asked for a file";
    EXPECT_TRUE(std::holds_alternative<IdleActivity>(model->activity())) << "all cancelled";
}

TEST_F(FirstWindowTest, AChosenFileIsReadRememberedAndReadAgainAfterARestart)
{
    const QString copied = folder.filePath(u"from-the-mac/chat.db"_s);
    writeDatabase(copied);
    // Remembered beforehand, so the test can show that choosing a file displaces it.
    rememberBackup(*preferences, {.folder = folder.filePath(u"backup"_s), .id = u"0008"_s});
    {
        // This window is destroyed at the end of the scope, before the second one is made from the
        // stored settings.
        const auto root = makeRoot(*model, preferences.get());
        dialogs.databaseFileAnswers.push_back(copied);
        runToEnd(*model, &AppModel::loadFinished,
                 [&] { openDatabaseFileAction(*root)->trigger(); });
        EXPECT_EQ(model->databasePath(), copied);
        EXPECT_EQ(model->messages().size(), 1);
        EXPECT_FALSE(root->rememberedBackup()) << "the file goes before the backup";
    }

    // QSettings objects on the same file share their data within a process, so this one sees the
    // changes without an explicit sync().
    QSettings store(preferences->fileName(), QSettings::IniFormat);
    EXPECT_FALSE(rememberedBackup(store));
    AppModel again(testConfiguration(), &store);
    // The starting source is worked out from the store alone; the test does not pass the path on.
    again.setSource(unnamedStartingSource(store));
    const auto root = makeRoot(again, &store);
    ASSERT_EQ(readButton(*root)->label(), u"Read chat.db"_s);
    runToEnd(again, &AppModel::loadFinished, [&] { readButton(*root)->click(); });
    // The fixture's own database is called chat.db as well, so the button's label does not tell
    // the two apart. The full path does.
    EXPECT_EQ(again.databasePath(), copied);
    EXPECT_EQ(again.messages().size(), 1);
}

TEST_F(FirstWindowTest, AFileThatIsNoDatabaseShowsTheScansErrorAndStaysAsItWas)
{
    const QString text = folder.filePath(u"notes.db"_s);
    {
        // Leaving the scope closes the file, which writes out its buffer before the scan opens it.
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    const auto root = makeRoot(*model, preferences.get());
    dialogs.databaseFileAnswers.push_back(text);
    // loadFinished also ends a load that failed, so the same wait serves here.
    runToEnd(*model, &AppModel::loadFinished, [&] { openDatabaseFileAction(*root)->trigger(); });
    // Points into the model's own activity, or is null for an activity of another kind. It is
    // valid only until the activity changes.
    const auto *failed = std::get_if<FailedActivity>(&model->activity());
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->message, text + u" is not a database."_s);
    const EmptyPane *pane = root->findChild<MessageList *>()->emptyState()->pane();
    EXPECT_EQ(pane->title(), u"The scan stopped"_s);
    // The pane must repeat the activity's message in full, path included.
    EXPECT_EQ(pane->body(), failed->message);
    EXPECT_EQ(QFileInfo(text).size(), 4096) << "read only";
}
