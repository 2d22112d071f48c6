#include "app/ledger_scope.h"

#include "text/standard_trim.h"

namespace korvis {

QList<ScannedMessage> LedgerScope::exportScope(const QList<ScannedMessage> &messages) const
{
    QList<ScannedMessage> scope;
    scope.reserve(filterScope.size());
    for (const qsizetype row : filterScope)
        scope.append(messages.at(row));
    return scope;
}

LedgerScope deriveLedgerScope(const QList<ScannedMessage> &messages, const SearchIndex &index,
                              const LedgerState &state)
{
    LedgerScope scope;
    const ExportFilter::Prepared filter = state.filter.prepared();
    scope.filterScope.reserve(messages.size());
    QList<qsizetype> narrowed;
    narrowed.reserve(messages.size());
    for (qsizetype row = 0; row < messages.size(); ++row) {
        const ScannedMessage &message = messages.at(row);
        if (state.selectedId && !scope.selectedRow && message.id == *state.selectedId)
            scope.selectedRow = row;
        if (!filter.includes(message))
            continue;
        scope.filterScope.append(row);
        if (message.status == MatchStatus::matched)
            ++scope.readyCount;
        else if (message.status == MatchStatus::unmatched)
            ++scope.unmatchedCount;
        if (!state.lens.admits(message))
            continue;
        if (state.narrowBankId && message.bankId != state.narrowBankId)
            continue;
        narrowed.append(row);
    }
    const MessageSearch::Query query(standardTrim(QStringView(state.query)));
    scope.visibleRows = query.isEmpty() ? std::move(narrowed) : query.matchingRows(index, narrowed);
    return scope;
}

} // namespace korvis
