#pragma once

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QList>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include "../messages/test_database.h"
#include "../support/run_to_end.h"
#include "../support/widget_application.h"
#include "app/app_model.h"
#include "interface/kit/appearance.h"
#include "test_configuration.h"
#include "text/apple_epoch.h"

namespace korvis::testing {

// One SMS for a view test's database.
struct SmsRow
{
    QString sender;
    QString text;
    QDateTime receivedAt = QDateTime(QDate(2025, 3, 9), QTime(8, 7));
};

// A model with the tests' own configuration and isolated preferences, filled by a real load of
// a small database written for the test, so views see exactly what the program would.
class ViewFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ensureWidgetApplication();
        ui::Appearance::instance().force(ui::Brightness::light);
    }

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        preferences = std::make_unique<QSettings>(folder.filePath(QStringLiteral("prefs.ini")),
                                                  QSettings::IniFormat);
        model = std::make_unique<AppModel>(testConfiguration(), preferences.get());
        model->setDatabasePath(folder.filePath(QStringLiteral("chat.db")));
    }

    // Writes `rows` (ROWIDs 1, 2, … in order) as the database and loads it to the end.
    void load(const QList<SmsRow> &rows)
    {
        {
            QFile::remove(model->databasePath());
            TestDatabase database(model->databasePath());
            qint64 rowId = 0;
            // One transaction: a commit per row would wait on the disk for every row.
            database.execute("BEGIN");
            for (const SmsRow &row : rows) {
                const qint64 handle = database.addHandle(row.sender);
                const qint64 appleNanoseconds =
                    (row.receivedAt.toMSecsSinceEpoch() - appleEpochOffsetMs) * 1'000'000;
                database.addMessage({++rowId, handle, row.text, {}, appleNanoseconds});
            }
            database.execute("COMMIT");
        }
        loadToEnd();
    }

    void loadToEnd() { korvis::testing::loadToEnd(*model); }

    QTemporaryDir folder;
    std::unique_ptr<QSettings> preferences;
    std::unique_ptr<AppModel> model;
};

} // namespace korvis::testing
