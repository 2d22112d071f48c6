#include "interface/overview_sidebar.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include "app/app_model.h"
#include "interface/bank_accent.h"
#include "interface/kit/appearance.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/bare_layout.h"
#include "interface/kit/elided_label.h"
#include "interface/kit/format.h"
#include "interface/kit/icons.h"
#include "interface/kit/surface.h"
#include "interface/kit/text_styles.h"
#include "interface/sidebar_row.h"
#include "interface/stamp.h"
#include "interface/window_metrics.h"

namespace korvis::ui {

namespace {

constexpr double markSize = 14;
constexpr int sectionGap = 12;
constexpr int endSpace = 16;
constexpr int totalGap = 8;

// One of the four status counts that both forms show.
struct Bucket
{
    const Lens &lens;
    QString label;
    qsizetype count;
    // None for the all-messages bucket, which has a neutral icon instead of a stamp.
    std::optional<MatchStatus> stamp;
};

std::array<Bucket, 4> buckets(const Stats &stats)
{
    return {{
        {Lens::all(), QStringLiteral("All messages"), stats.total, std::nullopt},
        {Lens::parsed(), QStringLiteral("Parsed"), stats.parsed, MatchStatus::matched},
        {Lens::unmatched(), QStringLiteral("Unmatched"), stats.unmatched, MatchStatus::unmatched},
        {Lens::nonBank(), QStringLiteral("Not a bank"), stats.nonBank, MatchStatus::unknownBank},
    }};
}

// The all-messages glyph, drawn at the pixel density of the screen it is on.
class AllMessagesMark : public QWidget
{
public:
    explicit AllMessagesMark(QColor color)
        : m_color(std::move(color))
    {
        setFixedSize(int(markSize), int(markSize));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0,
                           iconPixmap(Icon::allMessages, m_color, markSize, devicePixelRatioF()));
    }

private:
    QColor m_color;
};

QWidget *bucketMark(const Bucket &bucket, const LedgerPalette &palette)
{
    if (bucket.stamp)
        return new Stamp(*bucket.stamp, markSize);
    return new AllMessagesMark(palette.inkMuted);
}

struct PresentBank
{
    const Bank *bank;
    BankTally tally;
};

// The catalog's banks that have messages, most messages first; equal totals in catalog order.
std::vector<PresentBank> presentBanks(const BankCatalog &catalog, const Stats &stats)
{
    std::vector<PresentBank> present;
    for (const Bank &bank : catalog.banks())
        if (const BankTally *tally = stats.tallyOf(bank.id))
            present.push_back({&bank, *tally});
    std::stable_sort(
        present.begin(), present.end(),
        [](const PresentBank &a, const PresentBank &b) { return a.tally.total > b.tally.total; });
    return present;
}

QLabel *sectionLabel(const QString &title, const LedgerPalette &palette)
{
    QLabel *label = captionLabel(title, palette);
    label->setContentsMargins(12, 12, 12, 4);
    return label;
}

// A sum of money: not a lens, so neither selectable nor tappable. The sum always shows whole;
// where the row is too narrow for both, the label gives way.
QWidget *totalRow(const QString &label, double amount, const QColor &color,
                  const LedgerPalette &palette)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 3, 12, 3);
    layout->setSpacing(0);
    layout->addSpacing(24);
    auto *name = new ElidedLabel(label);
    name->setTextFormat(Qt::PlainText);
    applyStyle(name, {uiFont(12), palette.inkMuted});
    layout->addWidget(name, 1);
    layout->addSpacing(totalGap);
    layout->addWidget(styledLabel(Format::amount(amount), monoStyle(color, 11.5)));
    return row;
}

// The full form's content. The space at its end keeps the last row off the bottom edge once the
// list scrolls; it is no reason to scroll when everything else fits.
class FullBody : public QWidget
{
public:
    explicit FullBody(const QWidget &viewport)
        : m_viewport(viewport)
    {}

    QSize minimumSizeHint() const override
    {
        QSize size = QWidget::minimumSizeHint();
        if (size.height() > m_viewport.height())
            size.rheight() += endSpace;
        return size;
    }

private:
    const QWidget &m_viewport;
};

// A scroll area and its content do not take their parent's palette, so each is given the bar;
// the scroll bar gets the palette's roles in place of the style's light greys.
void colorScrollArea(QScrollArea *scroll, const LedgerPalette &palette)
{
    fillBackground(scroll, palette.bar);
    QScrollBar *bar = scroll->verticalScrollBar();
    QPalette colors = bar->palette();
    colors.setColor(QPalette::Window, palette.bar);
    colors.setColor(QPalette::Base, palette.bar);
    colors.setColor(QPalette::Button, palette.hover);
    colors.setColor(QPalette::Mid, palette.hairline);
    colors.setColor(QPalette::Dark, palette.border);
    colors.setColor(QPalette::Shadow, palette.border);
    bar->setPalette(colors);
}

} // namespace

OverviewSidebar::OverviewSidebar(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_scroll(new QScrollArea(this))
{
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    connect(&model, &AppModel::messagesChanged, this, &OverviewSidebar::rebuild);
    connect(&Appearance::instance(), &Appearance::changed, this, &OverviewSidebar::rebuild);
    rebuild();
}

void OverviewSidebar::setLens(const Lens &lens)
{
    m_lens = lens;
    markSelection();
}

void OverviewSidebar::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    rebuild();
    updateGeometry();
}

QSize OverviewSidebar::sizeHint() const
{
    return {m_compact ? window_metrics::sidebarRailWidth : window_metrics::sidebarWidth,
            QWidget::sizeHint().height()};
}

void OverviewSidebar::rebuild()
{
    const Stats stats = m_model.stats();
    const LedgerPalette &palette = ledger();
    fillBackground(this, palette.bar);
    colorScrollArea(m_scroll, palette);

    const int scrolled = m_scroll->verticalScrollBar()->value();
    m_cells.clear();
    // The old content may be the very row whose tap led here: it goes once the tap is over.
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    QWidget *content = m_compact ? railBody(stats, palette) : fullBody(stats, palette);
    fillBackground(content, palette.bar); // see colorScrollArea
    m_scroll->setWidget(content);
    m_scroll->verticalScrollBar()->setValue(scrolled);
    markSelection();
}

QWidget *OverviewSidebar::fullBody(const Stats &stats, const LedgerPalette &palette)
{
    auto *content = new FullBody(*m_scroll->viewport());
    QVBoxLayout *column = bare(new QVBoxLayout(content));

    column->addWidget(sectionLabel(QStringLiteral("Review"), palette));
    for (const Bucket &bucket : buckets(stats))
        addCell(column, new SidebarRow(bucket.lens, bucketMark(bucket, palette), bucket.label,
                                       Format::count(bucket.count), palette.inkMuted));

    const std::vector<PresentBank> banks = presentBanks(m_model.config().catalog(), stats);
    if (!banks.empty()) {
        column->addSpacing(sectionGap);
        column->addLayout(banksHeading(palette));
        for (const PresentBank &present : banks) {
            auto *bar = new Surface(bankAccent(*present.bank, palette));
            bar->setFixedSize(3, 13);
            const bool allParsed = present.tally.parsed == present.tally.total;
            const QString count =
                allParsed ? Format::count(present.tally.total)
                          : QStringLiteral("%1/%2").arg(Format::count(present.tally.parsed),
                                                        Format::count(present.tally.total));
            addCell(column,
                    new SidebarRow(Lens::bank(present.bank->id), bar, present.bank->shortName,
                                   count, allParsed ? palette.inkMuted : palette.caution));
        }
    }

    if (stats.parsed > 0) {
        column->addSpacing(sectionGap);
        column->addWidget(sectionLabel(QStringLiteral("Totals"), palette));
        column->addWidget(
            totalRow(QStringLiteral("Paid"), stats.debitTotal, palette.negative, palette));
        column->addWidget(
            totalRow(QStringLiteral("Received"), stats.creditTotal, palette.positive, palette));
    }

    // Taken only from room to spare: see FullBody.
    column->addItem(new QSpacerItem(0, endSpace, QSizePolicy::Minimum, QSizePolicy::Preferred));
    column->addStretch();
    return content;
}

// The Banks heading, with the way to the rules that parse the banks' messages at its end: in
// the heading's own height, so the first window's list still fits without scrolling.
QHBoxLayout *OverviewSidebar::banksHeading(const LedgerPalette &palette)
{
    auto *row = bare(new QHBoxLayout);
    row->addWidget(sectionLabel(QStringLiteral("Banks"), palette), 1, Qt::AlignBottom);
    auto *rules =
        new BarButton(QStringLiteral("Rules"),
                      {.tooltip = QStringLiteral(
                           "How every rule did in this load, and the messages none parses")});
    connect(rules, &BarButton::clicked, this, &OverviewSidebar::rulesRequested);
    row->addWidget(rules, 0, Qt::AlignBottom);
    row->addSpacing(8);
    return row;
}

QWidget *OverviewSidebar::railBody(const Stats &stats, const LedgerPalette &palette)
{
    auto *content = new QWidget;
    QVBoxLayout *column = bare(new QVBoxLayout(content));
    column->addSpacing(8);
    for (const Bucket &bucket : buckets(stats))
        addCell(column,
                new RailItem(bucket.lens, bucketMark(bucket, palette), bucket.label, bucket.count));
    column->addStretch();
    return content;
}

void OverviewSidebar::addCell(QVBoxLayout *column, LensCell *cell)
{
    column->addWidget(cell);
    m_cells.append(cell);
    connect(cell, &LensCell::tapped, this, &OverviewSidebar::lensChosen);
}

void OverviewSidebar::markSelection()
{
    for (LensCell *cell : std::as_const(m_cells))
        cell->setSelected(cell->lens() == m_lens);
}

} // namespace korvis::ui
