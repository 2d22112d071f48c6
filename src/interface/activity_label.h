#pragma once

#include <QColor>
#include <QWidget>

#include "app/activity.h"
#include "interface/kit/ledger_palette.h"

class QTimer;

namespace korvis::ui {

// The status bar's account of the model's activity: a dot, or a spinner while busy, and one
// line of text.
class ActivityLabel : public QWidget
{
    Q_OBJECT

public:
    explicit ActivityLabel(QWidget *parent = nullptr);

    void setActivity(const Activity &activity);
    const QString &text() const { return m_text; }

    static QString textOf(const Activity &activity);
    static QColor colorOf(const Activity &activity, const LedgerPalette &palette);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_color;
    bool m_spinning = false;
    int m_angle = 0;
    QTimer *m_spin;
};

} // namespace korvis::ui
