#include "interface/logs_dialog.h"

#include <algorithm>

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>

#include "app/app_model.h"
#include "interface/kit/appearance.h"
#include "interface/kit/empty_pane.h"
#include "interface/kit/format.h"
#include "interface/kit/paragraph_label.h"
#include "interface/kit/surface.h"
#include "interface/kit/text_styles.h"

namespace korvis::ui {

namespace {

constexpr int sheetWidth = 620;
constexpr int sheetHeight = 460;

QColor levelColor(LogLevel level, const LedgerPalette &palette)
{
    switch (level) {
    case LogLevel::error:
        return palette.negative;
    case LogLevel::warn:
        return palette.caution;
    case LogLevel::info:
        break;
    }
    return palette.inkMuted;
}

} // namespace

LogRow::LogRow(const LogEntry &entry, QWidget *parent)
    : QWidget(parent)
{
    const LedgerPalette &palette = ledger();
    m_time = styledLabel(Format::clockTime(entry.time), monoStyle(palette.inkFaint, 10.5));
    m_markColor = levelColor(entry.level, palette);
    auto *mark = new Surface(m_markColor);
    mark->setFixedSize(2, 13);
    m_message = new ParagraphLabel(entry.message, {uiFont(12), palette.ink}, 1.4);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Its height follows from the width it is given: a policy set here must keep that link, or
    // the row is measured at the width the label would pick for itself.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    m_message->setSizePolicy(policy);

    auto *markColumn = new QVBoxLayout;
    markColumn->setContentsMargins(0, 2, 0, 0);
    markColumn->addWidget(mark);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 3, 16, 3);
    layout->setSpacing(0);
    layout->addWidget(m_time, 0, Qt::AlignTop);
    layout->addSpacing(12);
    layout->addLayout(markColumn);
    layout->setAlignment(markColumn, Qt::AlignTop);
    layout->addSpacing(8);
    layout->addWidget(m_message, 1);
}

QString LogRow::time() const
{
    return m_time->text();
}

QString LogRow::message() const
{
    return m_message->paragraph();
}

LogsDialog::LogsDialog(AppModel &model, QWidget *parent)
    : LogsDialog(model, new QWidget, parent)
{}

LogsDialog::LogsDialog(AppModel &model, QWidget *content, QWidget *parent)
    : SheetDialog(QStringLiteral("Activity"), content, sheetWidth, sheetHeight, parent)
    , m_model(model)
    , m_content(content)
    , m_pages(new QStackedLayout(content))
    , m_list(new QScrollArea)
{
    // Painted by itself: the style sheet style resets the palette of a scroll area's content.
    m_rowArea = new Surface(ledger().canvas);
    m_column = new QVBoxLayout(m_rowArea);
    m_column->setContentsMargins(0, 8, 0, 8);
    m_column->setSpacing(0);
    m_column->addStretch();
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setWidget(m_rowArea);
    m_pages->addWidget(m_list);

    const QScrollBar *bar = m_list->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &LogsDialog::buildMoreNearTheEnd);
    connect(bar, &QScrollBar::rangeChanged, this, &LogsDialog::buildMoreNearTheEnd);
    connect(&model, &AppModel::logged, this, &LogsDialog::add);
    connect(&Appearance::instance(), &Appearance::changed, this, &LogsDialog::rebuild);
    rebuild();
}

void LogsDialog::rebuild()
{
    // Rows as deep as the reader had scrolled stay made, so the list keeps its place.
    const qsizetype depth = std::max(m_rows.size(), rowBatch);
    clear();
    fillBackground(m_content, ledger().canvas);
    m_rowArea->setFill(ledger().canvas);
    m_entries = m_model.logs();
    if (m_entries.isEmpty()) {
        m_empty = new EmptyPane(QStringLiteral("Nothing logged yet"),
                                QStringLiteral("Reads, parses, and exports show up here as they "
                                               "happen."));
        m_empty->setObjectName(QStringLiteral("nothingLogged"));
        m_pages->addWidget(m_empty);
        m_pages->setCurrentWidget(m_empty);
        return;
    }
    m_pages->setCurrentWidget(m_list);
    buildRows(depth);
}

void LogsDialog::add(const LogEntry &entry)
{
    if (m_entries.isEmpty()) {
        rebuild();
        return;
    }
    m_entries.prepend(entry);
    if (m_entries.size() > AppModel::maximumLogEntries)
        m_entries.removeLast();
    if (m_rows.size() > m_entries.size() - 1)
        discard(m_rows.takeLast());
    insertRow(0, entry);
}

void LogsDialog::clear()
{
    for (LogRow *row : std::as_const(m_rows))
        discard(row);
    m_rows.clear();
    if (m_empty) {
        m_pages->removeWidget(m_empty);
        m_empty->hide();
        m_empty->deleteLater();
        m_empty = nullptr;
    }
}

void LogsDialog::discard(LogRow *row)
{
    // Deleted once control is back in the event loop, since the row may be handling an event.
    m_column->removeWidget(row);
    row->hide();
    row->deleteLater();
}

void LogsDialog::insertRow(qsizetype index, const LogEntry &entry)
{
    auto *row = new LogRow(entry);
    m_column->insertWidget(int(index), row);
    // Shown now rather than on the layout's later call: the list measures its rows for the
    // scroll area before that call, which would leave the new rows out and squeeze them into
    // the height of the old ones.
    row->show();
    m_rows.insert(index, row);
}

void LogsDialog::buildRows(qsizetype count)
{
    const qsizetype end = std::min(count, m_entries.size());
    for (qsizetype index = m_rows.size(); index < end; ++index)
        insertRow(index, m_entries[index]);
}

void LogsDialog::buildMoreNearTheEnd()
{
    const QScrollBar *bar = m_list->verticalScrollBar();
    if (m_rows.size() < m_entries.size() && bar->value() >= bar->maximum() - bar->pageStep())
        buildRows(m_rows.size() + rowBatch);
}

} // namespace korvis::ui
