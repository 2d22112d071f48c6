/*
 * Stacks a title bar, a hairline and the given child in a box of fixed size, and paints the box's
 * background and outline beneath them. A click on the button is only passed on as done(); nothing
 * here closes or hides the frame.
 */
#include "interface/kit/sheet_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "interface/kit/appearance.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/hairline.h"
#include "interface/kit/surface.h"
#include "interface/kit/text_styles.h"

namespace korvis::ui {

SheetFrame::SheetFrame(const QString &title, QWidget *child, int width, int height, QWidget *parent)
    : QWidget(parent)
{
    const LedgerPalette &palette = ledger();
    setFixedSize(width, height);

    auto *titleBar = new Surface(palette.bar);
    titleBar->setFixedHeight(46);
    auto *titleRow = new QHBoxLayout(titleBar);
    titleRow->setContentsMargins(16, 0, 16, 0);
    titleRow->addWidget(styledLabel(title, {uiFont(14, 600), palette.ink}));
    titleRow->addStretch();
    m_done = new BarButton(QStringLiteral("Done"), {.primary = true});
    connect(m_done, &BarButton::clicked, this, &SheetFrame::done);
    titleRow->addWidget(m_done);

    auto *column = new QVBoxLayout(this);
    // Inside the 1-pixel outline, so the outline stays visible around the content.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addWidget(titleBar);
    column->addWidget(new Hairline);
    // The stretch gives the child the height left under the bar and the hairline. Being added to
    // the layout also makes it a child of the frame, which then deletes it.
    column->addWidget(child, 1);
}

void SheetFrame::paintEvent(QPaintEvent *)
{
    const LedgerPalette &palette = ledger();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.border, 1));
    painter.setBrush(palette.canvas);
    // The half-pixel inset centres the pen on whole pixels: in a 400-pixel frame the outline runs
    // from 0.5 to 399.5 and fills columns 0 and 399 exactly.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

} // namespace korvis::ui
