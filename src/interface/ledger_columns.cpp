#include "interface/ledger_columns.h"

#include <algorithm>

namespace korvis::ui {

namespace {

constexpr double markerWidth = 2;
constexpr double gapAfterMarker = 8;
constexpr double gapAfterStamp = 12;
constexpr double bankWidth = 62;
constexpr double accountWidth = 104;
constexpr double receivedWidth = 112;
constexpr double amountWidth = 96;
constexpr double rightInset = 12;
// Between neighbouring columns, the main text's included: a tag or an account that fills its
// column still stands apart from the next one.
constexpr double columnGap = 8;

constexpr int accountFromWidth = 520;
constexpr int receivedFromWidth = 360;

} // namespace

LedgerColumns LedgerColumns::of(bool showBank, int listWidth)
{
    return {listWidth >= accountFromWidth, listWidth >= receivedFromWidth, showBank};
}

LedgerCells LedgerColumns::cells(double rowWidth) const
{
    LedgerCells cells;
    cells.marker = {0, markerWidth};
    cells.stamp = {cells.marker.right() + gapAfterMarker, ledgerStampSize};

    // The fixed cells are laid from the right end inwards.
    double right = rowWidth - rightInset;
    const auto takeFromRight = [&right](double width) {
        const CellSpan cell{right - width, width};
        right = cell.left - columnGap;
        return cell;
    };
    cells.amount = takeFromRight(amountWidth);
    if (showReceived)
        cells.received = takeFromRight(receivedWidth);
    if (showAccount)
        cells.account = takeFromRight(accountWidth);
    if (showBank)
        cells.bank = takeFromRight(bankWidth);

    const double primaryLeft = cells.stamp.right() + gapAfterStamp;
    cells.primary = {primaryLeft, std::max(0.0, right - primaryLeft)};
    return cells;
}

} // namespace korvis::ui
