#include "shell/timing_probe.h"

#include <cstdio>
#include <variant>

#include <QTimer>
#include <QWidget>

#include "app/app_model.h"
#include "shell/first_paint.h"

namespace korvis::shell {

namespace {

void closeAfterLoad(QWidget &window, AppModel &model)
{
    QObject::connect(&model, &AppModel::loadFinished, &window, [&window, &model] {
        if (!std::holds_alternative<ReadyActivity>(model.activity())) {
            std::fputs("korvis-export: the timed load did not end Ready\n", stderr);
            window.close();
            return;
        }
        // Once the views have taken the loaded messages in.
        QTimer::singleShot(0, &window, [&window] {
            reportMoment("closeRequestMs");
            window.close();
        });
    });
    // Once all else that waits for the first paint is done, as a click on Read would come;
    // --demo's own load, started by then, is the one timed.
    whenFirstPainted(window, [&model] {
        QTimer::singleShot(0, &model, [&model] {
            if (!isBusy(model.activity()))
                model.load();
        });
    });
}

} // namespace

void installTimingProbe(QWidget &window, AppModel &model)
{
    const QByteArray probe = qgetenv("KORVIS_TIMING_PROBE");
    if (probe == "first-paint") {
        whenFirstPainted(window, [&window] {
            reportMoment("firstPaintMs");
            window.close();
        });
    } else if (probe == "close-after-load") {
        closeAfterLoad(window, model);
    }
}

} // namespace korvis::shell
