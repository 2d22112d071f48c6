#pragma once

#include <QString>
#include <QWidget>

class QAbstractButton;

namespace korvis::ui {

// A narrowing the user can take back: its name in a rounded outline, as high as the bar's
// buttons, and a × button ("Remove filter") that Tab reaches and Space presses. The name gives
// way with an ellipsis when the chip is narrower than it; the tooltip has it whole.
class FilterChip : public QWidget
{
    Q_OBJECT

public:
    explicit FilterChip(QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    // The name as the chip's width shows it.
    QString shownText() const;
    QAbstractButton *removeButton() const { return m_remove; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void removeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF textArea() const;

    QString m_text;
    QAbstractButton *m_remove;
};

} // namespace korvis::ui
