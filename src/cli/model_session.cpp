#include "cli/model_session.h"

#include "app/preferences.h"

#include <QEventLoop>

namespace korvis::cli {

ModelSession::ModelSession(const CliContext &context)
    : m_context(context)
    , m_preferences(openPreferences())
{
    const ConfigDocuments documents = context.configDocuments();
    m_model = std::make_unique<AppModel>(
        documents.banksJson,
        ParsingConfig::fromJsonStrings(documents.banksJson, documents.patternsJson),
        documents.patternsJson, m_preferences.get());
    m_model->setSource(messageSource(context));
    // No command searches the ledger: its loads skip the index.
    m_model->setSearchIndexed(false);
    m_model->setScanProgress(
        [this](qint64 rowsRead, qint64 candidates) { m_progress.update(rowsRead, candidates); });
}

int ModelSession::load(QTextStream &out)
{
    const qsizetype logLinesBefore = m_model->logs().size();
    QEventLoop loop;
    QObject::connect(m_model.get(), &AppModel::loadFinished, &loop, &QEventLoop::quit);
    m_model->load();
    loop.exec();
    m_progress.finish();

    // Warnings of the load (rules that gave up on messages), oldest first.
    const QList<LogEntry> logs = m_model->logs();
    for (qsizetype index = logs.size() - logLinesBefore - 1; index >= 0; --index) {
        if (logs[index].level == LogLevel::warn)
            m_context.err << logs[index].message << '\n';
    }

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
    out << m_model->logs().first().message << '\n';
    return success;
}

} // namespace korvis::cli
