/*
 * Resolves each usable rule's group names to numbers once, at construction, and files the results
 * by bank id. The prepared rules point into the constructor's vector, so it must outlive the index
 * and keep its elements in place.
 */
#include "parsing/rule_index.h"

#include <initializer_list>

namespace korvis {

namespace {

// The order of `names` is the precedence: a rule declaring both vat and VAT gets vat.
GroupRef firstDeclared(const CompiledPattern &rule, std::initializer_list<const char16_t *> names)
{
    for (const char16_t *name : names) {
        const QString text = QString::fromUtf16(name);
        if (rule.groups.contains(text))
            return {true, rule.compiled->groupNumber(text)};
    }
    return {};
}

PreparedRule prepare(const CompiledPattern &rule, int ruleIndex)
{
    PreparedRule prepared;
    prepared.rule = &rule;
    prepared.ruleIndex = ruleIndex;
    prepared.amount = firstDeclared(rule, {u"amount"});
    prepared.balance = firstDeclared(rule, {u"balance"});
    prepared.account = firstDeclared(rule, {u"account"});
    prepared.reference = firstDeclared(rule, {u"reference"});
    prepared.type = firstDeclared(rule, {u"type"});
    prepared.creditor = firstDeclared(rule, {u"creditor"});
    prepared.receiver = firstDeclared(rule, {u"receiver"});
    prepared.serviceCharge = firstDeclared(
        rule, {u"serviceCharge", u"ServiceCharge", u"servicecharge", u"service_charge"});
    prepared.vat = firstDeclared(rule, {u"vat", u"VAT"});
    // One call per name keeps each declared payer group, not just the first: payer and sender give
    // sender, then payer.
    for (const char16_t *payer : {u"sender", u"source", u"agent", u"payer", u"from"}) {
        if (const GroupRef ref = firstDeclared(rule, {payer}); ref.declared)
            prepared.payers.push_back(ref);
    }
    prepared.patternType = rule.pattern.type;
    return prepared;
}

// Handed out by reference, so it cannot be a local of rulesOf.
const std::vector<PreparedRule> noRules;

} // namespace

RuleIndex::RuleIndex(const std::vector<CompiledPattern> &patterns)
{
    for (int index = 0; index < int(patterns.size()); ++index) {
        const CompiledPattern &rule = patterns[std::size_t(index)];
        // A skipped rule still uses up its position: with rule 1 of three broken, the others keep
        // 0 and 2.
        if (!rule.isBroken())
            m_rulesByBank[rule.pattern.bankId].push_back(prepare(rule, index));
    }
}

const std::vector<PreparedRule> &RuleIndex::rulesOf(qint64 bankId) const
{
    const auto found = m_rulesByBank.constFind(bankId);
    return found == m_rulesByBank.cend() ? noRules : *found;
}

} // namespace korvis
