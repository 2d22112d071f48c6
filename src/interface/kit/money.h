#pragma once

#include <QLabel>

#include "interface/kit/ledger_palette.h"

namespace korvis::ui {

struct MoneyOptions
{
    double size; // the figures' pixel size, which every amount gives
    int weight = 600;
};

// An amount in tabular figures: positive ink for money in, negative ink for money out.
class Money : public QLabel
{
    Q_OBJECT

public:
    using Options = MoneyOptions;

    // Shows nothing paid until setAmount says what.
    explicit Money(Options options, QWidget *parent = nullptr);

    // Also takes the palette in force.
    void setAmount(double amount, bool credit);

    static QColor color(bool credit, const LedgerPalette &palette);

private:
    Options m_options;
};

} // namespace korvis::ui
