/*
 * Checks what the empty state shows and offers at each stage of a load: before it, while scanning
 * and parsing, after a failure, and when access is refused. The fixture puts an EmptyState on the
 * model of ViewFixture; a test sets the database path or fills the database, runs a load, and
 * compares a snapshot of title, body and buttons with the expected one. Clicks find their button
 * by its label and act on the model through the view, as a user's would. Stages that pass during a
 * load are checked inside the callback given to runToEnd or recorded by the fixture's connection
 * to activityChanged.
 */
#include <optional>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "interface/empty_state.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/empty_pane.h"
#include "view_fixture.h"

using namespace korvis;
using namespace korvis::ui;
using namespace Qt::StringLiterals;

namespace {

const QString notReadTitle = u"No messages read yet"_s;
// Where the phone's SMS are on this platform: forwarded to a Mac, else in the phone's backup.
const QString notReadText = ui::currentHostSystem() == ui::HostSystem::macOS
                                ? u"Read the bank SMS your iPhone forwarded to this Mac, parse "
                                  "them with Korvis’ own rules, and check them before they reach "
                                  "your phone."_s
                                : u"Read the bank SMS from your iPhone’s local backup, parse them "
                                  "with Korvis’ own rules, and check them before they reach your "
                                  "phone."_s;

// A button reduced to what the tests compare. Being a plain value, it stays good after the view
// has replaced the real button.
struct Button
{
    QString label;
    bool primary;
    bool enabled;

    friend bool operator==(const Button &, const Button &) = default;
    // GoogleTest finds this by argument lookup and uses it in failure messages, where the button
    // of a running load reads "Reading… primary disabled".
    friend void PrintTo(const Button &button, std::ostream *out)
    {
        *out << button.label.toStdString() << (button.primary ? " primary" : "")
             << (button.enabled ? "" : " disabled");
    }
};

// Every source, chat.db first only where it exists: on macOS.
QList<Button> idleButtons()
{
    // All three start out as not primary; whichever goes first in the list is built anew as the
    // primary one, so exactly one is.
    const Button chatDb{u"Read chat.db"_s, false, true};
    const Button phoneBackup{u"Open phone backup…"_s, false, true};
    const Button databaseFile{u"Open database file…"_s, false, true};
    if (ui::currentHostSystem() == ui::HostSystem::macOS)
        return {{chatDb.label, true, true}, phoneBackup, databaseFile};
    return {{phoneBackup.label, true, true}, databaseFile, chatDb};
}

// What the empty state shows at one moment.
struct Shown
{
    QString title;
    QString body;
    QList<Button> buttons;
};

class EmptyStateTest : public korvis::testing::ViewFixture
{
protected:
    void SetUp() override
    {
        // Has to come first: the next line already dereferences the model.
        ViewFixture::SetUp();
        state = std::make_unique<EmptyState>(*model);
        // Takes the place of really opening a folder, so a test can see what would have been
        // opened without a window coming up.
        state->setOpener([this](const QString &folder) { openedFolders.append(folder); });
        // Connected after the view's own connection, so it sees what the view shows.
        QObject::connect(model.get(), &AppModel::activityChanged, state.get(), [this] {
            // Parsing is over by the time a load returns to the test, so its look is recorded as
            // it passes. Each further signal during parsing overwrites the record, and the last
            // one stays.
            if (std::holds_alternative<ParsingActivity>(model->activity()))
                whileParsing = shown();
        });
    }

    Shown shown() const
    {
        Shown now{state->pane()->title(), state->pane()->body(), {}};
        // Read from the pane's children, in their order. Buttons of an earlier stage that were
        // still in the pane would turn up here too, so comparing whole lists also shows that they
        // are gone.
        for (const BarButton *button : buttons())
            now.buttons.append({button->label(), button->options().primary, button->isEnabled()});
        return now;
    }

    QList<BarButton *> buttons() const { return state->pane()->findChildren<BarButton *>(); }

    // Returns right after the click, because a click can make the view replace its buttons and
    // leave the rest of the list dangling. FAIL ends only this function, so the test itself goes
    // on after a label that is not found.
    void click(const QString &label)
    {
        for (BarButton *button : buttons())
            if (button->label() == label)
                return QTest::mouseClick(button, Qt::LeftButton);
        FAIL() << "no button " << label.toStdString();
    }

    struct Unreadable
    {
        QString path;
        QString folder;
    };

    // A database that SQLite refuses to open, whoever runs the test: its path is longer than
    // SQLite takes. (File permissions would not do: a file they close away, given in place of
    // chat.db, is reported as unreadable rather than as missing Full Disk Access.)
    std::optional<Unreadable> unreadableDatabase()
    {
        QString deep = folder.path();
        // Each level adds a slash and 200 letters, so three add 603 to the folder's path. The
        // length is spread over levels because common file systems limit a single name to 255.
        for (int level = 0; level < 3; ++level)
            deep += u'/' + QString(200, u'd');
        QFile file(deep + u"/chat.db"_s);
        // The folders have to exist before the file can be created in them. Where the system
        // refuses so long a path, the caller gets nothing and skips its test.
        if (!QDir().mkpath(deep) || !file.open(QIODevice::WriteOnly))
            return std::nullopt;
        return Unreadable{file.fileName(), deep};
    }

    // As a member of the derived class it is destroyed before the base's members, and so before
    // the model it refers to.
    std::unique_ptr<EmptyState> state;
    QStringList openedFolders;
    std::optional<Shown> whileParsing;
};

} // namespace

TEST_F(EmptyStateTest, BeforeAnyLoadOffersToReadTheDatabase)
{
    const Shown now = shown();
    EXPECT_EQ(now.title, notReadTitle);
    EXPECT_EQ(now.body, notReadText);
    EXPECT_EQ(now.buttons, idleButtons());
}

TEST_F(EmptyStateTest, TheWholeTextShowsInAColumnUpTo300Wide)
{
    state->resize(700, 420);
    state->show();
    // Labels get their final sizes only once the window has been laid out and shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(state.get()));
    const QList<QLabel *> labels = state->pane()->findChildren<QLabel *>();
    // The title and the body. The buttons' texts are not labels and so are not counted.
    ASSERT_EQ(labels.size(), 2);
    for (const QLabel *label : labels) {
        EXPECT_EQ(label->width(), 300);
        // The height a wrapped text needs depends on its width. A label lower than that would cut
        // off its last lines.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << label->text().toStdString();
    }
}

TEST_F(EmptyStateTest, ReadingWalksThroughADisabledReadingButtonBackToRead)
{
    // Only personal messages: the load ends ready without a bank SMS.
    {
        // The inner block closes this connection to the database before the load opens the file.
        korvis::testing::TestDatabase database(model->databasePath());
        database.addMessage({1, database.addHandle(u"+251911223344"_s), u"Selam!"_s, {}, 0});
    }
    // The checks are made inside the callback because they hold only until the load ends, when the
    // idle buttons return.
    korvis::testing::runToEnd(*model, &AppModel::loadFinished, [&] {
        click(u"Read chat.db"_s);
        EXPECT_TRUE(std::holds_alternative<ScanningActivity>(model->activity()));
        const QList<Button> reading{{u"Reading…"_s, true, false}};
        EXPECT_EQ(shown().title, notReadTitle);
        EXPECT_EQ(shown().buttons, reading);
    });

    // A load that ends well but finds nothing shows the same as before any load, so the messages
    // are checked to be empty as well.
    ASSERT_TRUE(std::holds_alternative<ReadyActivity>(model->activity()));
    EXPECT_TRUE(model->messages().isEmpty());
    EXPECT_EQ(shown().title, notReadTitle);
    EXPECT_EQ(shown().buttons, idleButtons());
}

TEST_F(EmptyStateTest, ParsingAlsoShowsTheDisabledReadingButton)
{
    load({{u"CBE"_s, u"Dear Abebe, your balance is ETB 10.00."_s}});
    // Stops the test here if parsing was never seen, since the lines below dereference the record.
    ASSERT_TRUE(whileParsing);
    EXPECT_EQ(whileParsing->title, notReadTitle);
    EXPECT_EQ(whileParsing->body, notReadText);
    EXPECT_EQ(whileParsing->buttons, (QList<Button>{{u"Reading…"_s, true, false}}));
}

TEST_F(EmptyStateTest, AFailedScanShowsItsMessageAndTryAgainLoadsAgain)
{
    // The folder does not exist either, so there is nothing to open.
    model->setDatabasePath(folder.filePath(u"missing/chat.db"_s));
    loadToEnd();
    // Points into the model's activity, which the next load replaces. All uses of it therefore
    // come before the second load.
    const auto *failed = std::get_if<FailedActivity>(&model->activity());
    ASSERT_TRUE(failed);
    ASSERT_FALSE(failed->message.isEmpty());
    const Shown now = shown();
    EXPECT_EQ(now.title, u"The scan stopped"_s);
    EXPECT_EQ(now.body, failed->message);
    EXPECT_EQ(now.buttons, (QList<Button>{{u"Try again"_s, true, true}}));

    // Nothing has been put at the path meanwhile, so the second load runs and ends in the same
    // failure.
    korvis::testing::runToEnd(*model, &AppModel::loadFinished, [&] {
        click(u"Try again"_s);
        EXPECT_TRUE(std::holds_alternative<ScanningActivity>(model->activity()));
    });
    EXPECT_EQ(shown().title, u"The scan stopped"_s);
}

TEST_F(EmptyStateTest, RefusedAccessOffersSystemSettingsThenLoad)
{
    const std::optional<Unreadable> unreadable = unreadableDatabase();
    if (!unreadable)
        GTEST_SKIP() << "no way to make an unreadable file here";
    model->setDatabasePath(unreadable->path);
    loadToEnd();
    ASSERT_TRUE(std::holds_alternative<NeedsAccessActivity>(model->activity()));
    const Shown now = shown();
    EXPECT_EQ(now.title, u"Korvis Export cannot read chat.db"_s);
    EXPECT_EQ(now.body,
              u"macOS keeps forwarded messages behind Full Disk Access. Grant it to this app in "
              "System Settings, then load again. A debug build counts as a separate app from an "
              "installed one."_s);
    EXPECT_EQ(now.buttons,
              (QList<Button>{{u"Open System Settings"_s, true, true}, {u"Load"_s, false, true}}));

    click(u"Open System Settings"_s);
    // The opener is given the folder that holds the database, not the path of the file.
    EXPECT_EQ(openedFolders, QStringList{unreadable->folder});
    EXPECT_TRUE(std::holds_alternative<NeedsAccessActivity>(model->activity()))
        << "opening the settings starts no load";

    // The path is as unreadable as before, so the view passes through scanning and comes back to
    // the same request.
    korvis::testing::runToEnd(*model, &AppModel::loadFinished, [&] {
        click(u"Load"_s);
        EXPECT_TRUE(std::holds_alternative<ScanningActivity>(model->activity()));
    });
    EXPECT_EQ(shown().title, u"Korvis Export cannot read chat.db"_s);
}

// Only a Mac keeps chat.db: elsewhere its absence says where it was looked for and offers the
// two sources that can stand in for it.
TEST_F(EmptyStateTest, AMissingChatDbOffersABackupOrADatabaseFileWhereNoMacKeepsIt)
{
    // HOME is pointed at the test's folder just for the load, which makes usualPlace the Messages
    // database of the home folder. It is put back before the first ASSERT, which would otherwise
    // leave the test with the changed value still in the process.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", folder.path().toUtf8());
    const QString usualPlace = folder.filePath(u"Library/Messages/chat.db"_s);
    model->setDatabasePath(usualPlace);
    loadToEnd();
    qputenv("HOME", home);
    const auto *failed = std::get_if<FailedActivity>(&model->activity());
    ASSERT_TRUE(failed && failed->chatDbMissing);
    const Shown elsewhere{
        u"No chat.db on this computer"_s,
        u"Korvis Export looked for it at "_s + usualPlace
            + u". Messages keeps chat.db on a Mac; here, read your iPhone’s local backup, or a "
              "chat.db or sms.db copied to this computer."_s,
        {{u"Open phone backup…"_s, true, true},
         {u"Open database file…"_s, false, true},
         {u"Try again"_s, false, true}}};
    const Shown onAMac{u"The scan stopped"_s,
                       u"chat.db isn't here yet — set up iMessage / SMS forwarding on this Mac "
                       "first."_s,
                       {{u"Try again"_s, true, true}}};
    // One failed load serves all three systems, since the wording is chosen by the view and not by
    // the model. The order matters: the clicks further down need the buttons of the last case,
    // which a Mac would not show.
    const struct
    {
        HostSystem system;
        const Shown &shown;
    } cases[] = {
        {HostSystem::macOS, onAMac},
        {HostSystem::windows, elsewhere},
        {HostSystem::unixDesktop, elsewhere},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(int(entry.system));
        // Takes effect at once on the activity already shown; no new load is needed.
        state->setHostSystem(entry.system);
        const Shown now = shown();
        EXPECT_EQ(now.title, entry.shown.title);
        EXPECT_EQ(now.body, entry.shown.body);
        EXPECT_EQ(now.buttons, entry.shown.buttons);
    }

    // These two buttons only emit a request and leave it to the listener to act on it, whereas Try
    // again starts a load on the model itself.
    QSignalSpy backupRequests(state.get(), &EmptyState::openBackupRequested);
    QSignalSpy fileRequests(state.get(), &EmptyState::openDatabaseFileRequested);
    click(u"Open phone backup…"_s);
    click(u"Open database file…"_s);
    EXPECT_EQ(backupRequests.size(), 1);
    EXPECT_EQ(fileRequests.size(), 1);
    korvis::testing::runToEnd(*model, &AppModel::loadFinished, [&] {
        click(u"Try again"_s);
        EXPECT_TRUE(std::holds_alternative<ScanningActivity>(model->activity()));
    });
}
