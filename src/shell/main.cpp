#include <cstdio>
#include <exception>

#include <QApplication>
#include <QMessageBox>

#include "app/app_model.h"
#include "app/demo_database.h"
#include "app/exit_at_once.h"
#include "app/preferences.h"
#include "app/user_rules_file.h"
#include "interface/kit/appearance.h"
#include "interface/root_view.h"
#include "parsing/config_documents.h"
#include "parsing/config_error.h"
#include "shell/display.h"
#include "shell/main_window.h"
#include "shell/window_options.h"
#include "system/termination_cleanup.h"

using namespace korvis;

namespace {

// Shown in a dialog, since a window program's standard error is often nowhere, and printed.
int fail(const QString &message)
{
    std::fprintf(stderr, "korvis-export: %s\n", qPrintable(message));
    QMessageBox::critical(nullptr, QStringLiteral("Korvis Export"), message);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication::setApplicationName(QStringLiteral("Korvis Export"));
    QApplication::setOrganizationName(QStringLiteral("Korvis"));
    QApplication::setApplicationVersion(QStringLiteral(KORVIS_VERSION));
    if (!shell::hasDisplay(argc, argv))
        return shell::answerWithoutDisplay(argc, argv);

    const std::unique_ptr<QApplication> application = shell::startApplication(argc, argv);
    TerminationCleanup::installHandlers();
    QApplication::setDesktopFileName(QStringLiteral("io.korvis.Export"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/application/korvis-export.svg")));

    shell::WindowOptions options;
    const std::unique_ptr<QSettings> preferences = openPreferences();
    std::unique_ptr<AppModel> model;
    try {
        options = shell::parseWindowOptions(QApplication::arguments());
        model = std::make_unique<AppModel>(
            withUserRules(options.configDirectory
                              ? ConfigDocuments::fromDirectory(*options.configDirectory)
                              : ConfigDocuments::shipped()),
            preferences.get());
        model->setDatabasePath(options.demo ? DemoDatabase::temporaryCopy() : options.databasePath);
    } catch (const std::exception &error) {
        return fail(QString::fromUtf8(error.what()));
    }

    ui::Appearance::instance().force(options.appearance);

    shell::MainWindow window(*model, preferences.get());
    if (options.sourceNamed)
        window.rootView()->setRememberedBackup(std::nullopt);
    window.show();
    if (options.opensBackupSheet)
        window.rootView()->openBackup(options.backupPath, options.device);
    exitAtOnce(QApplication::exec(), *model, *preferences);
}
