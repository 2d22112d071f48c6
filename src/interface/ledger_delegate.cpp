/*
 * Draws the ledger one row at a time. paint() takes the message from the index, look() decides its
 * texts and colours, LedgerColumns::cells() decides the positions, and drawLine(), Stamp and
 * BankTag put them on the painter. Tooltips go through the same look and cells in cutShortText(),
 * so they judge by the same widths as the drawing. Fonts and their metrics are kept as Faces,
 * which stay as they are until refresh() replaces them.
 */
#include "interface/ledger_delegate.h"

#include <cmath>

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QStringList>
#include <QToolTip>

#include "interface/bank_accent.h"
#include "interface/kit/appearance.h"
#include "interface/kit/bank_tag.h"
#include "interface/kit/elide.h"
#include "interface/kit/money.h"
#include "interface/kit/text_styles.h"
#include "interface/ledger_model.h"
#include "interface/received_text.h"
#include "interface/stamp.h"
#include "parsing/config.h"

namespace korvis::ui {

namespace {

constexpr double unselectedMarkerOpacity = 0.75;
constexpr double hoverOpacity = 0.5;
const QString dash = QStringLiteral("—");

QFont primaryFont(int weight)
{
    return uiFont(12.5, weight);
}

// One line of text in a cell, cut short with an ellipsis when it does not fit.
void drawLine(QPainter &painter, const CellSpan &cell, double height, const QString &text,
              const QFont &font, const QFontMetricsF &metrics, const QColor &color,
              Qt::Alignment alignment = Qt::AlignLeft)
{
    painter.setFont(font);
    painter.setPen(color);
    // TextSingleLine matters for a counterparty, which LedgerModel::primaryText() trims but does
    // not collapse: a line break inside it is drawn as a space.
    painter.drawText(QRectF(cell.left, 0, cell.width, height),
                     int(alignment | Qt::AlignVCenter | Qt::TextSingleLine),
                     elidedToWidth(text, metrics, cell.width));
}

} // namespace

// The metrics are a snapshot of the font taken here and do not follow later changes, which is why
// refresh() assigns whole new Faces.
LedgerDelegate::Face::Face(const QFont &font)
    : font(font)
    , metrics(font)
{}

// The sizes and weights are repeated in refresh(), and the two lists must agree, or the rows would
// change their look at the first refresh.
LedgerDelegate::LedgerDelegate(const ParsingConfig &config, QObject *parent)
    : QAbstractItemDelegate(parent)
    , m_config(config)
    , m_primaryMedium(primaryFont(500))
    , m_primaryRegular(primaryFont(400))
    , m_mono(monoStyle({}, 11).font)
    , m_money(monoStyle({}, 12.5, 600).font)
    , m_word(uiFont(10.5))
    , m_tag(BankTag::font())
    , m_tagChromeWidth(BankTag::sizeFor(QString()).width())
{}

void LedgerDelegate::refresh()
{
    m_primaryMedium = Face(primaryFont(500));
    m_primaryRegular = Face(primaryFont(400));
    m_mono = Face(monoStyle({}, 11).font);
    m_money = Face(monoStyle({}, 12.5, 600).font);
    m_word = Face(uiFont(10.5));
    m_tag = Face(BankTag::font());
    // A tag with an empty label has no text in it, so its width is what the tag adds to a label.
    m_tagChromeWidth = BankTag::sizeFor(QString()).width();
}

std::optional<QColor> LedgerDelegate::fill(bool selected, bool hovered,
                                           const LedgerPalette &palette)
{
    if (selected)
        return palette.hover;
    if (hovered)
        return withOpacity(palette.hover, hoverOpacity);
    return std::nullopt;
}

LedgerRowLook LedgerDelegate::look(const ScannedMessage &message, const LedgerPalette &palette,
                                   const BankCatalog &catalog, bool selected, bool hovered)
{
    LedgerRowLook look;
    look.fill = fill(selected, hovered, palette);
    look.accent = accentForBank(palette, catalog, message.bankId);
    // The marker needs only a bank id, while the tag also needs the catalog to find the bank. An
    // id for which bankOf() returns null therefore gets a marker, and a dash in the bank column.
    if (message.bankId)
        look.marker = selected ? look.accent : withOpacity(look.accent, unselectedMarkerOpacity);
    look.primary = LedgerModel::primaryText(message);
    const auto &transaction = message.transaction;
    look.primaryColor = transaction ? palette.ink : palette.inkMuted;
    look.primaryWeight = transaction ? 500 : 400;
    if (const Bank *bank = catalog.bankOf(message.bankId))
        look.bankTag = bank->shortName;
    // Both the transaction and its account may be absent. Account 4821 becomes "··4821"; without
    // one the field stays empty and paint() draws a dash.
    if (transaction && transaction->account)
        look.account = QStringLiteral("··") + *transaction->account;
    look.received = receivedText(message);
    look.amountIsMoney = transaction.has_value();
    look.amount = LedgerModel::amountText(message);
    look.amountColor =
        transaction ? Money::color(transaction->isCredit(), palette) : palette.inkFaint;
    return look;
}

void LedgerDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    const QVariant shown = index.data(LedgerModel::MessageRole);
    // LedgerModel::data() returns an empty variant for a row without a message. Testing for the
    // exact type catches that and makes the cast below valid. The pointer leads into `shown`, so
    // it must not outlive it.
    if (shown.metaType() != QMetaType::fromType<ScannedMessage>())
        return;
    const auto *message = static_cast<const ScannedMessage *>(shown.constData());
    // Read afresh for each row, so new colours need only a repaint, unlike the fonts, which need
    // refresh().
    const LedgerPalette &palette = ledger();
    // Selection comes from the id given to setSelectedId(), not from option.state, because
    // LedgerModel::flags() makes no row selectable.
    const bool selected = m_selectedId && message->hasId(*m_selectedId);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const LedgerRowLook look =
        LedgerDelegate::look(*message, palette, m_config.catalog(), selected, hovered);

    const QRect &row = option.rect;
    const LedgerCells cells = m_columns.cells(row.width());
    // Text centres in the row above its bottom line.
    const double height = row.height() - 1;

    // The cells count from the row's left edge, so the origin moves there before anything is
    // drawn. The restore() at the end undoes the shift and the clip, which would otherwise carry
    // over to the next row.
    painter->save();
    painter->translate(row.topLeft());
    painter->setClipRect(QRect(0, 0, row.width(), row.height()));
    if (look.fill)
        painter->fillRect(QRectF(0, 0, row.width(), row.height()), *look.fill);
    if (look.marker)
        painter->fillRect(QRectF(cells.marker.left, 0, cells.marker.width, row.height()),
                          *look.marker);
    const double devicePixelRatio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    // Rounded to start on a whole logical pixel: a 34-pixel row has a height of 33 here, so the
    // stamp's top is (33 - 15) / 2 = 9, with 9 pixels left between it and the bottom line.
    Stamp::paint(*painter, QPointF(cells.stamp.left, std::round((height - ledgerStampSize) / 2)),
                 message->status, ledgerStampSize, palette, devicePixelRatio);

    // The font and the metrics must come from one Face: text measured in one weight and drawn in
    // another could be cut too early or overrun its cell.
    const Face &primaryFace = look.primaryWeight >= 500 ? m_primaryMedium : m_primaryRegular;
    drawLine(*painter, cells.primary, height, look.primary, primaryFace.font, primaryFace.metrics,
             look.primaryColor);

    // cells.bank tells whether the column shows at all, look.bankTag whether this row has a name
    // to put in it. A hidden column draws nothing, not even the dash.
    if (cells.bank) {
        if (look.bankTag) {
            // The whole tag, outline included, fits the column: a long name is cut short.
            const QString label =
                elidedToWidth(*look.bankTag, m_tag.metrics, cells.bank->width - m_tagChromeWidth);
            const QSizeF tag = BankTag::sizeFor(label);
            BankTag::paint(*painter,
                           QPointF(cells.bank->left, std::round((height - tag.height()) / 2)),
                           label, look.accent);
        } else {
            drawLine(*painter, *cells.bank, height, dash, m_mono.font, m_mono.metrics,
                     palette.inkFaint);
        }
    }
    if (cells.account)
        drawLine(*painter, *cells.account, height, look.account.value_or(dash), m_mono.font,
                 m_mono.metrics, look.account ? palette.inkMuted : palette.inkFaint);
    if (cells.received)
        drawLine(*painter, *cells.received, height, look.received, m_mono.font, m_mono.metrics,
                 palette.inkMuted);
    const Face &amountFace = look.amountIsMoney ? m_money : m_word;
    drawLine(*painter, cells.amount, height, look.amount, amountFace.font, amountFace.metrics,
             look.amountColor, Qt::AlignRight);

    // Drawn after the fill and the marker, which both cover the row's full height and would
    // otherwise hide it.
    painter->fillRect(QRectF(0, height, row.width(), 1), palette.hairline);
    painter->restore();
}

std::optional<QString> LedgerDelegate::cutShortText(const ScannedMessage &message,
                                                    int rowWidth) const
{
    // Selection and hover change only the fill and the marker, not a text or its weight, so false
    // serves for both.
    const LedgerRowLook look =
        LedgerDelegate::look(message, ledger(), m_config.catalog(), false, false);
    const LedgerCells cells = m_columns.cells(rowWidth);
    const Face &primaryFace = look.primaryWeight >= 500 ? m_primaryMedium : m_primaryRegular;
    QStringList cut;
    if (primaryFace.metrics.horizontalAdvance(look.primary) > cells.primary.width)
        cut.append(look.primary);
    // The name has the column less the tag's margins and outline, the same room paint() cuts it
    // to. A text exactly as wide as its room counts as fitting, and a hidden bank column adds
    // nothing to the tooltip.
    if (cells.bank && look.bankTag
        && m_tag.metrics.horizontalAdvance(*look.bankTag) > cells.bank->width - m_tagChromeWidth)
        cut.append(*look.bankTag);
    if (cut.isEmpty())
        return std::nullopt;
    return cut.join(u'\n');
}

bool LedgerDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                               const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip)
        return QAbstractItemDelegate::helpEvent(event, view, option, index);
    const QVariant shown = index.data(LedgerModel::MessageRole);
    const std::optional<QString> text =
        shown.metaType() == QMetaType::fromType<ScannedMessage>() ? cutShortText(
            *static_cast<const ScannedMessage *>(shown.constData()), option.rect.width())
                                                                  : std::nullopt;
    // Passing the row's rectangle makes Qt take the tooltip down once the pointer leaves it. A row
    // with nothing cut short hides a tooltip still up from another row.
    if (text)
        QToolTip::showText(event->globalPos(), *text, view, option.rect);
    else
        QToolTip::hideText();
    // True even when no tooltip shows, since the request has been dealt with.
    return true;
}

QSize LedgerDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // No width of its own: a row is as wide as the list.
    return QSize(0, ledgerRowHeight);
}

} // namespace korvis::ui
