#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "../messages/test_database.h"
#include "../support/run_to_end.h"
#include "../support/test_application.h"
#include "app/app_model.h"

// An application model over one CBE rule, with its preferences in a temporary folder, and
// helpers that run its operations to the end.
namespace korvis::testing {

using namespace Qt::StringLiterals;

inline const QString banks = uR"j([{"id": 1, "shortName": "CBE", "codes": ["CBE"]}])j"_s;
// The raw string holds JSON, where the doubled backslash stands for one, so the pattern is "paid"
// and then digits: "paid 12" gives the amount 12.
inline const QString rules =
    uR"j([{"bankId": 1, "type": "DEBIT", "regex": "paid (?<amount>\\d+)"}])j"_s;

class AppModelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { korvis::testing::ensureApplication(); }

    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    std::unique_ptr<QSettings> preferences()
    {
        // The path is the same on each call, so settings opened later in a test read what earlier
        // ones stored.
        return std::make_unique<QSettings>(folder.filePath(u"preferences.ini"_s),
                                           QSettings::IniFormat);
    }

    std::unique_ptr<AppModel> model(QSettings *settings, const QString &ruleList = rules)
    {
        // The caller keeps ownership of the settings and must let them outlive the model.
        return std::make_unique<AppModel>(ConfigDocuments{banks, ruleList}, settings);
    }

    static std::optional<OperationSummary>
    exportToEnd(AppModel &appModel, const QSet<QString> &excluded, const QString &folder,
                std::optional<qint64> fromMs = {}, std::optional<qint64> toMs = {})
    {
        return runToEnd(appModel, &AppModel::exportFinished,
                        [&] { appModel.exportMessages(excluded, folder, fromMs, toMs); });
    }

    // The reason that a failed activity gives; nothing while the model has not failed.
    static std::optional<QString> failureOf(const AppModel &appModel)
    {
        const auto *failed = std::get_if<FailedActivity>(&appModel.activity());
        return failed ? std::optional(failed->message) : std::nullopt;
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

inline QByteArray contentOf(const QString &path)
{
    // A file that cannot be opened reads as empty; callers that must tell the two apart have to
    // check for existence.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The export database's messages arrive a second apart from this moment on (7 March 2023, a
// Messages date of 700,000,000 seconds in nanoseconds).
inline constexpr qint64 exportEpochMs = 978307200000 + 700'000'000'000;

// 2 matched and 1 unmatched CBE messages and 4 from no bank, one second apart from 1 s after
// exportEpochMs on.
inline QString exportDatabase(const QTemporaryDir &folder)
{
    const QString path = folder.filePath(u"export-chat.db"_s);
    TestDatabase database(path);
    const qint64 bank = database.addHandle(u"CBE"_s);
    const qint64 stranger = database.addHandle(u"ACME"_s);
    const auto secondsIn = [](qint64 seconds) { return (700'000'000 + seconds) * 1'000'000'000LL; };
    database.addMessage({1, bank, u"paid 12"_s, {}, secondsIn(1)});
    database.addMessage({2, bank, u"paid 30"_s, {}, secondsIn(2)});
    database.addMessage({3, bank, u"hello"_s, {}, secondsIn(3)});
    for (int row = 4; row <= 7; ++row)
        database.addMessage({row, stranger, u"paid 1"_s, {}, secondsIn(row)});
    return path;
}

} // namespace korvis::testing
