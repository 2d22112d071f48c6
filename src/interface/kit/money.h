#pragma once

#include <QLabel>

#include "interface/kit/ledger_palette.h"

namespace korvis::ui {

// An amount in tabular figures: positive ink for money in, negative ink for money out.
class Money : public QLabel
{
    Q_OBJECT

public:
    Money(double amount, bool credit, double size, int weight = 600, QWidget *parent = nullptr);

    // Also takes the palette in force.
    void setAmount(double amount, bool credit);

    static QColor color(bool credit, const LedgerPalette &palette);

private:
    double m_size;
    int m_weight;
};

} // namespace korvis::ui
