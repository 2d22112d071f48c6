#pragma once

#include <stop_token>

#include <QList>
#include <QObject>

#include "parsing/bank.h"
#include "parsing/draft_preview.h"
#include "parsing/scanned_message.h"

namespace korvis {

// Runs a draft rule's preview on a background worker, one run at a time that matters: a new
// request stops the run before it, whose result is dropped, so the figures on screen are always
// those of the draft as it stands.
class DraftPreviewRunner : public QObject
{
    Q_OBJECT

public:
    explicit DraftPreviewRunner(QObject *parent = nullptr);
    ~DraftPreviewRunner() override;

    // `messages` are shared, not copied; the catalog is copied, so the model may rebuild its
    // configuration while the run goes on.
    void request(const BankCatalog &catalog, const DraftRule &draft,
                 const QList<ScannedMessage> &messages);
    // Stops the current run, if any; nothing is reported for it.
    void cancel();
    bool isRunning() const { return m_running; }

signals:
    void finished(const korvis::DraftPreview &preview);

private:
    std::stop_source m_stop;
    quint64 m_generation = 0;
    bool m_running = false;
};

} // namespace korvis
