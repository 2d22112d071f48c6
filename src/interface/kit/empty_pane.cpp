#include "interface/kit/empty_pane.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "interface/kit/appearance.h"
#include "interface/kit/bare_layout.h"
#include "interface/kit/text_styles.h"
#include "interface/kit/wrapping_label.h"

namespace korvis::ui {

EmptyPane::EmptyPane(const QString &title, const QString &body, const QList<QWidget *> &actions,
                     QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QWidget;
    column->setMaximumWidth(300);
    auto *content = bare(new QVBoxLayout(column));
    m_title = new WrappingLabel(title);
    m_title->setContentsMargins(0, 0, 0, 0);
    m_title->setTextFormat(Qt::PlainText);
    content->addWidget(m_title);
    content->addSpacing(4);
    // Line height 1.45 through the rich-text engine, which is the one QLabel offers for it.
    m_body = new WrappingLabel;
    m_body->setTextFormat(Qt::RichText);
    setBody(body);
    restyle();
    connect(&Appearance::instance(), &Appearance::changed, this, &EmptyPane::restyle);
    content->addWidget(m_body);
    if (!actions.isEmpty())
        content->addSpacing(16);
    // Two buttons to a row: three of them would not fit the column's width.
    constexpr int buttonsPerRow = 2;
    for (qsizetype first = 0; first < actions.size(); first += buttonsPerRow) {
        if (first > 0)
            content->addSpacing(8);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        for (QWidget *action : actions.mid(first, buttonsPerRow))
            row->addWidget(action);
        row->addStretch();
        content->addLayout(row);
    }

    // Centred by stretches rather than by alignment: an aligned widget is given its size hint
    // as width, narrower than the 300 it may take, while its wrapped height is worked out for
    // the width of the whole pane, which cuts the text short. The column's large stretch fills
    // it up to its maximum; the two sides share what remains.
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(column, 100);
    centred->addStretch(1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch();
    outer->addLayout(centred);
    outer->addStretch();
}

QString EmptyPane::title() const
{
    return m_title->text();
}

QString EmptyPane::body() const
{
    return m_body->property("plainText").toString();
}

void EmptyPane::setBody(const QString &body)
{
    m_body->setText(
        QStringLiteral("<div style=\"line-height:145%\">%1</div>").arg(body.toHtmlEscaped()));
    m_body->setProperty("plainText", body);
}

void EmptyPane::restyle()
{
    const LedgerPalette &palette = ledger();
    applyStyle(m_title, {uiFont(14, 600), palette.ink});
    applyStyle(m_body, {uiFont(12), palette.inkMuted});
}

} // namespace korvis::ui
