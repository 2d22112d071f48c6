#include <memory>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "../support/run_to_end.h"
#include "backup_fixture.h"
#include "empty_state_parts.h"
#include "fake_dialogs.h"
#include "interface/backup_row.h"
#include "interface/backup_sheet_text.h"
#include "interface/empty_state.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/empty_pane.h"
#include "interface/message_list.h"
#include "interface/root_view.h"

using namespace korvis;
using namespace korvis::ui;
using namespace korvis::testing;
using namespace Qt::StringLiterals;
using backup::DeviceBackup;

namespace {

void settle()
{
    // processEvents() alone leaves deferred deletions from this level undone, so they are sent by
    // type afterwards. Without that, widgets handed to deleteLater() would still turn up in
    // findChildren().
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class BackupEntryTest : public BackupFixture
{
protected:
    // The whole window's content, reading and keeping its preferences in `store`, and finding
    // backups in the fixture's root only.
    std::unique_ptr<RootView> makeRoot(AppModel &over, QSettings *store)
    {
        auto root = std::make_unique<RootView>(over, dialogs, store);
        // The local `root` hides the fixture's folder path of the same name, hence `this->`.
        root->setBackupRoots({this->root});
        root->resize(1240, 700);
        root->show();
        settle();
        return root;
    }

    // A model over the same preferences file and chat.db, as after a restart of the program.
    std::unique_ptr<AppModel> restarted(std::unique_ptr<QSettings> &store) const
    {
        // The settings go out through `store` because the model only gets a raw pointer: the
        // caller has to keep them alive longer than the model.
        store = std::make_unique<QSettings>(preferences->fileName(), QSettings::IniFormat);
        auto again = std::make_unique<AppModel>(ConfigDocuments::shipped(), store.get());
        again->setDatabasePath(model->databasePath());
        return again;
    }

    // The backup sheet that shows over the window; a closed one may linger until its deletion.
    static BackupSheet *openSheet(const RootView &root)
    {
        for (BackupSheet *sheet : root.findChildren<BackupSheet *>())
            if (sheet->isVisible())
                return sheet;
        return nullptr;
    }

    static BarButton *readButton(const RootView &root)
    {
        return root.findChild<BarButton *>(u"readButton"_s);
    }

    FakeDialogs dialogs;
};

} // namespace

TEST_F(BackupEntryTest, TheEmptyStateOffersBothSourcesChatDbFirstOnlyOnMacOS)
{
    struct Button
    {
        QString label;
        bool primary;
        bool operator==(const Button &) const = default;
    };
    const QString backupLabel = u"Open phone backup…"_s;
    const QString chatDbLabel = u"Read chat.db"_s;
    const QString fileLabel = u"Open database file…"_s;
    const struct
    {
        HostSystem system;
        QList<Button> buttons;
    } cases[] = {
        {HostSystem::macOS, {{chatDbLabel, true}, {backupLabel, false}, {fileLabel, false}}},
        {HostSystem::windows, {{backupLabel, true}, {fileLabel, false}, {chatDbLabel, false}}},
        {HostSystem::unixDesktop, {{backupLabel, true}, {fileLabel, false}, {chatDbLabel, false}}},
    };
    EmptyState state(*model);
    int reads = 0;
    state.setReader([&] { ++reads; });
    QSignalSpy backupRequests(&state, &EmptyState::openBackupRequested);
    QSignalSpy fileRequests(&state, &EmptyState::openDatabaseFileRequested);
    const auto expectButtons = [&](const auto &entry) {
        state.setHostSystem(entry.system);
        settle();
        QList<Button> shown;
        for (const BarButton *button : state.pane()->findChildren<BarButton *>())
            shown.append({button->label(), button->options().primary});
        ASSERT_EQ(shown.size(), entry.buttons.size());
        for (qsizetype index = 0; index < shown.size(); ++index) {
            EXPECT_EQ(shown[index].label, entry.buttons[index].label);
            EXPECT_EQ(shown[index].primary, entry.buttons[index].primary);
        }
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(int(entry.system));
        expectButtons(entry);
    }
    for (BarButton *button : state.pane()->findChildren<BarButton *>())
        QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(backupRequests.size(), 1);
    EXPECT_EQ(fileRequests.size(), 1);
    EXPECT_TRUE(std::holds_alternative<IdleActivity>(model->activity()))
        << "no opening button loads by itself";
}

TEST_F(BackupEntryTest, TheEmptyStateAndTheMoreMenuOpenTheBackupSheet)
{
    const auto root = makeRoot(*model, preferences.get());
    QTest::mouseClick(emptyStateButton(*root, u"Open phone backup…"_s), Qt::LeftButton);
    settle();
    BackupSheet *sheet = openSheet(*root);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->explanation(), noBackupsText(currentHostSystem()));
    sheet->close();
    settle();

    root->findChild<BarButton *>(u"moreButton"_s)->click();
    const QList<QAction *> entries = root->findChild<QMenu *>(u"moreMenu"_s)->actions();
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_EQ(entries.first()->text(), u"Open phone backup…"_s);
    EXPECT_TRUE(entries.first()->isEnabled());
    entries.first()->trigger();
    settle();
    EXPECT_NE(openSheet(*root), nullptr);
}

// A folder chosen in the backup sheet is listed again when the sheet is opened again.
TEST_F(BackupEntryTest, AReopenedSheetListsTheFolderChosenBefore)
{
    QTemporaryDir elsewhere;
    write({.id = u"00008130-000C"_s, .name = u"Almaz’s iPhone"_s}, elsewhere.path());
    const auto root = makeRoot(*model, preferences.get());
    const auto listed = [&] {
        QStringList names;
        if (BackupSheet *sheet = openSheet(*root))
            for (const BackupRow *row : sheet->rows())
                names.append(row->backup().deviceName);
        return names;
    };
    root->findChild<QAction *>(u"openBackupAction"_s)->trigger();
    settle();
    ASSERT_NE(openSheet(*root), nullptr);
    EXPECT_FALSE(listed().contains(u"Almaz’s iPhone"_s));
    dialogs.folderAnswers = {elsewhere.path()};
    openSheet(*root)->chooseFolderButton()->click();
    settle();
    EXPECT_TRUE(listed().contains(u"Almaz’s iPhone"_s));
    openSheet(*root)->close();
    settle();

    root->findChild<QAction *>(u"openBackupAction"_s)->trigger();
    settle();
    EXPECT_TRUE(listed().contains(u"Almaz’s iPhone"_s)) << "the sheet opened again";
}

TEST_F(BackupEntryTest, AnOpenedBackupNamesTheWindowAndIsRememberedWithoutItsPassword)
{
    const auto opensAndRemembers = [&](bool encrypted) {
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        model->setDatabasePath(folder.filePath(u"chat.db"_s));
        const DeviceBackup written =
            write({.id = u"00008110-000A"_s,
                   .password = encrypted ? std::optional(password) : std::nullopt});
        const auto view = makeRoot(*model, preferences.get());
        EXPECT_EQ(view->windowTitle(), u"Korvis Export"_s);
        view->openBackup();
        BackupSheet *sheet = openSheet(*view);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(loadsAfter([&] {
            sheet->choose(written.folder);
            if (encrypted) {
                sheet->passwordField()->setText(QString::fromUtf8(password));
                click(sheet->button(u"Unlock"_s));
            }
        }));
        EXPECT_EQ(view->windowTitle(), u"Korvis Export — Demo iPhone (phone backup)"_s);
        EXPECT_EQ(readButton(*view)->label(), u"Reload"_s);

        // Reload reads the backup again, not chat.db.
        ASSERT_TRUE(loadsAfter([&] { readButton(*view)->click(); }));
        EXPECT_TRUE(model->source().isImage());
        EXPECT_EQ(openSheet(*view), nullptr);

        QSettings stored(preferences->fileName(), QSettings::IniFormat);
        EXPECT_EQ(stored.value(u"korvis.backupFolder"_s).toString(), written.folder);
        EXPECT_EQ(stored.value(u"korvis.backupDevice"_s).toString(), written.id);
        for (const QString &key : stored.allKeys())
            EXPECT_FALSE(stored.value(key).toString().contains(QString::fromUtf8(password)))
                << key.toStdString();
        QFile file(preferences->fileName());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(password));
    };
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        opensAndRemembers(encrypted);
    }
}

TEST_F(BackupEntryTest, AfterARestartReloadOpensTheRememberedBackupInsteadOfChatDb)
{
    const qsizetype expected = sampleCount();
    const DeviceBackup plain = write({.id = u"00008110-000A"_s, .name = u"Abebe’s iPhone"_s});
    const DeviceBackup locked =
        write({.id = u"00008120-000B"_s, .name = u"Work iPhone"_s, .password = password});
    const auto reloadsTheBackup = [&](const DeviceBackup &remembered) {
        rememberBackup(*preferences, remembered);
        std::unique_ptr<QSettings> store;
        const std::unique_ptr<AppModel> again = restarted(store);
        const auto view = makeRoot(*again, store.get());
        ASSERT_TRUE(view->rememberedBackup());
        EXPECT_EQ(readButton(*view)->label(),
                  u"Read "_s + remembered.deviceName + u" (phone backup)"_s);

        ASSERT_TRUE(runToEnd(*again, &AppModel::loadFinished, [&] {
            // Looked at before the event loop runs: a plain backup opens, and its sheet closes,
            // as soon as it can.
            readButton(*view)->click();
            BackupSheet *sheet = openSheet(*view);
            ASSERT_NE(sheet, nullptr);
            ASSERT_TRUE(sheet->selected());
            EXPECT_EQ(sheet->selected()->folder, remembered.folder);
            if (remembered.encrypted) {
                EXPECT_FALSE(std::holds_alternative<ScanningActivity>(again->activity()))
                    << "chat.db is not read";
                ASSERT_NE(sheet->passwordField(), nullptr);
                sheet->passwordField()->setText(QString::fromUtf8(password));
                click(sheet->button(u"Unlock"_s));
            }
        }));
        EXPECT_EQ(again->source().description(), remembered.deviceName + u" (phone backup)"_s);
        EXPECT_EQ(again->messages().size(), expected);
    };
    for (const DeviceBackup &remembered : {locked, plain}) {
        SCOPED_TRACE(remembered.deviceName.toStdString());
        reloadsTheBackup(remembered);
    }
}

TEST_F(BackupEntryTest, ReadingChatDbForgetsTheRememberedBackup)
{
    rememberBackup(*preferences, write({.id = u"00008110-000A"_s}));
    std::unique_ptr<QSettings> store;
    const std::unique_ptr<AppModel> again = restarted(store);
    const QString chatDb = again->databasePath();
    const auto view = makeRoot(*again, store.get());
    ASSERT_TRUE(view->rememberedBackup());

    // Looked at before the event loop runs: the click alone forgets the backup.
    runToEnd(*again, &AppModel::loadFinished, [&] {
        QTest::mouseClick(emptyStateButton(*view, u"Read chat.db"_s), Qt::LeftButton);
        EXPECT_TRUE(std::holds_alternative<ScanningActivity>(again->activity()));
        EXPECT_EQ(again->databasePath(), chatDb);
        EXPECT_FALSE(view->rememberedBackup());
        EXPECT_FALSE(rememberedBackup(QSettings(preferences->fileName(), QSettings::IniFormat)));
        EXPECT_EQ(readButton(*view)->label(), u"Read chat.db"_s);
        EXPECT_EQ(view->windowTitle(), u"Korvis Export"_s);
    });
}
