#include "interface/rule_removal_bar.h"

#include <QBoxLayout>
#include <QLabel>

#include "interface/kit/appearance.h"
#include "interface/kit/bar_button.h"
#include "interface/kit/text_styles.h"

namespace korvis::ui {

RuleRemovalBar::RuleRemovalBar(QWidget *parent)
    : Surface(QColor(), parent)
    , m_text(styledLabel(QString(), {}))
    , m_cancel(new BarButton(QStringLiteral("Cancel")))
    , m_remove(new BarButton(QStringLiteral("Remove"), {.primary = true}))
    , m_undo(new BarButton(QStringLiteral("Undo"), {.primary = true}))
    , m_dismiss(new BarButton(QStringLiteral("Dismiss")))
{
    setObjectName(QStringLiteral("removalBar"));
    m_text->setObjectName(QStringLiteral("removalText"));
    m_text->setWordWrap(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(8);
    row->addWidget(m_text, 1);
    for (BarButton *button : {m_cancel, m_remove, m_undo, m_dismiss})
        row->addWidget(button, 0, Qt::AlignVCenter);

    connect(m_cancel, &BarButton::clicked, this, &RuleRemovalBar::dismiss);
    connect(m_dismiss, &BarButton::clicked, this, &RuleRemovalBar::dismiss);
    connect(m_remove, &BarButton::clicked, this, &RuleRemovalBar::removeConfirmed);
    connect(m_undo, &BarButton::clicked, this, &RuleRemovalBar::undoRequested);
    m_offer.setSingleShot(true);
    m_offer.setInterval(defaultOfferTime);
    connect(&m_offer, &QTimer::timeout, this, &RuleRemovalBar::dismiss);
    connect(&Appearance::instance(), &Appearance::changed, this, &RuleRemovalBar::restyle);
    restyle();
    enter(State::hidden, QString());
}

void RuleRemovalBar::setOfferTime(std::chrono::milliseconds time)
{
    m_offer.setInterval(time);
}

void RuleRemovalBar::ask(const QString &title)
{
    enter(State::asking, QStringLiteral("Remove “%1” from your rules?").arg(title));
}

void RuleRemovalBar::showRemoved(const QString &title)
{
    enter(State::removed, QStringLiteral("Removed “%1” from your rules.").arg(title), true);
}

void RuleRemovalBar::showFailure(const QString &message, bool undoable)
{
    enter(State::failed, message, undoable);
}

void RuleRemovalBar::dismiss()
{
    enter(State::hidden, QString());
}

void RuleRemovalBar::setActionsEnabled(bool enabled)
{
    m_remove->setEnabled(enabled);
    m_undo->setEnabled(enabled);
}

void RuleRemovalBar::enter(State state, const QString &text, bool undoable)
{
    m_state = state;
    m_text->setText(text);
    m_cancel->setVisible(state == State::asking);
    m_remove->setVisible(state == State::asking);
    m_undo->setVisible(undoable);
    m_dismiss->setVisible(state == State::failed);
    if (state == State::removed || state == State::failed)
        m_offer.start();
    else
        m_offer.stop();
    restyle();
    setVisible(state != State::hidden);
}

void RuleRemovalBar::restyle()
{
    const LedgerPalette &palette = ledger();
    setFill(palette.well);
    setOutline(palette.hairline);
    applyStyle(m_text, {uiFont(12.5), m_state == State::failed ? palette.negative : palette.ink});
}

} // namespace korvis::ui
