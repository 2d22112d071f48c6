#pragma once

#include <memory>

#include <QSettings>

#include "app/app_model.h"
#include "cli/cli_context.h"
#include "cli/database_source.h"

namespace korvis::cli {

// The application model as the command line uses it: the configuration of --config, the
// database of --db or --demo, and the user's own preferences.
class ModelSession
{
public:
    explicit ModelSession(const CliContext &context);

    AppModel &model() { return *m_model; }

    // Runs one load to its end, printing its closing log line on `out` and a failure on
    // standard error; returns the exit status the load ended with.
    int load(QTextStream &out);

private:
    const CliContext &m_context;
    std::unique_ptr<QSettings> m_preferences;
    std::unique_ptr<AppModel> m_model;
    ProgressLine m_progress;
};

} // namespace korvis::cli
