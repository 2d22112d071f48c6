#include "interface/field_cell.h"

#include <QBoxLayout>
#include <QLabel>

#include "interface/kit/appearance.h"
#include "interface/kit/surface.h"
#include "interface/kit/text_styles.h"
#include "interface/message_text_view.h"

namespace korvis::ui {

namespace {

constexpr int dotSize = 6;
constexpr int dotGap = 5;
constexpr int captionGap = 3;
constexpr double valueSize = 12;

} // namespace

FieldCell::FieldCell(const QString &label, const std::optional<QString> &value, bool mono,
                     std::optional<QColor> dotColor, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_mono(mono)
    , m_dot(new Surface(QColor()))
    , m_caption(styledLabel(label.toUpper(), {}))
    , m_value(new SelectableText({}))
{
    m_value->setObjectName(QStringLiteral("value"));
    auto *caption = new QHBoxLayout;
    caption->setContentsMargins(0, 0, 0, 0);
    caption->setSpacing(dotGap);
    m_dot->setFixedSize(dotSize, dotSize);
    caption->addWidget(m_dot, 0, Qt::AlignVCenter);
    caption->addWidget(m_caption);
    caption->addStretch();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(captionGap);
    column->addLayout(caption);
    column->addWidget(m_value);
    // Cells of a row share its width equally, whatever their texts.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setValue(value, std::move(dotColor));
}

void FieldCell::setValue(const std::optional<QString> &value, std::optional<QColor> dotColor)
{
    const LedgerPalette &palette = ledger();
    m_dotColor = std::move(dotColor);
    // A hidden dot takes no room in the layout, so the caption then starts at the left edge.
    m_dot->setVisible(m_dotColor.has_value());
    if (m_dotColor)
        m_dot->setFill(*m_dotColor);
    applyStyle(m_caption, labelStyle(palette));
    const bool present = value && !value->isEmpty();
    const TextStyle style = !present ? TextStyle{uiFont(valueSize), palette.inkFaint}
                            : m_mono ? monoStyle(palette.ink, valueSize)
                                     : TextStyle{uiFont(valueSize), palette.ink};
    m_value->setStyledText(style, present ? *value : QStringLiteral("—"));
}

QString FieldCell::shownValue() const
{
    return m_value->text();
}

void FieldCell::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    emit hoverChanged(true);
}

void FieldCell::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    emit hoverChanged(false);
}

} // namespace korvis::ui
