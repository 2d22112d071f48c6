#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

#include "app/filters.h"

class QLabel;

namespace korvis::ui {

// Below 1000 the number itself; from 1000 on thousands with one decimal and "k" (1.2k).
QString abbreviate(qint64 count);

// A tappable cell of the sidebar that stands for one lens: filled with the hover colour while
// its lens is the current one. The whole cell takes the tap.
class LensCell : public QWidget
{
    Q_OBJECT

public:
    const Lens &lens() const { return m_lens; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHovered() const { return m_hovered; }
    // The background as it is painted now; transparent when there is none.
    QColor fill() const;

signals:
    void tapped(const korvis::Lens &lens);

protected:
    LensCell(Lens lens, bool hoverEffect, QWidget *parent);

    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Lens m_lens;
    bool m_hoverEffect;
    bool m_selected = false;
    bool m_hovered = false;
};

// A row of the sidebar's full form, 26 high: the leading mark centred in a 16-wide box, the
// label taking the free width (ellipsized), the count.
class SidebarRow : public LensCell
{
    Q_OBJECT

public:
    // `mark` becomes the row's child.
    SidebarRow(Lens lens, QWidget *mark, const QString &label, const QString &count,
               const QColor &countColor, QWidget *parent = nullptr);

    QString label() const;
    QString count() const;
    QColor countColor() const;

private:
    QLabel *m_label;
    QLabel *m_count;
};

// An item of the sidebar's rail, 40 high: the mark over the abbreviated count, and a tooltip
// with the label and the full count.
class RailItem : public LensCell
{
    Q_OBJECT

public:
    // How long the pointer rests on the item before its tooltip shows.
    static constexpr int tooltipRestMs = 400;

    // `mark` becomes the item's child.
    RailItem(Lens lens, QWidget *mark, const QString &label, qint64 count,
             QWidget *parent = nullptr);

    // As shown under the mark.
    QString count() const;

protected:
    bool event(QEvent *event) override;

private:
    void showTooltip();

    QLabel *m_count;
    // Qt's own tooltip waits for the style's wake-up delay; this item keeps its own rest.
    QTimer m_rest;
};

} // namespace korvis::ui
