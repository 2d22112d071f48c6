#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

namespace korvis::ui {

// A bank's short name in its accent colour, in a thin rounded outline; the colour is tinted
// toward ink where it would not read on the palette's surfaces.
class BankTag : public QWidget
{
    Q_OBJECT

public:
    BankTag(const QString &label, const QColor &color, QWidget *parent = nullptr);

    void setTag(const QString &label, const QColor &color);
    const QString &label() const { return m_label; }
    const QColor &color() const { return m_color; }

    static QFont font();
    static QSizeF sizeFor(const QString &label);
    // Paints the tag with its top-left corner at `topLeft`; returns its size.
    static QSizeF paint(QPainter &painter, const QPointF &topLeft, const QString &label,
                        const QColor &color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QColor m_color;
};

} // namespace korvis::ui
