#pragma once

#include <QWidget>

#include "interface/kit/icons.h"
#include "interface/kit/ledger_palette.h"
#include "parsing/transaction.h"

class QPainter;

namespace korvis::ui {

// The filled status glyph of a message: matched, unmatched or not a bank.
class Stamp : public QWidget
{
    Q_OBJECT

public:
    Stamp(MatchStatus status, double size, QWidget *parent = nullptr);

    static Icon icon(MatchStatus status);
    static QColor color(MatchStatus status, const LedgerPalette &palette);
    // For views that paint their rows themselves.
    static void paint(QPainter &painter, const QPointF &topLeft, MatchStatus status, double size,
                      const LedgerPalette &palette, double devicePixelRatio);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MatchStatus m_status;
    double m_size;
};

} // namespace korvis::ui
