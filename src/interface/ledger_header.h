#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "interface/ledger_columns.h"

namespace korvis::ui {

// The ledger's column titles, in capitals, each above its column and aligned as it is.
class LedgerHeader : public QWidget
{
    Q_OBJECT

public:
    struct Title
    {
        QString text;
        CellSpan cell;
        Qt::Alignment alignment;
    };

    explicit LedgerHeader(QWidget *parent = nullptr);

    // `rowWidth` is the rows' width, which the list's scroll bar may make narrower than this.
    void setColumns(LedgerColumns columns, int rowWidth);
    static QList<Title> titles(const LedgerColumns &columns, double rowWidth);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LedgerColumns m_columns;
    int m_rowWidth = 0;
};

} // namespace korvis::ui
