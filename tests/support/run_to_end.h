#pragma once

#include <optional>

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include "app/app_model.h"

namespace korvis::testing {

// Long enough for the largest sample database under the sanitizers, short enough that a load
// that never ends fails its test instead of holding up the whole suite.
inline constexpr int operationTimeoutMs = 30'000;

// Runs `action` and waits for the model's `finished` signal, which may also come before
// `action` returns; returns the summary that it carried. One that does not come in time fails
// the test and returns nothing.
template<typename Action>
std::optional<OperationSummary>
runToEnd(AppModel &model, void (AppModel::*finished)(const OperationSummary &), Action &&action)
{
    QEventLoop loop;
    std::optional<OperationSummary> summary;
    QObject::connect(&model, finished, &loop, [&](const OperationSummary &ended) {
        summary = ended;
        loop.quit();
    });
    action();
    if (!summary) {
        QTimer::singleShot(operationTimeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!summary)
        ADD_FAILURE() << "the model's operation did not end within " << operationTimeoutMs << " ms";
    return summary;
}

// Loads the model's database and waits until the load has ended, found, empty or failed.
inline std::optional<OperationSummary> loadToEnd(AppModel &model)
{
    return runToEnd(model, &AppModel::loadFinished, [&] { model.load(); });
}

} // namespace korvis::testing
