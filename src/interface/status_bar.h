#pragma once

#include <QWidget>

#include "app/app_model.h"

class QLabel;

namespace korvis::ui {

class ActivityLabel;
class ProgressLine;
class StatusNotice;

// The bar under the panes: the model's activity, the export progress, a confirmation that fades,
// and the counts of the export scope with the time of the last export. It follows the model's
// activity, exports and preferences by itself; the root view hands it the counts and the
// confirmations of what the panes did.
class StatusBar : public QWidget
{
    Q_OBJECT

public:
    explicit StatusBar(const AppModel &model, QWidget *parent = nullptr);

    // `ready` and `unmatched` count the export scope.
    void setCounts(qsizetype ready, qsizetype unmatched);
    // Shows `text` after the activity for a few seconds.
    void confirm(const QString &text);

    StatusNotice *notice() const { return m_notice; }
    // The counts and last-export text as shown, for tests and accessibility.
    QString countsText() const;

private:
    void showActivity();
    void showCounts();
    void confirmExport(const OperationSummary &summary);
    void restyle();

    const AppModel &m_model;
    qsizetype m_readyCount = 0;
    qsizetype m_unmatchedCount = 0;
    // What the export under way writes, for its confirmation.
    qsizetype m_exportTotal = 0;
    ActivityLabel *m_activity;
    QWidget *m_progressSlot;
    ProgressLine *m_progress; // shown while an export with something to write runs
    StatusNotice *m_notice;
    QLabel *m_ready;
    QLabel *m_unmatched;
    QLabel *m_lastExport;
};

} // namespace korvis::ui
