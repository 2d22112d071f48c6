/*
 * Shows a line of text whole for a while, then lets it fade out. announce() starts the single-shot
 * m_hold; its timeout starts m_fade, whose values become the painted opacity and whose end calls
 * dismiss() to empty the text. Either call may come at any stage, so both halt a running fade
 * before they set the text.
 */
#include "interface/status_notice.h"

#include <QPainter>

#include "interface/kit/appearance.h"
#include "interface/kit/text_styles.h"

namespace korvis::ui {

namespace {

constexpr double textSize = 11;

} // namespace

StatusNotice::StatusNotice(QWidget *parent)
    : QWidget(parent)
{
    // No width of its own: it is the room left between the activity and the counts.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_hold.setSingleShot(true);
    connect(&m_hold, &QTimer::timeout, &m_fade, [this] { m_fade.start(); });
    m_fade.setStartValue(1.0);
    m_fade.setEndValue(0.0);
    setTiming({});
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toDouble();
        update();
    });
    connect(&m_fade, &QVariantAnimation::finished, this, &StatusNotice::dismiss);
}

void StatusNotice::setTiming(Timing timing)
{
    m_hold.setInterval(timing.holdMs);
    m_fade.setDuration(timing.fadeMs);
}

void StatusNotice::announce(const QString &text)
{
    // A fade stopped before its end emits no finished(), so dismiss() does not run and clear the
    // new text.
    m_fade.stop();
    m_opacity = 1;
    setText(text);
    // Starting a timer that already runs begins its interval anew.
    m_hold.start();
}

void StatusNotice::dismiss()
{
    m_hold.stop();
    m_fade.stop();
    setText(QString());
}

void StatusNotice::setText(const QString &text)
{
    m_text = text;
    setAccessibleName(text);
    setToolTip(text);
    update();
}

void StatusNotice::paintEvent(QPaintEvent *)
{
    if (m_text.isEmpty())
        return;
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.setFont(uiFont(textSize));
    painter.setPen(ledger().inkMuted);
    const QRect area = contentsRect();
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(m_text, Qt::ElideMiddle, area.width()));
}

} // namespace korvis::ui
