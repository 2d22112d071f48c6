#include "interface/message_list.h"

#include <algorithm>

#include <QEvent>
#include <QListView>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/app_model.h"
#include "interface/empty_state.h"
#include "interface/kit/appearance.h"
#include "interface/kit/bare_layout.h"
#include "interface/kit/empty_pane.h"
#include "interface/kit/hairline.h"
#include "interface/kit/surface.h"
#include "interface/ledger_columns.h"
#include "interface/ledger_delegate.h"
#include "interface/ledger_header.h"
#include "interface/ledger_model.h"

namespace korvis::ui {

namespace {

// Rows that a list sets at once: laying them out takes well under a millisecond.
constexpr qsizetype rowsSetAtOnce = 10'000;

} // namespace

MessageList::MessageList(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_pages(new QStackedLayout(this))
    , m_emptyState(new EmptyState(model))
    , m_nothingMatches(
          new EmptyPane(QStringLiteral("Nothing matches"),
                        QStringLiteral("Every message is filtered out. Widen the date range, "
                                       "re-enable a sender, or clear the search.")))
    , m_ledger(new QWidget)
    , m_header(new LedgerHeader)
    , m_view(new QListView)
    , m_rows(new LedgerModel(model, this))
    , m_delegate(new LedgerDelegate(model.config(), this))
{
    // A timer rather than a queued call, so that the rest comes after the paint of the first
    // rows and after whatever else waits on the event loop.
    m_setRemainingRows.setSingleShot(true);
    m_setRemainingRows.setInterval(1);
    connect(&m_setRemainingRows, &QTimer::timeout, this, &MessageList::setRemainingRows);
    m_view->setObjectName(QStringLiteral("ledgerView"));
    m_nothingMatches->setObjectName(QStringLiteral("nothingMatches"));
    m_view->setModel(m_rows);
    m_view->setItemDelegate(m_delegate);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setUniformItemSizes(true);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The selection is the root view's: the list neither keeps its own, nor takes the arrow
    // keys that step it, nor scrolls by itself while the button is held near an edge.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setAutoScroll(false);
    // Hover events tell the view which row is under the pointer; it repaints just the row left
    // and the row entered.
    m_view->viewport()->setAttribute(Qt::WA_Hover);
    m_view->viewport()->installEventFilter(this);
    connect(m_view, &QListView::clicked, this, [this](const QModelIndex &index) {
        const QVariant id = index.data(LedgerModel::MessageIdRole);
        if (id.isValid())
            emit rowSelected(id.toString());
    });

    auto *ledger = bare(new QVBoxLayout(m_ledger));
    ledger->addWidget(m_header);
    ledger->addWidget(new Hairline);
    ledger->addWidget(m_view, 1);

    m_pages->addWidget(m_emptyState);
    m_pages->addWidget(m_nothingMatches);
    m_pages->addWidget(m_ledger);
    connect(&Appearance::instance(), &Appearance::changed, this, &MessageList::restyle);
    restyle();
    showPage();
}

void MessageList::setRows(QList<qsizetype> rows, std::optional<QString> selectedId, bool showBank)
{
    m_delegate->setSelectedId(std::move(selectedId));
    if (showBank != m_showBank) {
        m_showBank = showBank;
        placeColumns();
    }
    m_remainingRows.reset();
    // A long list read from its top shows its first rows at once and takes the rest on a later
    // turn of the event loop: laying out a million rows holds the window up for tens of
    // milliseconds, which would add to the paint of the rows just set.
    if (rows.size() > rowsSetAtOnce && m_view->verticalScrollBar()->value() == 0) {
        showRows(rows.first(rowsSetAtOnce));
        m_remainingRows = std::move(rows);
        m_setRemainingRows.start();
    } else {
        showRows(std::move(rows));
    }
}

void MessageList::showRows(QList<qsizetype> rows)
{
    m_rows->setRows(std::move(rows));
    // The page shows first, so that the rows are laid out at the size they are shown at rather
    // than again once the page has taken its size.
    showPage();
    m_view->doItemsLayout();
}

void MessageList::setRemainingRows()
{
    m_setRemainingRows.stop();
    if (m_remainingRows)
        showRows(*std::exchange(m_remainingRows, std::nullopt));
}

void MessageList::moveSelection(std::optional<QString> selectedId,
                                std::optional<qsizetype> previous,
                                std::optional<qsizetype> position)
{
    m_delegate->setSelectedId(std::move(selectedId));
    for (const std::optional<qsizetype> &changed : {previous, position}) {
        if (const std::optional<int> row = changed ? m_rows->rowOf(*changed) : std::nullopt)
            m_view->update(m_rows->index(*row, 0));
    }
}

void MessageList::reveal(int row)
{
    if (m_view->isVisible())
        scrollToRow(row, QAbstractItemView::EnsureVisible);
}

int MessageList::rowsPerPage() const
{
    return std::max(1, m_view->viewport()->height() / ledgerRowHeight);
}

void MessageList::showFromStart(std::optional<qsizetype> selectedPosition)
{
    setRemainingRows();
    if (const std::optional<int> row =
            selectedPosition ? m_rows->rowOf(*selectedPosition) : std::nullopt)
        scrollToRow(*row, QAbstractItemView::PositionAtCenter);
    else
        m_view->scrollToTop();
}

void MessageList::setNothingMatchesText(const QString &text)
{
    m_nothingMatches->setBody(text);
}

void MessageList::scrollToRow(int row, QAbstractItemView::ScrollHint hint)
{
    setRemainingRows();
    m_view->scrollTo(m_rows->index(row, 0), hint);
}

void MessageList::restyle()
{
    const LedgerPalette &palette = ledger();
    fillBackground(this, palette.canvas);
    QPalette colors = m_view->palette();
    colors.setColor(QPalette::Base, palette.canvas);
    m_view->setPalette(colors);
    m_delegate->refresh();
    m_view->viewport()->update();
    m_header->update();
}

void MessageList::showPage()
{
    QWidget *page = m_model.messages().isEmpty() ? m_emptyState
                    : m_rows->rowCount() == 0    ? static_cast<QWidget *>(m_nothingMatches)
                                                 : m_ledger;
    m_pages->setCurrentWidget(page);
}

void MessageList::placeColumns()
{
    m_columns = LedgerColumns::of(m_showBank, width());
    m_delegate->setColumns(m_columns);
    m_header->setColumns(m_columns, m_view->viewport()->width());
    m_view->viewport()->update();
}

void MessageList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeColumns();
}

bool MessageList::eventFilter(QObject *watched, QEvent *event)
{
    // The scroll bar coming or going changes the rows' width, which the header follows.
    if (watched == m_view->viewport() && event->type() == QEvent::Resize)
        m_header->setColumns(m_columns, m_view->viewport()->width());
    return QWidget::eventFilter(watched, event);
}

} // namespace korvis::ui
