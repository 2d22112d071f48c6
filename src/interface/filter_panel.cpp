/*
 * Edits the export filter through one loop: a tap or click changes the draft, push emits a copy of
 * it, and refresh sets the controls from the draft. The handlers never set a tick, label or
 * enabled state themselves, so the draft alone decides what is shown. The row builders also fill
 * the member pointers that refresh uses without checking, so all of them must have run before the
 * constructor calls it. A palette change runs refresh without emitting anything.
 */
#include "interface/filter_panel.h"

#include <algorithm>

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>

#include "interface/check_mark.h"
#include "interface/kit/appearance.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/bare_layout.h"
#include "interface/kit/format.h"
#include "interface/kit/hairline.h"
#include "interface/kit/paragraph_label.h"
#include "interface/kit/surface.h"
#include "interface/kit/text_styles.h"
#include "interface/native_dialogs.h"

namespace korvis::ui {

namespace {

constexpr int inset = 12;
constexpr int toggleLabelWidth = 38;
constexpr int toggleHeight = 24;
constexpr int senderRowHeight = 22;

// These two days limit what the date picker offers, and pickDate also clamps the day it opens on
// to them.
const QDate firstPickableDay(2015, 1, 1);
const QDate lastPickableDay(2100, 1, 1);

QString noteText(bool active)
{
    return active ? QStringLiteral("Excluded messages are left out of the export, not just the "
                                   "list.")
                  : QStringLiteral("No limits — everything parsed will be written.");
}

} // namespace

FilterPanel::FilterPanel(ExportFilter filter, QStringList senders, NativeDialogs &dialogs,
                         QWidget *parent)
    : QWidget(parent)
    , m_draft(filter.copy())
    , m_senders(std::move(senders))
    , m_dialogs(dialogs)
{
    setFixedWidth(panelWidth);
    const LedgerPalette &palette = ledger();
    // Both captions must exist before the column is built, because sendersHeader places the second
    // one by its index.
    m_captions = {styledLabel(QStringLiteral("EXPORT RANGE"), labelStyle(palette)),
                  styledLabel(QStringLiteral("SENDERS"), labelStyle(palette))};

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(0);
    column->addWidget(m_captions[0]);
    column->addSpacing(8);
    column->addWidget(dateRow(Bound::from, QStringLiteral("From")));
    column->addSpacing(4);
    column->addWidget(dateRow(Bound::to, QStringLiteral("To")));
    column->addSpacing(12);
    column->addWidget(new Hairline);
    column->addSpacing(12);
    column->addWidget(sendersHeader());
    column->addSpacing(8);
    m_senderList = senderListFor(m_senders);
    m_senderList->setObjectName(QStringLiteral("senderList"));
    column->addWidget(m_senderList);
    column->addSpacing(12);
    column->addWidget(closingRow());

    // Fills and text styles are handed to the widgets as values, so a new palette reaches them
    // only through another refresh.
    connect(&Appearance::instance(), &Appearance::changed, this, &FilterPanel::refresh);
    refresh();
}

CheckRow *FilterPanel::toggle(Bound bound) const
{
    return bound == Bound::from ? m_from.toggle : m_to.toggle;
}

BarButton *FilterPanel::dateButton(Bound bound) const
{
    return bound == Bound::from ? m_from.date : m_to.date;
}

QSize FilterPanel::sizeHint() const
{
    // The closing note wraps, so the height follows from the fixed width.
    return {panelWidth,
            hasHeightForWidth() ? heightForWidth(panelWidth) : QWidget::sizeHint().height()};
}

// Builds one bound's toggle and date button and stores the pair in m_from or m_to, where toggle(),
// dateButton() and through them refresh find it.
QWidget *FilterPanel::dateRow(Bound bound, const QString &label)
{
    auto *row = new QWidget;
    QHBoxLayout *layout = bare(new QHBoxLayout(row));
    auto *toggle = new CheckRow(label, uiFont(12));
    // The fixed width is the same for "From" and "To", so the two date buttons start at the same
    // place whatever the label's length.
    toggle->setFixedSize(CheckRow::textStart + toggleLabelWidth, toggleHeight);
    connect(toggle, &CheckRow::tapped, this, [this, bound] {
        // enabled() returns a reference into the draft, so this flips the stored flag; the tick
        // follows when push refreshes.
        enabled(bound) = !enabled(bound);
        push();
    });
    auto *date = new BarButton(QString());
    connect(date, &BarButton::clicked, this, [this, bound] { pickDate(bound); });
    layout->addWidget(toggle);
    layout->addSpacing(4);
    layout->addWidget(date);
    layout->addStretch();
    (bound == Bound::from ? m_from : m_to) = {toggle, date};
    return row;
}

QWidget *FilterPanel::sendersHeader()
{
    auto *row = new QWidget;
    QHBoxLayout *layout = bare(new QHBoxLayout(row));
    m_all = new BarButton(QStringLiteral("All"));
    m_all->setObjectName(QStringLiteral("allSendersButton"));
    connect(m_all, &BarButton::clicked, this, [this] {
        // The draft records who is left out, so an empty set means that all senders are included.
        m_draft.excluded.clear();
        push();
    });
    m_none = new BarButton(QStringLiteral("None"));
    m_none->setObjectName(QStringLiteral("noSendersButton"));
    connect(m_none, &BarButton::clicked, this, [this] {
        // Replaces the whole set with the listed senders, so an excluded name that is not in the
        // list is dropped here.
        m_draft.excluded = QSet<QString>(m_senders.cbegin(), m_senders.cend());
        push();
    });
    layout->addWidget(m_captions[1]);
    layout->addStretch();
    layout->addWidget(m_all);
    layout->addSpacing(4);
    layout->addWidget(m_none);
    return row;
}

QScrollArea *FilterPanel::senderListFor(const QStringList &senders)
{
    // Painted by itself: the style sheet style resets the palette of a scroll area's content.
    m_senderArea = new Surface(ledger().canvas);
    auto *column = bare(new QVBoxLayout(m_senderArea));
    const QFont font = monoStyle(QColor(), 11).font;
    for (const QString &sender : senders) {
        auto *row = new CheckRow(sender, font);
        row->setFixedHeight(senderRowHeight);
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The name is captured by value, since the handler runs long after the loop variable has
        // gone.
        connect(row, &CheckRow::tapped, this, [this, sender] { toggleSender(sender); });
        column->addWidget(row);
        m_senderRows.append(row);
    }
    column->addStretch();

    auto *list = new QScrollArea;
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setWidgetResizable(true);
    list->viewport()->setAutoFillBackground(false);
    list->setWidget(m_senderArea);
    // Five senders give 110 and the list shows them all; nine give 198, which is cut to 190 and
    // scrolls. The limit is applied before the narrowing to int.
    const qsizetype height = senders.size() * senderRowHeight;
    list->setFixedHeight(int(std::min<qsizetype>(height, senderListMaxHeight)));
    return list;
}

QWidget *FilterPanel::closingRow()
{
    auto *row = new QWidget;
    QHBoxLayout *layout = bare(new QHBoxLayout(row));
    m_note = new ParagraphLabel(QString(), {uiFont(9.5), ledger().inkFaint}, 1.4);
    m_clear = new BarButton(QStringLiteral("Clear"));
    m_clear->setObjectName(QStringLiteral("clearButton"));
    connect(m_clear, &BarButton::clicked, this, [this] {
        // Resets the dates along with the flags and the excluded senders, since the whole draft is
        // replaced by a default one.
        m_draft = ExportFilter{};
        push();
    });
    layout->addWidget(m_note, 1);
    layout->addSpacing(8);
    layout->addWidget(m_clear);
    return row;
}

bool &FilterPanel::enabled(Bound bound)
{
    return bound == Bound::from ? m_draft.fromEnabled : m_draft.toEnabled;
}

QDateTime &FilterPanel::date(Bound bound)
{
    return bound == Bound::from ? m_draft.from : m_draft.to;
}

void FilterPanel::pickDate(Bound bound)
{
    // A bound outside the pickable range opens the picker at the nearest end: a day in 2012
    // becomes 1 January 2015. The draft itself keeps its date unless a day is picked.
    const QDate initial = std::clamp(date(bound).date(), firstPickableDay, lastPickableDay);
    const std::optional<QDate> picked =
        m_dialogs.pickDate(dateButton(bound), initial, firstPickableDay, lastPickableDay);
    // Without a picked day the draft stays as it was and no change is emitted.
    if (!picked)
        return;
    // Any time of day the bound held is replaced by the start of the picked day in local time.
    date(bound) = picked->startOfDay();
    push();
}

void FilterPanel::toggleSender(const QString &sender)
{
    // remove() reports whether the name was in the set, so it is inserted only when it was not,
    // and one call flips the sender either way.
    if (!m_draft.excluded.remove(sender))
        m_draft.excluded.insert(sender);
    push();
}

// Callers make this their last step: the panel may be gone when it returns, so no member may be
// touched after it.
void FilterPanel::push()
{
    // The host may close its menu, and with it this panel, in answer.
    const QPointer<FilterPanel> alive(this);
    emit changed(m_draft.copy());
    if (alive)
        refresh();
}

void FilterPanel::refresh()
{
    const LedgerPalette &palette = ledger();
    fillBackground(this, palette.canvas);
    m_senderArea->setFill(palette.canvas);
    for (QLabel *caption : std::as_const(m_captions))
        applyStyle(caption, labelStyle(palette));
    for (const Bound bound : {Bound::from, Bound::to}) {
        toggle(bound)->setTicked(enabled(bound));
        dateButton(bound)->setLabel(Format::dateOnly(date(bound)));
        // A date can be changed only while its bound is on; a bound that is off still shows its
        // date.
        dateButton(bound)->setEnabled(enabled(bound));
    }
    m_all->setEnabled(!m_draft.excluded.isEmpty());
    // The row's text is the key looked up in the excluded set, so it has to stay exactly the
    // sender's name.
    for (CheckRow *row : std::as_const(m_senderRows))
        row->setTicked(!m_draft.excluded.contains(row->text()));
    // One test decides the note's wording, its colour and whether Clear can be pressed, so the
    // three cannot disagree.
    const bool active = m_draft.isActive();
    m_note->setParagraph(noteText(active));
    applyStyle(m_note, {uiFont(9.5), active ? palette.caution : palette.inkFaint});
    m_clear->setEnabled(active);
    // The painted parts read the palette as they paint.
    update();
}

} // namespace korvis::ui
