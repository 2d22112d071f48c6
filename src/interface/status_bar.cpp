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

StatusBar::StatusBar(QWidget *parent)
    : QWidget(parent)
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
}

void StatusBar::showState(const AppModel &model, qsizetype ready, qsizetype unmatched)
{
    const LedgerPalette &palette = ledger();
    fillBackground(this, palette.bar);
    const Activity &activity = model.activity();
    m_activity->setActivity(activity);

    const auto *exporting = std::get_if<ExportingActivity>(&activity);
    m_progress->setVisible(exporting && exporting->total > 0);
    if (exporting && exporting->total > 0)
        m_progress->setFraction(double(exporting->done) / double(exporting->total));

    const bool loaded = !model.messages().isEmpty();
    m_ready->setVisible(loaded);
    m_ready->setText(QStringLiteral("%1 ready").arg(ready));
    applyStyle(m_ready, monoStyle(palette.inkMuted, 10.5));
    m_unmatched->setVisible(loaded && unmatched > 0);
    m_unmatched->setText(separator + QStringLiteral("%1 unmatched").arg(unmatched));
    applyStyle(m_unmatched, monoStyle(palette.caution, 10.5));
    const std::optional<QDateTime> &lastExport = model.lastExportDate();
    m_lastExport->setVisible(lastExport.has_value());
    if (lastExport)
        m_lastExport->setText(separator + QStringLiteral("last export ") +
                              Format::timeOnly(*lastExport));
    applyStyle(m_lastExport, monoStyle(palette.inkFaint, 10.5));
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
