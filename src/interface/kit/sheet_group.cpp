/*
 * Builds a caption over a filled, outlined box and keeps both in the colours of the palette in
 * force. The constructor lays the parts out with no fill colour chosen for the box, and restyle()
 * supplies the colours, once as construction ends and again at each Appearance::changed.
 */
#include "interface/kit/sheet_group.h"

#include <QLabel>
#include <QVBoxLayout>

#include "interface/kit/appearance.h"
#include "interface/kit/surface.h"
#include "interface/kit/text_styles.h"

namespace korvis::ui {

SheetGroup::SheetGroup(const QString &title, const QList<QWidget *> &children, QWidget *parent)
    : QWidget(parent)
    , m_caption(captionLabel(title, ledger()))
    , m_box(new Surface(QColor()))
    , m_column(new QVBoxLayout(m_box))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_caption);

    m_column->setContentsMargins(12, 12, 12, 12);
    m_column->setSpacing(6);
    m_column->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (QWidget *child : children)
        m_column->addWidget(child);
    layout->addWidget(m_box);
    restyle();
    connect(&Appearance::instance(), &Appearance::changed, this, &SheetGroup::restyle);
}

void SheetGroup::setTitle(const QString &title)
{
    // captionLabel() upper-cases the first title itself, but setText() does not, so a later title
    // is upper-cased here.
    m_caption->setText(title.toUpper());
}

void SheetGroup::restyle()
{
    const LedgerPalette &palette = ledger();
    applyStyle(m_caption, labelStyle(palette));
    m_box->setFill(palette.well);
    m_box->setOutline(palette.hairline);
}

} // namespace korvis::ui
