#include "interface/activity_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

#include "interface/kit/appearance.h"
#include "interface/kit/format.h"
#include "interface/kit/text_styles.h"

namespace korvis::ui {

namespace {

constexpr int markerSize = 7;
constexpr int gap = 8;

// Joins several lambdas into one visitor. std::visit needs a handler for every alternative, so an
// activity type added without one fails to compile.
template<class... Handlers> struct Overloaded : Handlers...
{
    using Handlers::operator()...;
};
// Spelled out for compilers without class template argument deduction for aggregates (clang 14).
template<class... Handlers> Overloaded(Handlers...) -> Overloaded<Handlers...>;

} // namespace

ActivityLabel::ActivityLabel(QWidget *parent)
    : QWidget(parent)
    , m_spin(new QTimer(this))
{
    // A step of 30 degrees every 40 ms makes a full turn in 12 steps, or about half a second.
    m_spin->setInterval(40);
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setActivity(IdleActivity{});
}

QString ActivityLabel::textOf(const Activity &activity)
{
    return std::visit(
        Overloaded{
            [](const FailedActivity &failed) { return failed.message; },
            [](const NeedsAccessActivity &) { return QStringLiteral("Full Disk Access needed"); },
            [](const ReadyActivity &) { return QStringLiteral("Ready"); },
            [](const ExportingActivity &exporting) {
                return exporting.total < 1 ? QStringLiteral("Writing")
                                           : QStringLiteral("Writing %1 of %2")
                                                 .arg(Format::count(exporting.done),
                                                      Format::count(exporting.total));
            },
            [](const ParsingActivity &parsing) {
                return QStringLiteral("Parsing %1").arg(Format::count(parsing.count));
            },
            [](const ScanningActivity &scanning) {
                return QStringLiteral("Reading ") + scanning.source;
            },
            [](const IdleActivity &) { return QStringLiteral("Idle"); },
        },
        activity);
}

QColor ActivityLabel::colorOf(const Activity &activity, const LedgerPalette &palette)
{
    if (std::holds_alternative<FailedActivity>(activity))
        return palette.negative;
    if (std::holds_alternative<NeedsAccessActivity>(activity))
        return palette.caution;
    if (std::holds_alternative<ReadyActivity>(activity))
        return palette.positive;
    if (std::holds_alternative<IdleActivity>(activity))
        return palette.inkFaint;
    // What is left is the work in progress: scanning, parsing and exporting share the muted ink.
    return palette.inkMuted;
}

void ActivityLabel::setActivity(const Activity &activity)
{
    m_text = textOf(activity);
    m_color = colorOf(activity, ledger());
    m_spinning = isBusy(activity);
    // Starting an active timer would begin its interval anew, so progress reports closer together
    // than 40 ms would keep the spinner from turning.
    if (m_spinning && !m_spin->isActive())
        m_spin->start();
    else if (!m_spinning)
        m_spin->stop();
    setToolTip(m_text);
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

QSize ActivityLabel::sizeHint() const
{
    const double textWidth = QFontMetricsF(uiFont(11)).horizontalAdvance(m_text);
    // Rounded up with a pixel to spare, so the text isn't elided at its own hint: 50.2 wide gives
    // 7 + 8 + 51 + 1 = 67.
    return QSize(markerSize + gap + int(std::ceil(textWidth)) + 1, 16);
}

QSize ActivityLabel::minimumSizeHint() const
{
    // Leaves the text out, so a narrow window can squeeze the label down to its marker.
    return QSize(markerSize + gap, 16);
}

void ActivityLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF marker(0.5, (height() - markerSize) / 2.0, markerSize, markerSize);
    if (m_spinning) {
        painter.setPen(QPen(m_color, 1.4, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counterclockwise, so the minus sign
        // turns the spinner clockwise. The inset is half the pen's width and keeps the stroke
        // inside the marker.
        painter.drawArc(marker.adjusted(0.7, 0.7, -0.7, -0.7), -m_angle * 16, 270 * 16);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(marker);
    }
    painter.setFont(uiFont(11));
    painter.setPen(m_color);
    const QRectF textArea(markerSize + gap, 0, width() - markerSize - gap, height());
    painter.drawText(
        textArea, Qt::AlignLeft | Qt::AlignVCenter,
        painter.fontMetrics().elidedText(m_text, Qt::ElideRight, int(textArea.width())));
}

} // namespace korvis::ui
