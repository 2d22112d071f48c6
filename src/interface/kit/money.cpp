#include "interface/kit/money.h"

#include "interface/kit/appearance.h"
#include "interface/kit/format.h"
#include "interface/kit/text_styles.h"

namespace korvis::ui {

Money::Money(double amount, bool credit, double size, int weight, QWidget *parent)
    : QLabel(Format::amount(amount), parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    applyStyle(this, monoStyle(color(credit, ledger()), size, weight));
}

QColor Money::color(bool credit, const LedgerPalette &palette)
{
    return credit ? palette.positive : palette.negative;
}

} // namespace korvis::ui
