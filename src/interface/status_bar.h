#pragma once

#include <QWidget>

#include "app/app_model.h"

class QLabel;

namespace korvis::ui {

class ActivityLabel;
class ThinProgressBar;

// The bar under the panes: the model's activity, the export progress, and the counts of the
// export scope with the time of the last export.
class StatusBar : public QWidget
{
    Q_OBJECT

public:
    explicit StatusBar(QWidget *parent = nullptr);

    // `ready` and `unmatched` count the export scope.
    void showState(const AppModel &model, qsizetype ready, qsizetype unmatched);

    ActivityLabel *activityLabel() const { return m_activity; }
    // The counts and last-export text as shown, for tests and accessibility.
    QString countsText() const;

private:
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
