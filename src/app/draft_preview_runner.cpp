/*
 * Every request gets a generation number and a stop token, and its result is emitted only if that
 * number is still current when the result arrives.
 */
#include "app/draft_preview_runner.h"

#include <QtConcurrent/QtConcurrentRun>

#include "app/when_finished.h"

namespace korvis {

DraftPreviewRunner::DraftPreviewRunner(QObject *parent)
    : QObject(parent)
{}

DraftPreviewRunner::~DraftPreviewRunner()
{
    // A run still going holds its own copies; it stops at its next message, and its result
    // is dropped unheard.
    cancel();
}

void DraftPreviewRunner::request(const BankCatalog &catalog, const DraftRule &draft,
                                 const QList<ScannedMessage> &messages)
{
    cancel();
    // A stop source cannot be reset once stopped, so each run needs a fresh one.
    m_stop = std::stop_source();
    // cancel() has already raised the number once, so the first two requests run as generations 2
    // and 4.
    const quint64 generation = ++m_generation;
    m_running = true;
    whenFinished(QtConcurrent::run([catalog, draft, messages, stop = m_stop.get_token()] {
                     return previewDraft(catalog, draft, messages, stop);
                 }),
                 this, [this, generation](DraftPreview preview) {
                     if (generation != m_generation)
                         return;
                     // Cleared before the signal, so a directly connected slot already sees
                     // isRunning() as false.
                     m_running = false;
                     emit finished(std::move(preview));
                 });
}

void DraftPreviewRunner::cancel()
{
    m_stop.request_stop();
    ++m_generation;
    m_running = false;
}

} // namespace korvis
