/*
 * Writes an amount as text and colours it by the credit flag, not by the number's sign. Each
 * setAmount call sets text and style together; the constructor's own call shows zero in the
 * negative colour.
 */
#include "interface/kit/money.h"

#include "interface/kit/appearance.h"
#include "interface/kit/format.h"
#include "interface/kit/text_styles.h"

namespace korvis::ui {

Money::Money(Options options, QWidget *parent)
    : QLabel(parent)
    , m_options(options)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAmount(0, false);
}

void Money::setAmount(double amount, bool credit)
{
    setText(Format::amount(amount));
    applyStyle(this, monoStyle(color(credit, ledger()), m_options.size, m_options.weight));
}

QColor Money::color(bool credit, const LedgerPalette &palette)
{
    return credit ? palette.positive : palette.negative;
}

} // namespace korvis::ui
