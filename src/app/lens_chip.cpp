/*
 * Words the lens in force for the user and decides whether it needs a chip. sidebarScope is the
 * reference point: lensChip gives no chip while the lens equals it, and withoutLensChip puts it
 * back in force. The results depend on the ledger state, the sidebar's form, the bank catalog and
 * the configuration passed in; nothing is kept between calls.
 */
#include "app/lens_chip.h"

namespace korvis {

namespace {

// A lens may outlive the configuration it was chosen in, whose rules a reload replaces.
const SmsPattern *ruleAt(int ruleIndex, const ParsingConfig &config)
{
    const auto &patterns = config.patterns();
    if (ruleIndex < 0 || std::size_t(ruleIndex) >= patterns.size())
        return nullptr;
    return &patterns[std::size_t(ruleIndex)].pattern;
}

// The rule as the rules sheet lists it: its bank, then its description or, without one, its
// place. Descriptions mostly start with their bank's name ("CBE: …"), which is not said twice.
QString ruleName(int ruleIndex, const ParsingConfig &config)
{
    // Places count from 1, so rule index 0 reads "#1".
    const QString place = u'#' + QString::number(ruleIndex + 1);
    const SmsPattern *rule = ruleAt(ruleIndex, config);
    if (!rule)
        return QStringLiteral("Rule ") + place;
    const QString bank = bankName(rule->bankId, config.catalog());
    if (rule->description.isEmpty())
        return bank + QStringLiteral(" · ") + place;
    // With the bank "CBE", the description "CBE: Salary" stays as it is, while "Salary" becomes
    // "CBE · Salary".
    if (rule->description.startsWith(bank + u':'))
        return rule->description;
    return bank + QStringLiteral(" · ") + rule->description;
}

} // namespace

QString bankName(qint64 bankId, const BankCatalog &catalog)
{
    const Bank *bank = catalog.bank(bankId);
    return bank ? bank->shortName : QString::number(bankId);
}

Lens sidebarScope(const LedgerState &state, SidebarForm form)
{
    const Lens &chosen = state.sidebarLens;
    const bool listed = chosen.kind() == Lens::Kind::all || chosen.kind() == Lens::Kind::status
                        || (chosen.isBank() && form == SidebarForm::full);
    return listed ? chosen : Lens::all();
}

QString lensTitle(const Lens &lens, const BankCatalog &catalog)
{
    switch (lens.kind()) {
    case Lens::Kind::bank:
        // A bank that the catalog does not hold is titled "Bank" here, where bankName gives its
        // id.
        if (const Bank *bank = catalog.bank(lens.bankId()))
            return bank->shortName;
        return QStringLiteral("Bank");
    case Lens::Kind::status:
        return lens.label();
    case Lens::Kind::all:
    // A rule lens keeps the title "All Messages", since its chip names the rule.
    case Lens::Kind::rule:
        break;
    }
    return QStringLiteral("All Messages");
}

std::optional<LensChip> lensChip(const LedgerState &state, SidebarForm form,
                                 const ParsingConfig &config)
{
    const Lens &lens = state.lens;
    // Labels take no part in this comparison, so a status lens with a title of its own gets no
    // chip while the sidebar shows the same status.
    if (lens == sidebarScope(state, form))
        return std::nullopt;
    switch (lens.kind()) {
    case Lens::Kind::rule:
        return LensChip{ruleName(lens.ruleIndex(), config)};
    case Lens::Kind::status:
        if (state.narrowBankId) {
            return LensChip{lens.label() + QStringLiteral(" · ")
                                + bankName(*state.narrowBankId, config.catalog()),
                            true};
        }
        return LensChip{lens.label()};
    case Lens::Kind::bank:
    case Lens::Kind::all:
        break;
    }
    return LensChip{lensTitle(lens, config.catalog())};
}

std::optional<qint64> ruleLensBank(const Lens &lens, const ParsingConfig &config)
{
    const SmsPattern *rule =
        lens.kind() == Lens::Kind::rule ? ruleAt(lens.ruleIndex(), config) : nullptr;
    return rule ? std::optional<qint64>(rule->bankId) : std::nullopt;
}

LedgerState withoutLensChip(LedgerState state, SidebarForm form)
{
    const Lens scope = sidebarScope(state, form);
    // The condition under which lensChip names the bank choice: a status lens that the sidebar
    // does not show. Under other lenses the choice is not on the chip and stays.
    if (state.lens.kind() == Lens::Kind::status && state.lens != scope)
        state.narrowBankId.reset();
    state.lens = scope;
    // Were this left at a bank when its chip is removed on the rail, the full form would take that
    // bank as its scope again, and lensChip would show a chip for the all-messages lens.
    state.sidebarLens = scope;
    return state;
}

} // namespace korvis
