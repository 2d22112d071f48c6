#pragma once

#include <optional>

namespace korvis::ui {

// Every ledger row has this height, so the list places any row without measuring the ones
// before it, and revealing a row is plain arithmetic.
inline constexpr int ledgerRowHeight = 34;
inline constexpr int ledgerHeaderHeight = 26;
// The status glyph's side, which is also its column's width.
inline constexpr double ledgerStampSize = 15;

// A horizontal stretch of a ledger row, in the row's own coordinates.
struct CellSpan
{
    double left = 0;
    double width = 0;

    double right() const { return left + width; }
    friend bool operator==(const CellSpan &, const CellSpan &) = default;
};

// Where each part of a row sits, left to right, with a gap between neighbouring columns that
// their content never fills. A hidden column has no span.
struct LedgerCells
{
    CellSpan marker;
    CellSpan stamp;
    CellSpan primary;
    std::optional<CellSpan> bank;
    std::optional<CellSpan> account;
    std::optional<CellSpan> received;
    CellSpan amount;
};

// Which of the optional columns show: as many as the list's own width allows, and the bank
// only while the rows are not already narrowed to one bank.
struct LedgerColumns
{
    bool showAccount = true;
    bool showReceived = true;
    bool showBank = true;

    static LedgerColumns of(bool showBank, int listWidth);

    // The geometry shared by the header and the rows, for a row `rowWidth` wide. The main
    // text takes what the fixed cells leave, never less than nothing.
    LedgerCells cells(double rowWidth) const;

    friend bool operator==(const LedgerColumns &, const LedgerColumns &) = default;
};

} // namespace korvis::ui
