#pragma once

#include <utility>

#include <QList>
#include <QStringList>

#include "app/ledger_scope.h"
#include "app/search_index.h"
#include "parsing/bank.h"
#include "parsing/scanned_message.h"

namespace korvis {

// The lens scope: the messages of the export scope that the lens admits, before the bank
// choice and the search narrow them. `index` must be the search index of the loaded messages;
// its per-row facts stand in for them.

// The banks of the lens scope, each with its count, by count, ties in catalog order. A bank
// id the catalog does not hold is left out.
QList<std::pair<const Bank *, qsizetype>> lensScopeBanks(const LedgerScope &scope, const Lens &lens,
                                                         const SearchIndex &index,
                                                         const BankCatalog &catalog);

// Whether any message of the lens scope is a bank's; stops at the first one, since the
// toolbar asks at every keystroke.
bool lensScopeHasBank(const LedgerScope &scope, const Lens &lens, const SearchIndex &index);

// Every distinct sender of `messages`, by UTF-16 code units.
QStringList distinctSenders(const QList<ScannedMessage> &messages);

} // namespace korvis
