#pragma once

#include <vector>

#include <QHash>

#include "parsing/sms_pattern.h"
#include "text/interned_text.h"

namespace korvis {

// A named group as the extraction sees it: whether the rule's source declares the name, and
// the group's number in the compiled expression (-1 when the expression has no such group).
struct GroupRef
{
    bool declared = false;
    int number = -1;
};

// Everything about a rule that the configuration fixes, worked out once: the groups behind
// each transaction field, so that a message costs one search per rule and no name lookups.
struct PreparedRule
{
    const CompiledPattern *rule = nullptr;
    int ruleIndex = -1; // position in the document
    GroupRef amount;
    GroupRef balance;
    GroupRef account;
    GroupRef reference;
    GroupRef type;
    GroupRef creditor;
    GroupRef receiver;
    GroupRef serviceCharge;       // the first declared of the service-charge names
    GroupRef vat;                 // the first declared of the VAT names
    std::vector<GroupRef> payers; // the declared payer names, in table order
    // The rule's type, which each of its transactions repeats unless its wording says otherwise.
    InternedText patternType;
};

// The compiled, non-broken rules grouped by bank id, each group in document order.
class RuleIndex
{
public:
    explicit RuleIndex(const std::vector<CompiledPattern> &patterns);

    const std::vector<PreparedRule> &rulesOf(qint64 bankId) const;

private:
    QHash<qint64, std::vector<PreparedRule>> m_rulesByBank;
};

} // namespace korvis
