#include "app/draft_preview_runner.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace korvis {

DraftPreviewRunner::DraftPreviewRunner(QObject *parent)
    : QObject(parent)
{}

DraftPreviewRunner::~DraftPreviewRunner()
{
    // A run still going holds its own copies; it stops at its next message and its watcher,
    // a child of this object, goes with it (a QFuture::then continuation on this object would
    // fail Qt 6.4's check that its context still lives).
    cancel();
}

void DraftPreviewRunner::request(const BankCatalog &catalog, const DraftRule &draft,
                                 const QList<ScannedMessage> &messages)
{
    cancel();
    m_stop = std::stop_source();
    const quint64 generation = ++m_generation;
    m_running = true;
    auto *watcher = new QFutureWatcher<DraftPreview>(this);
    connect(watcher, &QFutureWatcher<DraftPreview>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_generation)
            return;
        m_running = false;
        emit finished(watcher->future().takeResult());
    });
    watcher->setFuture(QtConcurrent::run([catalog, draft, messages, stop = m_stop.get_token()] {
        return previewDraft(catalog, draft, messages, stop);
    }));
}

void DraftPreviewRunner::cancel()
{
    m_stop.request_stop();
    ++m_generation;
    m_running = false;
}

} // namespace korvis
