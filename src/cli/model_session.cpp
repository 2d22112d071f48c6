/*
 * Runs the application model for the command line: the constructor wires up configuration,
 * preferences, source and progress, and load waits in a local event loop until the model reports
 * that it has finished. The outcome is then read from the model's activity and turned into an exit
 * status.
 */
#include "cli/model_session.h"

#include <QEventLoop>

#include "app/preferences.h"

namespace korvis::cli {

ModelSession::ModelSession(const CliContext &context)
    : m_context(context)
    , m_preferences(openPreferences())
{
    ConfigDocuments documents = context.configDocuments();
    // Must be looked at before the documents are moved into the model below. A problem here is a
    // warning, not a failure.
    if (!documents.userRulesProblem.isEmpty()) {
        m_context.err << "Your own rules couldn’t be used (" << documents.userRulesProblem
                      << "); the shipped rules still work.\n";
    }
    // The model receives a bare pointer to preferences that the session owns; the order of the
    // members destroys the model first.
    m_model = std::make_unique<AppModel>(std::move(documents), m_preferences.get());
    m_model->setSource(messageSource(context));
    // No command searches the ledger: its loads skip the index.
    m_model->setSearchIndexed(false);
    m_model->setScanProgress(
        [this](qint64 rowsRead, qint64 candidates) { m_progress.update(rowsRead, candidates); });
}

int ModelSession::load(QTextStream &out)
{
    OperationSummary summary;
    QEventLoop loop;
    QObject::connect(m_model.get(), &AppModel::loadFinished, &loop,
                     [&](const OperationSummary &finished) {
                         summary = finished;
                         loop.quit();
                     });
    m_model->load();
    loop.exec();
    // Comes before the output below, so that warnings and results do not land on the progress
    // line.
    m_progress.finish();

    // Rules that gave up on messages.
    for (const QString &warning : summary.warnings())
        m_context.err << warning << '\n';

    const Activity &activity = m_model->activity();
    if (std::holds_alternative<NeedsAccessActivity>(activity)) {
        m_context.err << "Full Disk Access needed: reading " << m_model->source().description()
                      << " was refused.\n";
        return accessRefused;
    }
    if (const auto *failed = std::get_if<FailedActivity>(&activity)) {
        m_context.err << failed->message << '\n';
        return failure;
    }
    out << summary.closingLine() << '\n';
    return success;
}

} // namespace korvis::cli
