#include <functional>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include "../support/widget_application.h"
#include "interface/native_dialogs.h"

using namespace korvis::ui;
using namespace Qt::StringLiterals;

namespace {

class SystemDialogsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { korvis::testing::ensureWidgetApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // A home and a working folder of the test's own, neither of them any folder chosen.
        previousHome = qgetenv("HOME");
        home = made(u"home"_s);
        qputenv("HOME", home.toLocal8Bit());
        previousWorkingFolder = QDir::currentPath();
        QDir::setCurrent(made(u"work"_s));
    }

    void TearDown() override
    {
        QDir::setCurrent(previousWorkingFolder);
        qputenv("HOME", previousHome);
    }

    QString made(const QString &name) const
    {
        QDir(folder.path()).mkpath(name);
        return QDir(folder.filePath(name)).canonicalPath();
    }

    // Answers the next file dialog as soon as it shows: records the folder it opened in and
    // the file name it suggested, then lets `answer` fill it in and accepts it.
    void answerNextDialog(const std::function<void(QFileDialog &)> &answer)
    {
        QTimer::singleShot(0, [this, answer] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no file dialog showed";
                return;
            }
            openedIn = QDir(dialog->directory()).canonicalPath();
            const QStringList selected = dialog->selectedFiles();
            suggested = selected.isEmpty() ? QString() : QFileInfo(selected.first()).fileName();
            answer(*dialog);
            static_cast<QDialog *>(dialog)->accept(); // QFileDialog's own checks still run
        });
    }

    QTemporaryDir folder;
    QByteArray previousHome;
    QString home;
    QString previousWorkingFolder;
    QString openedIn;
    QString suggested;
};

} // namespace

TEST_F(SystemDialogsTest, OpenInTheFolderUsedLastOrHomeNeverTheWorkingFolder)
{
    SystemDialogs dialogs;
    const QString exports = made(u"exports"_s);
    answerNextDialog([&](QFileDialog &dialog) { dialog.setDirectory(exports); });
    EXPECT_EQ(dialogs.chooseFolder(nullptr), exports);
    EXPECT_EQ(openedIn, home) << "nothing used yet: home";

    const QString bundles = made(u"bundles"_s);
    const QString saved = QDir(bundles).filePath(u"korvis.bundle"_s);
    answerNextDialog([&](QFileDialog &dialog) { dialog.selectFile(saved); });
    EXPECT_EQ(dialogs.chooseSaveLocation(nullptr, u"korvis.bundle"_s), saved);
    EXPECT_EQ(openedIn, exports) << "the folder chosen last";
    EXPECT_EQ(suggested, u"korvis.bundle"_s);

    answerNextDialog([&](QFileDialog &dialog) { dialog.setDirectory(exports); });
    dialogs.chooseFolder(nullptr);
    EXPECT_EQ(openedIn, bundles) << "the folder saved into last";

    // A folder used last and removed since gives way to home again.
    QDir(exports).removeRecursively();
    answerNextDialog([&](QFileDialog &dialog) { dialog.setDirectory(bundles); });
    dialogs.chooseFolder(nullptr);
    EXPECT_EQ(openedIn, home);
}
