#pragma once

#include <QWidget>

#include "app/app_model.h"

class QLabel;

namespace korvis::ui {

class ActivityLabel;
class ThinProgressBar;

// The bar under the panes: the model's activity, the export progress, and the counts of the
// export scope with the time of the last export. It follows the model's activity and
// preferences by itself; the root view hands it the counts.
class StatusBar : public QWidget
{
    Q_OBJECT

public:
    explicit StatusBar(const AppModel &model, QWidget *parent = nullptr);

    // `ready` and `unmatched` count the export scope.
    void setCounts(qsizetype ready, qsizetype unmatched);

    ActivityLabel *activityLabel() const { return m_activity; }
    // The counts and last-export text as shown, for tests and accessibility.
    QString countsText() const;

private:
    void showActivity();
    void showCounts();
    void showLastExport();
    void restyle();

    const AppModel &m_model;
    qsizetype m_readyCount = 0;
    qsizetype m_unmatchedCount = 0;
    ActivityLabel *m_activity;
    ThinProgressBar *m_progress;
    QLabel *m_ready;
    QLabel *m_unmatched;
    QLabel *m_lastExport;
};

// A determinate progress bar 80 wide and 2 high: a hairline track and an ink bar.
class ThinProgressBar : public QWidget
{
    Q_OBJECT

public:
    explicit ThinProgressBar(QWidget *parent = nullptr);
    void setFraction(double fraction);
    double fraction() const { return m_fraction; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fraction = 0;
};

} // namespace korvis::ui
