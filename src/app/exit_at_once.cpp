#include "app/exit_at_once.h"

#include <cstdio>
#include <cstdlib>
#include <variant>

#include <QCoreApplication>
#include <QSettings>
#include <QThreadPool>

#include "app/app_model.h"
#include "system/termination_cleanup.h"

namespace korvis {

void exitAtOnce(int status, const AppModel &model, QSettings &preferences)
{
    if (std::holds_alternative<ExportingActivity>(model.activity())) {
        // Half-written import files would stay behind as .tmp files.
        QThreadPool::globalInstance()->waitForDone();
        // Hands the model the export's end, which stores the export date.
        QCoreApplication::sendPostedEvents();
    }
    preferences.sync();
    TerminationCleanup::removeRegisteredPaths();
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace korvis
