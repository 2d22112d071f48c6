/*
 * Counts the export scope's messages by bank under a lens, and collects the distinct senders of a
 * message list. Both bank functions go through bankCounts, so the list of banks and the yes-or-no
 * answer admit rows by the same test.
 */
#include "app/lens_scope_banks.h"

#include <algorithm>

#include <QHash>
#include <QSet>

namespace korvis {

namespace {

QHash<qint64, qsizetype> bankCounts(const LedgerScope &scope, const Lens &lens,
                                    const SearchIndex &index, bool firstOnly)
{
    QHash<qint64, qsizetype> counts;
    for (const qsizetype row : scope.filterScope) {
        const SearchIndex::MessageFacts &facts = index.facts(row);
        // No rule index is passed, so it defaults to -1, which a rule lens never admits: under
        // such a lens no bank is counted.
        if (!facts.hasBank || !lens.admits(facts.status, facts.bankId))
            continue;
        ++counts[facts.bankId];
        if (firstOnly)
            break;
    }
    return counts;
}

} // namespace

QList<std::pair<const Bank *, qsizetype>> lensScopeBanks(const LedgerScope &scope, const Lens &lens,
                                                         const SearchIndex &index,
                                                         const BankCatalog &catalog)
{
    const QHash<qint64, qsizetype> counts = bankCounts(scope, lens, index, false);
    QList<std::pair<const Bank *, qsizetype>> banks;
    // Walking the catalog instead of the hash gives ties a fixed order, which the stable sort
    // below keeps.
    for (const Bank &bank : catalog.banks())
        if (const auto found = counts.constFind(bank.id); found != counts.constEnd())
            banks.append({&bank, *found});
    std::stable_sort(banks.begin(), banks.end(), [](const auto &left, const auto &right) {
        return left.second > right.second;
    });
    return banks;
}

bool lensScopeHasBank(const LedgerScope &scope, const Lens &lens, const SearchIndex &index)
{
    // The catalog is not asked, so a bank id it does not hold counts here although lensScopeBanks
    // leaves it out.
    return !bankCounts(scope, lens, index, true).isEmpty();
}

QStringList distinctSenders(const QList<ScannedMessage> &messages)
{
    QSet<QString> distinct;
    for (const ScannedMessage &message : messages)
        distinct.insert(message.sender);
    QStringList sorted(distinct.begin(), distinct.end());
    // QString's operator< compares UTF-16 code units, which is the order wanted.
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

} // namespace korvis
