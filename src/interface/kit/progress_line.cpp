/*
 * Paints a rounded track and over it either the known share or a short stretch moved along by a
 * timer. Setting the share and showing or hiding the widget decide whether the timer runs; its
 * ticks advance a phase and request a repaint, and painting turns the share or the phase into the
 * filled part.
 */
#include "interface/kit/progress_line.h"

#include <algorithm>

#include <QPainter>

#include "interface/kit/appearance.h"

namespace korvis::ui {

namespace {

constexpr int lineHeight = 4;
constexpr int phases = 60;      // steps of the unknown-share stretch over one pass
constexpr double stretch = 0.3; // its length, as a share of the track

} // namespace

ProgressLine::ProgressLine(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(lineHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_tick.setInterval(25);
    // Sixty phases of 25 ms make one pass last about 1.5 seconds.
    connect(&m_tick, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % phases;
        update();
    });
}

void ProgressLine::setShare(std::optional<double> share)
{
    if (share)
        share = std::clamp(*share, 0.0, 1.0);
    // Compared after clamping, so 1.2 following 1.0 changes nothing.
    if (share == m_share)
        return;
    m_share = share;
    followShare();
    update();
}

QSize ProgressLine::sizeHint() const
{
    return {200, lineHeight};
}

void ProgressLine::followShare()
{
    if (!m_share && isVisible())
        m_tick.start();
    else
        m_tick.stop();
}

void ProgressLine::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followShare();
}

void ProgressLine::hideEvent(QHideEvent *event)
{
    // Qt still counts a minimised window as visible, so the timer is stopped directly instead of
    // through followShare().
    QWidget::hideEvent(event);
    m_tick.stop();
}

void ProgressLine::paintEvent(QPaintEvent *)
{
    const LedgerPalette &palette = ledger();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track = rect();
    const double radius = track.height() / 2;
    painter.setBrush(palette.hairline);
    painter.drawRoundedRect(track, radius, radius);

    QRectF filled = track;
    if (m_share) {
        filled.setWidth(track.width() * *m_share);
    } else {
        // The stretch enters at the left edge and leaves at the right one.
        const double travel = track.width() * (1 + stretch);
        // On a 200-pixel track the travel is 260: phase 0 puts the stretch at -60, fully outside,
        // phase 30 at 70, and phase 59 near 196, where the track's end crops it.
        const double left = travel * m_phase / phases - track.width() * stretch;
        filled = QRectF(left, 0, track.width() * stretch, track.height()).intersected(track);
    }
    if (filled.width() <= 0)
        return;
    painter.setBrush(palette.ink);
    painter.drawRoundedRect(filled, radius, radius);
}

} // namespace korvis::ui
