#pragma once

#include <optional>

#include <QString>

#include "app/filters.h"
#include "app/ledger_scope.h"
#include "parsing/config.h"

namespace korvis {

// The sidebar's two forms: the full one lists the banks under the four status counts, the rail
// the four status counts only.
enum class SidebarForm { full, rail };

// The lens the sidebar shows selected: the one last chosen in it where its form lists it, all
// messages otherwise. It is the scope the ledger's title names, and the one a chip's removal
// goes back to.
Lens sidebarScope(const LedgerState &state, SidebarForm form);

// A bank's short name, or its id where the catalog does not hold it, as the rules sheet shows it.
QString bankName(qint64 bankId, const BankCatalog &catalog);

// The ledger's title for `lens`: "All Messages", a status lens's label, or a bank's short name.
QString lensTitle(const Lens &lens, const BankCatalog &catalog);

// A narrowing of the ledger that the sidebar does not show selected, named on a chip that the
// user can remove: a rule's messages or a bank's unmatched ones (both chosen in the rules
// sheet), or a bank lens that the rail does not list.
struct LensChip
{
    // "CBE · Salary credit", "Unmatched · CBE", "CBE".
    QString text;
    // Whether the text names the bank choice as well, which the chip's removal drops with it.
    bool namesBankChoice = false;

    bool operator==(const LensChip &) const = default;
};

// None while the sidebar shows the lens in force.
std::optional<LensChip> lensChip(const LedgerState &state, SidebarForm form,
                                 const ParsingConfig &config);

// The bank of the rule a rule lens admits the messages of, which are all that bank's; none for
// other lenses and for a rule the configuration does not hold.
std::optional<qint64> ruleLensBank(const Lens &lens, const ParsingConfig &config);

// The state once the chip is removed: the sidebar's scope in force again, without the bank
// choice that the chip named.
LedgerState withoutLensChip(LedgerState state, SidebarForm form);

} // namespace korvis
