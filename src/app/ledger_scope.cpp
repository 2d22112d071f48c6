#include "app/ledger_scope.h"

#include "app/message_search.h"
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

namespace {

// The rows among `rows` whose messages `query` matches, read from the messages themselves: the
// search's answer while the index's texts are still being laid out.
QList<qsizetype> matchingMessages(const MessageSearch::Query &query,
                                  const QList<ScannedMessage> &messages,
                                  const QList<qsizetype> &rows)
{
    QList<qsizetype> matched;
    for (const qsizetype row : rows) {
        if (query.matches(messages.at(row)))
            matched.append(row);
    }
    return matched;
}

} // namespace

std::optional<qsizetype> findSelectedRow(const QList<ScannedMessage> &messages,
                                         const SearchIndex &index,
                                         const std::optional<QString> &selectedId)
{
    if (!selectedId)
        return std::nullopt;
    // The index's hashes stand in for the ids; a message is read only where the hash matches.
    const quint32 selectedHash = quint32(qHash(*selectedId));
    for (qsizetype row = 0; row < messages.size(); ++row) {
        if (index.facts(row).idHash == selectedHash && messages.at(row).hasId(*selectedId))
            return row;
    }
    return std::nullopt;
}

LedgerScope deriveLedgerScope(const QList<ScannedMessage> &messages, const SearchIndex &index,
                              const LedgerState &state)
{
    LedgerScope scope;
    scope.selectedRow = findSelectedRow(messages, index, state.selectedId);
    const ExportFilter::Prepared filter = state.filter.prepared();
    // Both lists are given room for every row and cut to length at the end, so that the loop
    // only stores.
    const qsizetype count = messages.size();
    scope.filterScope = QList<qsizetype>(count); // resize would round its room up
    QList<qsizetype> narrowed(count);
    qsizetype *const inScope = scope.filterScope.data();
    qsizetype *const inView = narrowed.data();
    qsizetype scoped = 0;
    qsizetype viewed = 0;
    // The index's facts stand in for the messages; a message itself is read only for its
    // sender when senders are excluded.
    for (qsizetype row = 0; row < count; ++row) {
        const SearchIndex::MessageFacts &facts = index.facts(row);
        if (!filter.excluded.isEmpty() && filter.excluded.contains(messages.at(row).sender))
            continue;
        if (!filter.admitsTime(facts.epochMs))
            continue;
        inScope[scoped++] = row;
        scope.readyCount += facts.status == MatchStatus::matched ? 1 : 0;
        scope.unmatchedCount += facts.status == MatchStatus::unmatched ? 1 : 0;
        const std::optional<qint64> bankId =
            facts.hasBank ? std::optional<qint64>(facts.bankId) : std::nullopt;
        // Only a rule lens reads the message's rule, which the index does not keep.
        const int ruleIndex =
            state.lens.kind() == Lens::Kind::rule ? messages.at(row).ruleIndex : -1;
        if (!state.lens.admits(facts.status, bankId, ruleIndex))
            continue;
        if (state.narrowBankId && bankId != state.narrowBankId)
            continue;
        inView[viewed++] = row;
    }
    scope.filterScope.resize(scoped);
    // The view's rows are a subsequence of the scope's: as many of them means the same rows,
    // which then share one list instead of holding a second copy of a million row numbers.
    if (viewed == scoped)
        narrowed = scope.filterScope;
    else
        narrowed.resize(viewed);
    const MessageSearch::Query query(standardTrim(QStringView(state.query)));
    if (query.isEmpty())
        scope.visibleRows = std::move(narrowed);
    else if (index.hasTexts())
        scope.visibleRows = query.matchingRows(index, narrowed);
    else
        scope.visibleRows = matchingMessages(query, messages, narrowed);
    return scope;
}

} // namespace korvis
