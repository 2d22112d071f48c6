/*
 * Paints the ledger's column titles from the same cell geometry the rows use, so titles and rows
 * line up as long as both are given the same columns and row width. setColumns() stores the two
 * and asks for a repaint, and paintEvent() works the titles out again from them.
 */
#include "interface/ledger_header.h"

#include <QFontMetricsF>
#include <QPainter>

#include "interface/kit/appearance.h"
#include "interface/kit/text_styles.h"

namespace korvis::ui {

LedgerHeader::LedgerHeader(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(ledgerHeaderHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LedgerHeader::setColumns(LedgerColumns columns, int rowWidth)
{
    // Resizes can call this repeatedly with equal values; those cost no repaint.
    if (columns == m_columns && rowWidth == m_rowWidth)
        return;
    m_columns = columns;
    m_rowWidth = rowWidth;
    update();
}

QList<LedgerHeader::Title> LedgerHeader::titles(const LedgerColumns &columns, double rowWidth)
{
    // The width passed in is the rows' and not the widget's, or the titles would drift from their
    // columns beside a scroll bar.
    const LedgerCells cells = columns.cells(rowWidth);
    QList<Title> titles{{QStringLiteral("COUNTERPARTY / MESSAGE"), cells.primary, Qt::AlignLeft}};
    if (cells.bank)
        titles.append({QStringLiteral("BANK"), *cells.bank, Qt::AlignLeft});
    if (cells.account)
        titles.append({QStringLiteral("ACCOUNT"), *cells.account, Qt::AlignLeft});
    if (cells.received)
        titles.append({QStringLiteral("RECEIVED"), *cells.received, Qt::AlignLeft});
    titles.append({QStringLiteral("AMOUNT"), cells.amount, Qt::AlignRight});
    return titles;
}

void LedgerHeader::paintEvent(QPaintEvent *)
{
    // Palette and font are read at each paint, so a change of appearance needs only an update().
    const LedgerPalette &palette = ledger();
    const TextStyle style = labelStyle(palette);
    const QFontMetricsF metrics(style.font);
    QPainter painter(this);
    // The bar fills the whole widget, including any strip to the right of the rows' width.
    painter.fillRect(rect(), palette.bar);
    painter.setFont(style.font);
    painter.setPen(style.color);
    for (const Title &title : titles(m_columns, m_rowWidth)) {
        const QRectF cell(title.cell.left, 0, title.cell.width, height());
        painter.drawText(cell, int(title.alignment | Qt::AlignVCenter | Qt::TextSingleLine),
                         metrics.elidedText(title.text, Qt::ElideRight, cell.width()));
    }
}

} // namespace korvis::ui
