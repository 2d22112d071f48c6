#include "interface/status_bar.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>

#include "interface/activity_label.h"
#include "interface/kit/appearance.h"
#include "interface/kit/format.h"
#include "interface/kit/progress_line.h"
#include "interface/kit/surface.h"
#include "interface/kit/text_styles.h"
#include "interface/status_notice.h"

namespace korvis::ui {

namespace {

const QString separator = QStringLiteral("  ·  ");
constexpr int progressGap = 8;
constexpr int noticeGap = 16;

} // namespace

StatusBar::StatusBar(const AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_activity(new ActivityLabel)
    , m_progressSlot(new QWidget)
    , m_progress(new ProgressLine)
    , m_notice(new StatusNotice)
    , m_ready(new QLabel)
    , m_unmatched(new QLabel)
    , m_lastExport(new QLabel)
{
    setFixedHeight(26);
    m_progress->setFixedSize(80, 2);
    // The gap before the bar comes and goes with it.
    auto *progressRow = new QHBoxLayout(m_progressSlot);
    progressRow->setContentsMargins(progressGap, 0, 0, 0);
    progressRow->addWidget(m_progress);
    m_notice->setContentsMargins(noticeGap, 0, 0, 0);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(0);
    // The activity and its bar keep to the left, the counts to the right; the notice is all the
    // room between them.
    row->addWidget(m_activity);
    row->addWidget(m_progressSlot);
    row->addWidget(m_notice, 1);
    for (QLabel *label : {m_ready, m_unmatched, m_lastExport}) {
        label->setTextFormat(Qt::PlainText);
        row->addWidget(label);
    }
    connect(&model, &AppModel::activityChanged, this, &StatusBar::showActivity);
    connect(&model, &AppModel::messagesChanged, this, &StatusBar::showCounts);
    connect(&model, &AppModel::preferencesChanged, this, &StatusBar::showCounts);
    connect(&model, &AppModel::exportFinished, this, &StatusBar::confirmExport);
    connect(&Appearance::instance(), &Appearance::changed, this, &StatusBar::restyle);
    restyle();
    showActivity();
    showCounts();
}

void StatusBar::setCounts(qsizetype ready, qsizetype unmatched)
{
    m_readyCount = ready;
    m_unmatchedCount = unmatched;
    showCounts();
}

void StatusBar::confirm(const QString &text)
{
    m_notice->announce(text);
}

void StatusBar::showActivity()
{
    const Activity &activity = m_model.activity();
    m_activity->setActivity(activity);
    // Work under way makes what was confirmed before old news.
    if (isBusy(activity))
        m_notice->dismiss();
    const auto *exporting = std::get_if<ExportingActivity>(&activity);
    if (exporting)
        m_exportTotal = exporting->total;
    const bool writing = exporting && exporting->total > 0;
    m_progressSlot->setVisible(writing);
    if (!writing)
        return;
    // Until the writer tells how far it got, the bar only shows that it works.
    m_progress->setShare(exporting->done > 0
                             ? std::optional(double(exporting->done) / double(exporting->total))
                             : std::nullopt);
}

void StatusBar::showCounts()
{
    const bool loaded = !m_model.messages().isEmpty();
    m_ready->setVisible(loaded);
    m_ready->setText(QStringLiteral("%1 ready").arg(Format::count(m_readyCount)));
    m_unmatched->setVisible(loaded && m_unmatchedCount > 0);
    m_unmatched->setText(separator
                         + QStringLiteral("%1 unmatched").arg(Format::count(m_unmatchedCount)));
    const std::optional<QDateTime> &lastExport = m_model.lastExportDate();
    m_lastExport->setVisible(lastExport.has_value());
    if (lastExport)
        // A separator only parts it from counts before it.
        m_lastExport->setText((loaded ? separator : QString()) + QStringLiteral("last export ")
                              + Format::timeOnly(*lastExport));
}

void StatusBar::confirmExport(const OperationSummary &summary)
{
    // A failed export, or one with nothing to write, ends on an error or a warning instead.
    const bool written = !summary.lines.isEmpty() && summary.lines.last().level == LogLevel::info;
    if (!written || !m_model.exportFolder())
        return;
    confirm(
        QStringLiteral("Exported %1 transaction(s) to %2")
            .arg(Format::count(m_exportTotal), QDir::toNativeSeparators(*m_model.exportFolder())));
}

void StatusBar::restyle()
{
    const LedgerPalette &palette = ledger();
    fillBackground(this, palette.bar);
    applyStyle(m_ready, monoStyle(palette.inkMuted, 10.5));
    applyStyle(m_unmatched, monoStyle(palette.caution, 10.5));
    applyStyle(m_lastExport, monoStyle(palette.inkFaint, 10.5));
    // The activity's dot and text take their colour from the palette in force.
    m_activity->setActivity(m_model.activity());
}

QString StatusBar::countsText() const
{
    QString text;
    for (const QLabel *label : {m_ready, m_unmatched, m_lastExport})
        if (!label->isHidden())
            text += label->text();
    return text;
}

} // namespace korvis::ui
