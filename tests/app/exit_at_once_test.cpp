#include <gtest/gtest.h>

#include <QDir>

#include "app/exit_at_once.h"
#include "app_model_fixture.h"
#include "system/termination_cleanup.h"

using namespace korvis;
using namespace korvis::testing;

namespace {

// A death test runs in a fresh process of its own, whose temporary folder is another one: the
// folder of the test that starts it reaches it through the environment.
constexpr char sharedFolderVariable[] = "KORVIS_EXIT_TEST_FOLDER";

} // namespace

// The window program ends without tearing anything down; what has to outlast it is settled
// first: the export that was still writing, a preference not yet on disk, the temporary files.
TEST_F(AppModelTest, ExitAtOnceSettlesWhatMustOutlastTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (!qEnvironmentVariableIsSet(sharedFolderVariable))
        qputenv(sharedFolderVariable, QFile::encodeName(folder.path()));
    const QDir shared(qEnvironmentVariable(sharedFolderVariable));
    const QString exportFolder = shared.filePath(u"export"_s);
    const QString temporary = shared.filePath(u"korvis-demo"_s);
    const QString preferencesPath = shared.filePath(u"preferences.ini"_s);

    EXPECT_EXIT(
        {
            QDir().mkpath(temporary);
            const TerminationCleanup::Registration registration(temporary);
            QSettings settings(preferencesPath, QSettings::IniFormat);
            const std::unique_ptr<AppModel> appModel = model(&settings);
            appModel->setDatabasePath(exportDatabase(folder));
            loadToEnd(*appModel);
            // This process's own folder, which nothing would remove after it.
            folder.remove();
            settings.setValue(u"window/width"_s, 1240);
            QDir().mkpath(exportFolder);
            appModel->exportMessages({}, exportFolder, {}, {});
            exitAtOnce(3, *appModel, settings);
        },
        ::testing::ExitedWithCode(3), "");
    qunsetenv(sharedFolderVariable);

    EXPECT_FALSE(QFileInfo::exists(temporary));
    const QSettings written(preferencesPath, QSettings::IniFormat);
    EXPECT_EQ(written.value(u"window/width"_s).toInt(), 1240);
    EXPECT_TRUE(written.contains(QLatin1String(preference_keys::lastExportDate)));
    EXPECT_EQ(QDir(exportFolder).entryList(QDir::Files),
              (QStringList{u"failed_parsings.txt"_s, u"transactions.txt"_s}));
}
