#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "app/filters.h"
#include "app/search_index.h"
#include "parsing/scanned_message.h"

namespace korvis {

// The browsing state that narrows the ledger. The root view owns it; nothing of it is kept
// between runs.
struct LedgerState
{
    // The lens in force.
    Lens lens;
    // The lens last chosen in the sidebar. The rules sheet's choices narrow the ledger without
    // choosing in the sidebar, so that removing them goes back to it.
    Lens sidebarLens;
    // The bank chosen in the toolbar's bank menu; none means every bank.
    std::optional<qint64> narrowBankId;
    // The search text exactly as typed, untrimmed.
    QString query;
    std::optional<QString> selectedId;
    ExportFilter filter;
};

// What the views show of the loaded messages under a LedgerState, worked out afresh at every
// rebuild. Rows are positions in the model's message list, ascending, so they keep its
// newest-first order.
struct LedgerScope
{
    // The messages that the export filter admits: the export scope.
    QList<qsizetype> filterScope;
    // The filter scope narrowed by the lens, the bank choice and the search.
    QList<qsizetype> visibleRows;
    // Over the filter scope only: matched messages, and unmatched ones.
    qsizetype readyCount = 0;
    qsizetype unmatchedCount = 0;
    // The first message of the whole list with the selected id, shown or not.
    std::optional<qsizetype> selectedRow;

    // The export scope as messages, for the export and the send sheet.
    QList<ScannedMessage> exportScope(const QList<ScannedMessage> &messages) const;
};

// `index` must be the search index of `messages`: its per-row facts stand in for the messages,
// and its texts, once laid out, for what the search reads of them.
LedgerScope deriveLedgerScope(const QList<ScannedMessage> &messages, const SearchIndex &index,
                              const LedgerState &state);

// The first message of the whole list with the id `selectedId`, shown or not: the one part of
// the scope that a change of selection alone moves.
std::optional<qsizetype> findSelectedRow(const QList<ScannedMessage> &messages,
                                         const SearchIndex &index,
                                         const std::optional<QString> &selectedId);

} // namespace korvis
