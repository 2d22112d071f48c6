#include "interface/status_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "interface/activity_label.h"
#include "interface/kit/appearance.h"
#include "interface/kit/format.h"
#include "interface/kit/surface.h"
#include "interface/kit/text_styles.h"

namespace korvis::ui {

namespace {

const QString separator = QStringLiteral("  ·  ");

} // namespace

StatusBar::StatusBar(const AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_activity(new ActivityLabel)
    , m_progress(new ThinProgressBar)
    , m_ready(new QLabel)
    , m_unmatched(new QLabel)
    , m_lastExport(new QLabel)
{
    setFixedHeight(26);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(0);
    row->addWidget(m_activity, 1);
    row->addSpacing(8);
    row->addWidget(m_progress);
    row->addStretch(0);
    for (QLabel *label : {m_ready, m_unmatched, m_lastExport}) {
        label->setTextFormat(Qt::PlainText);
        row->addWidget(label);
    }
    connect(&model, &AppModel::activityChanged, this, &StatusBar::showActivity);
    connect(&model, &AppModel::messagesChanged, this, &StatusBar::showCounts);
    connect(&model, &AppModel::preferencesChanged, this, &StatusBar::showLastExport);
    connect(&Appearance::instance(), &Appearance::changed, this, &StatusBar::restyle);
    restyle();
    showActivity();
    showCounts();
    showLastExport();
}

void StatusBar::setCounts(qsizetype ready, qsizetype unmatched)
{
    m_readyCount = ready;
    m_unmatchedCount = unmatched;
    showCounts();
}

void StatusBar::showActivity()
{
    const Activity &activity = m_model.activity();
    m_activity->setActivity(activity);
    const auto *exporting = std::get_if<ExportingActivity>(&activity);
    m_progress->setVisible(exporting && exporting->total > 0);
    if (exporting && exporting->total > 0)
        m_progress->setFraction(double(exporting->done) / double(exporting->total));
}

void StatusBar::showCounts()
{
    const bool loaded = !m_model.messages().isEmpty();
    m_ready->setVisible(loaded);
    m_ready->setText(QStringLiteral("%1 ready").arg(m_readyCount));
    m_unmatched->setVisible(loaded && m_unmatchedCount > 0);
    m_unmatched->setText(separator + QStringLiteral("%1 unmatched").arg(m_unmatchedCount));
}

void StatusBar::showLastExport()
{
    const std::optional<QDateTime> &lastExport = m_model.lastExportDate();
    m_lastExport->setVisible(lastExport.has_value());
    if (lastExport)
        m_lastExport->setText(separator + QStringLiteral("last export ")
                              + Format::timeOnly(*lastExport));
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

ThinProgressBar::ThinProgressBar(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(80, 2);
}

void ThinProgressBar::setFraction(double fraction)
{
    m_fraction = std::clamp(fraction, 0.0, 1.0);
    update();
}

void ThinProgressBar::paintEvent(QPaintEvent *)
{
    const LedgerPalette &palette = ledger();
    QPainter painter(this);
    painter.fillRect(rect(), palette.hairline);
    painter.fillRect(QRectF(0, 0, width() * m_fraction, height()), palette.ink);
}

} // namespace korvis::ui
