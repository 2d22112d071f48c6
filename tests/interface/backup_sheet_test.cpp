#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include "../support/held_unlock.h"
#include "app/backup_messages.h"
#include "backup/backup_exception.h"
#include "backup/backup_unlock.h"
#include "backup_fixture.h"
#include "fake_dialogs.h"
#include "interface/backup_row.h"
#include "interface/backup_sheet.h"
#include "interface/backup_sheet_text.h"
#include "interface/kit/progress_line.h"
#include "interface/kit/sheet_frame.h"

using namespace korvis;
using namespace korvis::ui;
using namespace korvis::testing;
using namespace Qt::StringLiterals;
using backup::BackupErrorKind;
using backup::BackupException;
using backup::DeviceBackup;

namespace {

// Lets deleteLater() of replaced content happen, as the event loop would.
void settle()
{
    // Handling events can queue further deletions, which processEvents() leaves undone at this
    // level; that is why they are sent second.
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What the user is told when `backup` is opened as the sheet opens it (without keys).
BackupException openingFailure(const DeviceBackup &backup)
{
    try {
        openBackupMessages(backup, nullptr);
    } catch (const BackupException &failure) {
        return failure;
    }
    ADD_FAILURE() << "the backup opened";
    return BackupException(BackupErrorKind::damaged, QString());
}

class BackupSheetTest : public BackupFixture
{
protected:
    std::unique_ptr<BackupSheet> open(BackupSheet::Start start,
                                      BackupOpening::Unlock unlock = backup::unlockBackup)
    {
        auto sheet = std::make_unique<BackupSheet>(*model, dialogs, std::move(start), nullptr,
                                                   std::move(unlock));
        sheet->show();
        settle();
        return sheet;
    }

    // Gives the first match, so phones in one list need different names. A missing row fails the
    // test here, under the name that was looked for.
    static BackupRow *rowNamed(const BackupSheet &sheet, const QString &name)
    {
        for (BackupRow *row : sheet.rows())
            if (row->name() == name)
                return row;
        ADD_FAILURE() << "no row " << name.toStdString();
        return nullptr;
    }

    static void clickRow(BackupSheet &sheet, const QString &name)
    {
        BackupRow *row = rowNamed(sheet, name);
        // ASSERT_NE leaves only this helper; the calling test runs on with the failure recorded.
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(row, Qt::LeftButton);
        settle();
    }

    // Types into the password field and clicks Unlock.
    static void unlockWith(BackupSheet &sheet, const QByteArray &typed)
    {
        // insert() adds to the text already in the field, so the field has to be empty. After a
        // wrong password the sheet empties it itself, which lets a test call this twice.
        QLineEdit *field = sheet.passwordField();
        ASSERT_NE(field, nullptr);
        field->setFocus();
        // As typed; QTest's key clicks cannot type a character beyond ASCII.
        field->insert(QString::fromUtf8(typed));
        click(sheet.button(u"Unlock"_s));
        settle();
    }

    // Takes the place of the folder dialog: tests queue replies in folderAnswers and read from
    // folderQuestions how often the sheet asked.
    FakeDialogs dialogs;
};

} // namespace

// The phones are written as Abebe's, Work, Old but expected as Work (10 March 2025), Abebe's (9
// March 2025), Old (2 November 2023), so the order written cannot pass for the sorted one.
TEST_F(BackupSheetTest, ListsTheBackupsNewestFirstWithWhatSetsThemApart)
{
    const DeviceBackup broken = writeThreePhones();
    // `broken` was described before its Manifest.db was removed and knows of no problem. Only a
    // second search gives the text that the row should show.
    const DeviceBackup described = backup::findBackups(broken.folder).first();
    ASSERT_TRUE(described.problemKind);

    const auto sheet = open(inRoot());
    struct Shown
    {
        QString name, details, date, reason;
        bool lock;
        bool operator==(const Shown &) const = default;
    };
    QList<Shown> shown;
    for (const BackupRow *row : sheet->rows())
        shown.append({row->name(), row->details(), row->date(), row->reason(), row->showsLock()});
    // The details hold the product type and the id's first eight characters, 00008120-000B
    // becoming 00008120…, then "encrypted" and "incomplete" where they apply. The reason stays
    // empty for a backup that is merely incomplete.
    const QList<Shown> expected{
        {u"Work iPhone"_s,
         u"iPhone15,3 · 00008120… · encrypted · incomplete"_s,
         u"10 Mar 2025, 08:30"_s,
         {},
         true},
        {u"Abebe’s iPhone"_s, u"iPhone14,2 · 00008110…"_s, u"09 Mar 2025, 14:05"_s, {}, false},
        {u"Old iPhone"_s, u"iPhone12,1 · 00008030…"_s, u"02 Nov 2023, 21:00"_s, described.problem,
         false},
    };
    ASSERT_EQ(shown.size(), expected.size());
    for (qsizetype index = 0; index < shown.size(); ++index) {
        SCOPED_TRACE(expected[index].name.toStdString());
        EXPECT_EQ(shown[index].name, expected[index].name);
        EXPECT_EQ(shown[index].details, expected[index].details);
        EXPECT_EQ(shown[index].date, expected[index].date);
        EXPECT_EQ(shown[index].reason, expected[index].reason);
        EXPECT_EQ(shown[index].lock, expected[index].lock);
    }
    EXPECT_TRUE(sheet->explanation().isEmpty());
    EXPECT_TRUE(sheet->notes().isEmpty());

    // A backup that cannot be read opens nothing when chosen.
    clickRow(*sheet, u"Old iPhone"_s);
    EXPECT_FALSE(sheet->opening().isRunning());
    EXPECT_EQ(sheet->passwordField(), nullptr);
    EXPECT_EQ(sheet->button(u"Open"_s), nullptr);
}

TEST_F(BackupSheetTest, APlainBackupOpensAndLoadsWhatItsDatabaseHoldsAsChatDb)
{
    const qsizetype expected = sampleCount();
    // With no messages in the sample, the comparison at the end would hold even if nothing had
    // been loaded.
    ASSERT_GT(expected, 0);
    const DeviceBackup written = write({.id = u"00008110-000A"_s});
    const auto sheet = open(inRoot());
    std::optional<DeviceBackup> opened;
    QObject::connect(sheet.get(), &BackupSheet::opened,
                     [&](const DeviceBackup &backup) { opened = backup; });

    // The click on the row is the only step: a plain backup needs no password and no further
    // button.
    ASSERT_TRUE(loadsAfter([&] { clickRow(*sheet, u"Demo iPhone"_s); }));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->folder, written.folder);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(model->source().isImage());
    EXPECT_EQ(model->source().description(), u"Demo iPhone (phone backup)"_s);
    // A model that reads from a backup has no chat.db path.
    EXPECT_TRUE(model->databasePath().isEmpty());
    EXPECT_TRUE(std::holds_alternative<ReadyActivity>(model->activity()));
    EXPECT_EQ(model->messages().size(), expected);
}

TEST_F(BackupSheetTest, AWrongPasswordShowsWhyAndKeepsTheSheetOpenTheRightOneLoads)
{
    const qsizetype expected = sampleCount();
    const DeviceBackup written = write({.id = u"00008120-000B"_s, .password = password});
    QString wrongPassword;
    // Unlocks once without the sheet, using the same wrong password, to learn the message the
    // sheet should repeat.
    try {
        backup::unlockBackup(written, "not it");
    } catch (const BackupException &failure) {
        EXPECT_EQ(failure.kind(), BackupErrorKind::wrongPassword);
        wrongPassword = failure.message();
    }
    // Still empty if the unlock did not throw, so this also catches a wrong password being
    // accepted.
    ASSERT_FALSE(wrongPassword.isEmpty());

    const auto sheet = open(inRoot());
    EXPECT_EQ(sheet->passwordField(), nullptr) << "nothing is asked before a backup is chosen";
    clickRow(*sheet, u"Demo iPhone"_s);
    EXPECT_FALSE(sheet->opening().isRunning()) << "an encrypted backup waits for its password";
    QLineEdit *field = sheet->passwordField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    // Unlock stays disabled while the field is empty.
    EXPECT_FALSE(sheet->button(u"Unlock"_s)->isEnabled());

    unlockWith(*sheet, "not it");
    // No load follows a wrong password, so the worker's end is waited for. The settle() after it
    // clears away the content that the report replaced.
    ASSERT_TRUE(settles(*sheet));
    settle();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->errorText(), wrongPassword);
    ASSERT_NE(sheet->passwordField(), nullptr);
    EXPECT_TRUE(sheet->passwordField()->text().isEmpty());
    EXPECT_TRUE(rowNamed(*sheet, u"Demo iPhone"_s)->reason().isEmpty())
        << "a wrong password is said under its field, not as the backup's fault";
    EXPECT_FALSE(model->source().isImage());

    // The same sheet takes the second attempt, without the backup being chosen again.
    ASSERT_TRUE(loadsAfter([&] { unlockWith(*sheet, password); }));
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(model->source().isImage());
    EXPECT_EQ(model->messages().size(), expected);
}

TEST_F(BackupSheetTest, StoppingAnUnlockEndsItsWorkerEarly)
{
    write({.id = u"00008120-000B"_s, .password = password});
    enum class Stop { cancelButton, closingTheSheet };
    const auto stopsTheWorker = [&](Stop stop) {
        const HeldUnlock held(0.42);
        auto sheet = open(inRoot(), held.function());
        clickRow(*sheet, u"Demo iPhone"_s);
        unlockWith(*sheet, password);
        ASSERT_TRUE(sheet->opening().isRunning());
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->opening().unlocked() > 0.4; }, 20000));
        ASSERT_NE(sheet->progressLabel(), nullptr);
        EXPECT_EQ(sheet->progressLabel()->text(), u"Unlocking… 42%"_s);
        EXPECT_EQ(sheet->progressLine()->share(), 0.42);
        EXPECT_EQ(sheet->passwordField(), nullptr);

        BackupOpening &opening = sheet->opening();
        if (stop == Stop::cancelButton)
            click(sheet->button(u"Cancel"_s));
        else
            click(sheet->frame()->doneButton());
        settle();
        EXPECT_FALSE(opening.isRunning());
        EXPECT_TRUE(held.stopsWithin(std::chrono::seconds(5))) << "the worker goes on unlocking";
        if (stop == Stop::cancelButton) {
            EXPECT_TRUE(sheet->isVisible());
            EXPECT_EQ(sheet->progressLabel(), nullptr);
            EXPECT_NE(sheet->passwordField(), nullptr);
            EXPECT_TRUE(sheet->errorText().isEmpty());
        } else {
            EXPECT_FALSE(sheet->isVisible());
        }
        settle(); // a late report of the stopped worker changes nothing
        EXPECT_FALSE(model->source().isImage());
        EXPECT_TRUE(std::holds_alternative<IdleActivity>(model->activity()));
    };
    for (const Stop stop : {Stop::cancelButton, Stop::closingTheSheet}) {
        SCOPED_TRACE(stop == Stop::cancelButton ? "Cancel" : "closing");
        stopsTheWorker(stop);
    }
}

// The sheet shows every change in the widgets it made at first: what is typed and where the
// focus is stay put when the list grows or the appearance changes, and only choosing another
// backup empties the field.
TEST_F(BackupSheetTest, ATypedPasswordAndTheFocusOutlastChangesAroundThem)
{
    writeThreePhones();
    const QString elsewhere = folder.filePath(u"copied"_s);
    write({.id = u"00008101-000D"_s, .name = u"Copied iPhone"_s}, elsewhere);
    write({.id = u"00008101-000E"_s, .name = u"Spare iPhone"_s}, elsewhere);
    const auto sheet = open(inRoot());
    clickRow(*sheet, u"Work iPhone"_s);
    QLineEdit *field = sheet->passwordField();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->hasFocus());
    field->insert(u"half typ"_s);

    const auto expectUntouched = [&] {
        EXPECT_EQ(sheet->passwordField(), field);
        EXPECT_EQ(field->text(), u"half typ"_s);
        EXPECT_TRUE(field->hasFocus());
        EXPECT_TRUE(sheet->button(u"Unlock"_s)->isEnabled());
    };
    {
        SCOPED_TRACE("a chosen folder adds two backups");
        dialogs.folderAnswers = {elsewhere};
        click(sheet->chooseFolderButton());
        settle();
        EXPECT_EQ(sheet->rows().size(), 5);
        ASSERT_TRUE(sheet->selected());
        EXPECT_EQ(sheet->selected()->deviceName, u"Work iPhone"_s);
        expectUntouched();
    }
    {
        SCOPED_TRACE("the appearance turns dark");
        Appearance::instance().force(Brightness::dark);
        settle();
        expectUntouched();
    }
    clickRow(*sheet, u"Old iPhone"_s);
    EXPECT_EQ(sheet->passwordField(), nullptr);
    clickRow(*sheet, u"Work iPhone"_s);
    ASSERT_EQ(sheet->passwordField(), field);
    EXPECT_TRUE(field->text().isEmpty()) << "what was typed for one backup stays with it";
}

// The sheet restyles the widgets it keeps: turned dark, its content looks as that of one made
// dark, its rows, a note, the password's box and its error included.
TEST_F(BackupSheetTest, ASheetTurnedDarkLooksAsOneMadeDark)
{
    writeThreePhones();
    const BackupSheet::Start start{.roots = {root}, .folder = folder.filePath(u"missing"_s)};
    const auto afterAWrongPassword = [&](Brightness brightness) {
        auto sheet = open(start);
        clickRow(*sheet, u"Work iPhone"_s);
        unlockWith(*sheet, "not it");
        EXPECT_TRUE(settles(*sheet));
        settle();
        EXPECT_FALSE(sheet->errorText().isEmpty());
        EXPECT_EQ(sheet->notes().size(), 1);
        Appearance::instance().force(brightness);
        settle();
        // Only one window has the focus: neither grab shows it.
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        return sheet->findChild<QScrollArea *>()->widget()->grab().toImage();
    };
    const QImage turned = afterAWrongPassword(Brightness::dark);
    Appearance::instance().force(Brightness::dark);
    const QImage madeDark = afterAWrongPassword(Brightness::dark);
    Appearance::instance().force(Brightness::light);
    const QImage madeLight = afterAWrongPassword(Brightness::light);
    EXPECT_EQ(turned, madeDark);
    EXPECT_NE(turned, madeLight);
}

TEST_F(BackupSheetTest, WithoutBackupsItExplainsWhereTheyComeFromAndOffersAFolder)
{
    const auto sheet = open(inRoot());
    EXPECT_TRUE(sheet->rows().isEmpty());
    EXPECT_EQ(sheet->explanation(), noBackupsText(currentHostSystem()));
    ASSERT_NE(sheet->chooseFolderButton(), nullptr);

    // A cancelled choice changes nothing; an empty folder says so beside the explanation.
    const QString empty = folder.filePath(u"empty"_s);
    ASSERT_TRUE(QDir().mkpath(empty));
    // Searching an empty folder throws; its message is the note expected in the sheet.
    QString noneThere;
    try {
        backup::findBackups(empty);
    } catch (const BackupException &failure) {
        noneThere = failure.message();
    }
    // The replies are used in order: nullopt is a cancelled dialog, then comes the empty folder.
    // The two clicks below use up one each.
    dialogs.folderAnswers = {std::nullopt, empty};
    click(sheet->chooseFolderButton());
    settle();
    EXPECT_TRUE(sheet->notes().isEmpty());
    click(sheet->chooseFolderButton());
    settle();
    EXPECT_EQ(dialogs.folderQuestions, 2);
    EXPECT_EQ(sheet->explanation(), noBackupsText(currentHostSystem()));
    EXPECT_EQ(sheet->notes(), QStringList{noneThere});

    // A chosen folder with one backup lists it, selected and ready for its password.
    const QString elsewhere = folder.filePath(u"copied"_s);
    // Written outside the root the sheet searches, so it can only be listed through the chosen
    // folder.
    const DeviceBackup copied = write({.id = u"00008120-000B"_s, .password = password}, elsewhere);
    dialogs.folderAnswers = {elsewhere};
    click(sheet->chooseFolderButton());
    settle();
    EXPECT_TRUE(sheet->explanation().isEmpty());
    ASSERT_EQ(sheet->rows().size(), 1);
    // A lone backup under the roots waits to be clicked, as the wrong password test shows, but one
    // in a chosen folder is selected by itself.
    EXPECT_TRUE(sheet->rows().first()->isSelected());
    ASSERT_TRUE(sheet->selected());
    EXPECT_EQ(sheet->selected()->folder, copied.folder);
    EXPECT_NE(sheet->passwordField(), nullptr);
}

TEST_F(BackupSheetTest, ABackupThatCannotBeReadSaysWhyInItsRowAndStaysOpen)
{
    const struct
    {
        const char *what;
        QByteArray sms;
        BackupErrorKind kind;
        std::optional<qint64> recordSize; // the size its record gives, when not its own
    } cases[] = {
        {"no SMS database", QByteArray(), BackupErrorKind::noSmsDatabase},
        {"an SMS database that is not one", QByteArray(4096, 'x'), BackupErrorKind::damaged},
        {"an SMS database cut short of its record",
         sampleDatabase().left(sampleDatabase().size() / 2), BackupErrorKind::damaged,
         sampleDatabase().size()},
    };
    const auto saysWhyInItsRow = [&](const auto &entry) {
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        const DeviceBackup written =
            write({.id = u"00008110-000A"_s, .sms = entry.sms, .smsRecordSize = entry.recordSize});
        const BackupException expected = openingFailure(written);
        EXPECT_EQ(expected.kind(), entry.kind);

        const auto sheet = open(inRoot());
        clickRow(*sheet, u"Demo iPhone"_s);
        ASSERT_TRUE(settles(*sheet));
        settle();
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(rowNamed(*sheet, u"Demo iPhone"_s)->reason(), expected.message());
        EXPECT_TRUE(rowNamed(*sheet, u"Demo iPhone"_s)->warnings().isEmpty())
            << "the reason says all that matters";
        EXPECT_NE(sheet->button(u"Try again"_s), nullptr);
        EXPECT_FALSE(model->source().isImage());
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.what);
        saysWhyInItsRow(entry);
    }
}

TEST_F(BackupSheetTest, AnEmptySmsDatabaseSaysSo)
{
    const QString path = folder.filePath(u"empty-sms.db"_s);
    // A well-formed database with no messages in it, which has an error kind of its own, apart
    // from a missing or damaged one.
    DemoDatabase::write(path, 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const DeviceBackup written = write({.id = u"00008110-000A"_s, .sms = file.readAll()});
    const BackupException expected = openingFailure(written);
    EXPECT_EQ(expected.kind(), BackupErrorKind::emptySmsDatabase);

    const auto sheet = open(inRoot());
    clickRow(*sheet, u"Demo iPhone"_s);
    ASSERT_TRUE(settles(*sheet));
    settle();
    EXPECT_EQ(rowNamed(*sheet, u"Demo iPhone"_s)->reason(), expected.message());
}

TEST_F(BackupSheetTest, AnIncompleteBackupWithAWholeDatabaseReadsAnywayWithoutASecondUnlock)
{
    const qsizetype expected = sampleCount();
    const struct
    {
        const char *name;
        bool encrypted;
        bool statusList;
        QString says;
    } cases[] = {
        {"plain", false, true, u"did not finish"_s},
        {"encrypted", true, true, u"did not finish"_s},
        {"plain without Status.plist", false, false,
         u"has no Status.plist to say that it finished"_s},
    };
    const auto readsAnyway = [&](const auto &testCase) {
        const bool encrypted = testCase.encrypted;
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        model->setDatabasePath(folder.filePath(u"chat.db"_s));
        write({.id = u"00008110-000A"_s,
               .password = encrypted ? std::optional(password) : std::nullopt,
               .finished = false,
               .statusList = testCase.statusList});
        const auto sheet = open(inRoot());
        EXPECT_TRUE(rowNamed(*sheet, u"Demo iPhone"_s)->details().endsWith(u"incomplete"_s));
        clickRow(*sheet, u"Demo iPhone"_s);
        if (encrypted)
            unlockWith(*sheet, password);
        ASSERT_TRUE(settles(*sheet));
        settle();
        EXPECT_TRUE(sheet->errorText().contains(testCase.says)) << sheet->errorText().toStdString();
        EXPECT_EQ(sheet->passwordField(), nullptr);
        EXPECT_EQ(sheet->opening().holdsKeysFor(*sheet->selected()), encrypted);
        EXPECT_FALSE(model->source().isImage());

        ASSERT_TRUE(loadsAfter([&] { click(sheet->button(u"Read anyway"_s)); }));
        EXPECT_TRUE(model->source().isImage());
        EXPECT_EQ(model->messages().size(), expected);
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        readsAnyway(testCase);
    }
}

TEST_F(BackupSheetTest, ABackupReadWithWarningsShowsThemInItsRowAndLogsThemWhenLoaded)
{
    const qsizetype expected = sampleCount();
    const qint64 sampleSize = sampleDatabase().size();
    const struct
    {
        const char *name;
        Device device;
        QString warning; // its start, the rest naming the file
    } cases[] = {
        {"no Manifest.plist",
         {.id = u"00008110-000A"_s, .manifestList = false},
         u"The backup of Demo iPhone (00008110-000A) has no Manifest.plist; its Manifest.db is "
         "not encrypted, so it is read as a plain backup."_s},
        {"an SMS database shorter than its record",
         {.id = u"00008110-000A"_s, .smsRecordSize = sampleSize + 4096},
         u"In the backup of Demo iPhone (00008110-000A), the file of the SMS database (3d/"_s},
    };
    const auto showsAndLogsTheWarning = [&](const auto &testCase) {
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        model->setDatabasePath(folder.filePath(u"chat.db"_s));
        const DeviceBackup written = write(testCase.device);
        ASSERT_EQ(written.warnings.size(), 1);
        EXPECT_TRUE(written.warnings.first().startsWith(testCase.warning))
            << written.warnings.first().toStdString();

        const auto sheet = open(inRoot());
        BackupRow *row = rowNamed(*sheet, u"Demo iPhone"_s);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->warnings(), written.warnings.first());
        EXPECT_TRUE(row->reason().isEmpty());

        ASSERT_TRUE(loadsAfter([&] { clickRow(*sheet, u"Demo iPhone"_s); }));
        EXPECT_EQ(model->messages().size(), expected);
        // The log is newest first: the warning comes right after this load's "Scanning …".
        const QList<LogEntry> lines = model->logs();
        const auto scanning = std::find_if(lines.begin(), lines.end(), [](const LogEntry &line) {
            return line.message == u"Scanning Demo iPhone (phone backup)…"_s;
        });
        ASSERT_NE(scanning, lines.end());
        ASSERT_NE(scanning, lines.begin());
        EXPECT_EQ(scanning[-1].level, LogLevel::warn);
        EXPECT_EQ(scanning[-1].message, written.warnings.first());
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        showsAndLogsTheWarning(testCase);
    }
}

TEST_F(BackupSheetTest, StartsOnTheFolderAndDeviceItIsGiven)
{
    const qsizetype expected = sampleCount();
    write({.id = u"00008110-000A"_s, .name = u"Abebe’s iPhone"_s});
    const DeviceBackup work =
        write({.id = u"00008120-000B"_s, .name = u"Work iPhone"_s, .password = password});

    // By name, encrypted: selected and asking for the password.
    {
        // With no roots, only the given folder is searched. The name is matched without regard to
        // case: "work iphone" finds "Work iPhone".
        const auto sheet = open({.roots = {}, .folder = root, .device = u"work iphone"_s});
        ASSERT_TRUE(sheet->selected());
        EXPECT_EQ(sheet->selected()->folder, work.folder);
        ASSERT_NE(sheet->passwordField(), nullptr);
        EXPECT_TRUE(sheet->passwordField()->hasFocus());
        EXPECT_FALSE(sheet->opening().isRunning());
    }
    // A device the folder does not hold: nothing selected, and why.
    {
        const auto sheet = open({.roots = {}, .folder = root, .device = u"Nokia"_s});
        EXPECT_FALSE(sheet->selected());
        ASSERT_EQ(sheet->notes().size(), 1);
        // Both backups stay listed, so the user can still pick one by hand.
        EXPECT_EQ(sheet->rows().size(), 2);
    }
    // By id, plain: it opens at once.
    std::unique_ptr<BackupSheet> sheet;
    // The sheet is built inside the trigger because opening starts with it, and loadsAfter() has
    // to be connected by then. It is kept outside the lambda so that it lives until the load ends.
    ASSERT_TRUE(loadsAfter(
        [&] { sheet = open({.roots = {}, .folder = root, .device = u"00008110-000A"_s}); }));
    EXPECT_EQ(model->source().description(), u"Abebe’s iPhone (phone backup)"_s);
    EXPECT_EQ(model->messages().size(), expected);
}
