#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QHash>
#include <QList>

#include "parsing/bank.h"
#include "parsing/sms_pattern.h"
#include "parsing/transaction.h"

namespace korvis {

class RuleIndex;
class TextArena;

// What the rules of a message's bank make of it.
struct RulesOutcome
{
    std::optional<Transaction> transaction;
    int ruleIndex = -1; // the position in the rule list of the rule that made the transaction
    // Positions of the rules whose search of this message gave up (at the matching engine's
    // limits, or on an engine error), each counted as not matching it.
    QList<int> exhaustedRules;
};

// Turns one message into a verdict: resolves the sender to a bank and tries that bank's rules
// in document order; the first rule that matches and yields an acceptable transaction wins.
// Cheap to copy: it shares the configuration's lists and its prepared rule index.
class Parser
{
public:
    Parser(std::shared_ptr<const BankCatalog> catalog,
           std::shared_ptr<const std::vector<CompiledPattern>> patterns);
    Parser(std::shared_ptr<const BankCatalog> catalog,
           std::shared_ptr<const std::vector<CompiledPattern>> patterns,
           std::shared_ptr<const RuleIndex> index);

    // `receivedAt` dates a made-up reference; without it the current time does.
    ParseOutcome scan(QStringView body, const std::optional<QDateTime> &receivedAt,
                      QStringView sender) const;
    // The rules' verdict on a message of `bank`, as scan finds it, for callers that parse many
    // messages and need no ParseOutcome around it. The transaction's captured texts share the
    // buffer of `body`; a number that had separators taken out is kept in `numbers`, when given.
    RulesOutcome applyRules(const Bank &bank, const QString &body,
                            const std::optional<QDateTime> &receivedAt,
                            TextArena *numbers = nullptr) const;
    // Where each named group of the applied rule matched in the trimmed body, sorted and
    // without overlaps; empty when no rule applies or nothing can be placed unambiguously.
    QList<Capture> explain(QStringView body, QStringView sender) const;

    const BankCatalog &catalog() const { return *m_catalog; }
    const std::vector<CompiledPattern> &patterns() const { return *m_patterns; }

private:
    struct Applied;
    // `text` is the trimmed message within `source`, the message's text as held, whose buffer
    // the captured texts share. Rules whose search gave up are added to `exhausted`.
    std::optional<Applied> findApplied(const Bank &bank, const QString &source, QStringView text,
                                       const std::optional<QDateTime> &time,
                                       QList<int> *exhausted = nullptr,
                                       TextArena *numbers = nullptr) const;

    std::shared_ptr<const BankCatalog> m_catalog;
    std::shared_ptr<const std::vector<CompiledPattern>> m_patterns;
    std::shared_ptr<const RuleIndex> m_index;
};

} // namespace korvis
