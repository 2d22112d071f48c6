#pragma once

#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app/app_model.h"
#include "app/demo_database.h"
#include "backup/backup_writer.h"
#include "backup/device_backup.h"
#include "interface/backup_sheet.h"
#include "interface/kit/bar_button.h"
#include "view_fixture.h"

namespace korvis::testing {

// Phone backups written for a test into a root folder of its own, made as the phone's backup
// programs make them, each around a small sample Messages database.
class BackupFixture : public ViewFixture
{
protected:
    // One device backup to write; an encrypted one derives its keys in few rounds unless told.
    struct Device
    {
        QString id;
        QString name = QStringLiteral("Demo iPhone");
        QString productType = QStringLiteral("iPhone14,2");
        QDateTime made = QDateTime(QDate(2025, 3, 9), QTime(14, 5));
        std::optional<QByteArray> password;
        int passwordRounds = 64;
        bool finished = true;
        // The SMS database's bytes; the sample's unless given.
        std::optional<QByteArray> sms;
        // As other tools leave backups (see BackupWriterOptions).
        std::optional<qint64> smsRecordSize;
        bool manifestList = true;
        bool statusList = true;
    };

    static constexpr int sampleRows = 300;
    inline static const QByteArray password = QByteArrayLiteral("correct horse ☃");

    void SetUp() override
    {
        ViewFixture::SetUp();
        root = folder.filePath(QStringLiteral("Backup"));
        ASSERT_TRUE(QDir().mkpath(root));
    }

    void TearDown() override { ui::Appearance::instance().force(ui::Brightness::light); }

    // The sample database's bytes, made once per test program.
    static const QByteArray &sampleDatabase()
    {
        static const QByteArray bytes = [] {
            QTemporaryDir scratch;
            const QString path = scratch.filePath(QStringLiteral("sms.db"));
            DemoDatabase::write(path, sampleRows);
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        return bytes;
    }

    // How many messages a load finds in the sample database read as chat.db.
    qsizetype sampleCount()
    {
        const QString path = folder.filePath(QStringLiteral("sample-chat.db"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(sampleDatabase()) > 0);
        file.close();
        AppModel chatDb(ConfigDocuments::shipped(), preferences.get());
        chatDb.setDatabasePath(path);
        korvis::testing::loadToEnd(chatDb);
        return chatDb.messages().size();
    }

    // Writes `device` under the root (or into `parent`) and describes it as the sheet will.
    backup::DeviceBackup write(const Device &device, const QString &parent = QString())
    {
        backup::BackupWriterOptions options;
        options.folder = QDir(parent.isEmpty() ? root : parent).filePath(device.id);
        options.smsDatabase = device.sms.value_or(sampleDatabase());
        options.password = device.password;
        options.passwordRounds = device.passwordRounds;
        options.keyRounds = 16;
        options.deviceName = device.name;
        options.productType = device.productType;
        options.lastBackup = device.made;
        options.finished = device.finished;
        options.smsDatabaseRecordSize = device.smsRecordSize;
        options.writeManifestList = device.manifestList;
        options.writeStatusList = device.statusList;
        backup::writeBackup(options);
        return backup::findBackups(options.folder).first();
    }

    // Three phones under the root, newest first once listed: an encrypted backup that did not
    // finish, a plain one, and one without Manifest.db, which is returned.
    backup::DeviceBackup writeThreePhones()
    {
        using namespace Qt::StringLiterals;
        write({.id = u"00008110-000A"_s,
               .name = u"Abebe’s iPhone"_s,
               .made = QDateTime(QDate(2025, 3, 9), QTime(14, 5))});
        write({.id = u"00008120-000B"_s,
               .name = u"Work iPhone"_s,
               .productType = u"iPhone15,3"_s,
               .made = QDateTime(QDate(2025, 3, 10), QTime(8, 30)),
               .password = password,
               .finished = false});
        const backup::DeviceBackup broken =
            write({.id = u"00008030-000C"_s,
                   .name = u"Old iPhone"_s,
                   .productType = u"iPhone12,1"_s,
                   .made = QDateTime(QDate(2023, 11, 2), QTime(21, 0))});
        EXPECT_TRUE(QFile::remove(QDir(broken.folder).filePath(u"Manifest.db"_s)));
        return broken;
    }

    // Runs `trigger` and waits until the model's load ends; false when none ended in time.
    bool loadsAfter(const std::function<void()> &trigger)
    {
        return korvis::testing::runToEnd(*model, &AppModel::loadFinished, trigger).has_value();
    }

    // Waits until the sheet's worker has reported its end on the event loop.
    static bool settles(ui::BackupSheet &sheet)
    {
        return QTest::qWaitFor([&] { return !sheet.opening().isRunning(); }, 20000);
    }

    static void click(ui::BarButton *button)
    {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << button->label().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    ui::BackupSheet::Start inRoot() const { return {.roots = {root}}; }

    QString root;
};

} // namespace korvis::testing
