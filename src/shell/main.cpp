#include <cstdio>
#include <exception>

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include "app/app_model.h"
#include "app/demo_database.h"
#include "app/exit_at_once.h"
#include "app/preferences.h"
#include "app/remembered_database.h"
#include "app/source_name.h"
#include "app/user_rules_file.h"
#include "interface/kit/appearance.h"
#include "interface/root_view.h"
#include "parsing/config_documents.h"
#include "parsing/config_error.h"
#include "shell/display.h"
#include "shell/first_paint.h"
#include "shell/main_window.h"
#include "shell/timing_probe.h"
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

// Nothing reads the sample database before the window shows, and the window's buttons take
// their first click after this, on the same thread. The sample is read at once: it is what
// --demo is for.
void writeAndReadSampleDatabase(AppModel &model)
{
    try {
        DemoDatabase::temporaryCopy();
    } catch (const DemoDatabaseError &error) {
        QCoreApplication::exit(fail(QString::fromUtf8(error.what())));
        return;
    }
    model.load();
}

// The source named on the command line goes before any remembered one.
MessageSource startingSource(const shell::WindowOptions &options, const QSettings &preferences)
{
    if (options.demo)
        return sampleSource();
    if (options.sourceNamed)
        return MessageSource::databaseFile(options.databasePath);
    return unnamedStartingSource(preferences);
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

    shell::WindowOptions options;
    const std::unique_ptr<QSettings> preferences = openPreferences();
    std::unique_ptr<AppModel> model;
    try {
        options = shell::parseWindowOptions(QApplication::arguments());
        model = std::make_unique<AppModel>(
            withUserRules(options.configDirectory
                              ? ConfigDocuments::fromDirectory(*options.configDirectory)
                              : ConfigDocuments::shipped()),
            preferences.get(), RuleCompilation::inBackground);
        model->setSource(startingSource(options, *preferences));
    } catch (const std::exception &error) {
        return fail(QString::fromUtf8(error.what()));
    }

    ui::Appearance::instance().force(options.appearance);

    shell::MainWindow window(*model, preferences.get());
    if (options.sourceNamed)
        window.rootView()->setRememberedBackup(std::nullopt);
    // The icon's sizes are drawn from its vector form, about 12 ms under X11, which the first
    // frame does not wait for.
    shell::whenFirstPainted(window, [] {
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/application/korvis-export.svg")));
    });
    if (options.demo)
        shell::whenFirstPainted(window, [&model] { writeAndReadSampleDatabase(*model); });
    // Last: the watch installed last is told first, so the probe's moment is the paint's and
    // not the sample database's.
    shell::installTimingProbe(window, *model);
    window.show();
    if (options.opensBackupSheet)
        window.rootView()->openBackup(options.backupPath, options.device);
    exitAtOnce(QApplication::exec(), *model, *preferences);
}
