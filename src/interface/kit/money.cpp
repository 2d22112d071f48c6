/*
 * Shows an amount with two decimals, coloured by the credit flag and not by the sign of the
 * number. The constructor stores size and weight before it calls setAmount, which needs both for
 * the style.
 */
#include "interface/kit/money.h"

#include "interface/kit/appearance.h"
#include "interface/kit/format.h"
#include "interface/kit/text_styles.h"

namespace korvis::ui {

Money::Money(double amount, bool credit, double size, int weight, QWidget *parent)
    : QLabel(parent)
    , m_size(size)
    , m_weight(weight)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAmount(amount, credit);
}

void Money::setAmount(double amount, bool credit)
{
    setText(Format::amount(amount));
    applyStyle(this, monoStyle(color(credit, ledger()), m_size, m_weight));
}

QColor Money::color(bool credit, const LedgerPalette &palette)
{
    return credit ? palette.positive : palette.negative;
}

} // namespace korvis::ui
