#pragma once

#include <QColor>
#include <QWidget>

namespace korvis::ui {

// Fills `widget`'s background with `color` (the bar, well and canvas areas).
void fillBackground(QWidget *widget, const QColor &color);

// A plain area filled with one colour and outlined, or not, on some of its edges.
class Surface : public QWidget
{
    Q_OBJECT

public:
    explicit Surface(QColor fill, QWidget *parent = nullptr);

    void setFill(const QColor &fill);
    // A 1-pixel outline on every edge.
    void setOutline(const QColor &outline);
    // A bar of `width` pixels on the left edge only.
    void setLeftBorder(const QColor &color, int width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QColor m_outline;
    QColor m_leftBorder;
    int m_leftBorderWidth = 0;
};

} // namespace korvis::ui
