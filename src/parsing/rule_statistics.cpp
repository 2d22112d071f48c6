/*
 * Turns the scanned messages of a load into counts per rule and per bank. ruleStatistics passes
 * over the messages once to tally each bank, then works out a rule's figures from its bank's
 * tally, so the messages are not gone through again for each rule. unmatchedByBank stands apart
 * and ranks the banks by their unmatched messages. Both group by bank id and leave out messages
 * that have none.
 */
#include "parsing/rule_statistics.h"

#include <algorithm>
#include <map>

namespace korvis {

namespace {

// A bank's messages: how many no rule parsed, and how many each rule position parsed.
struct BankTally
{
    qsizetype unmatched = 0;
    std::map<int, qsizetype> parsedByRule;
};

} // namespace

std::vector<RuleStatistics> ruleStatistics(const std::vector<CompiledPattern> &patterns,
                                           const QList<ScannedMessage> &messages,
                                           const ExhaustedRuleCounts &gaveUp)
{
    std::map<qint64, BankTally> banks;
    for (const ScannedMessage &message : messages) {
        if (!message.bankId)
            continue;
        BankTally &tally = banks[*message.bankId];
        if (message.status == MatchStatus::matched)
            ++tally.parsedByRule[message.ruleIndex];
        else
            ++tally.unmatched;
    }
    std::vector<RuleStatistics> statistics(patterns.size());
    for (std::size_t index = 0; index < patterns.size(); ++index) {
        RuleStatistics &rule = statistics[index];
        const auto found = gaveUp.find(int(index));
        rule.gaveUp = found == gaveUp.end() ? 0 : found->second;
        const auto bank = banks.find(patterns[index].pattern.bankId);
        // No message of this bank was seen, so parsed and tried keep their zeros.
        if (bank == banks.end())
            continue;
        const auto &parsedByRule = bank->second.parsedByRule;
        const auto own = parsedByRule.find(int(index));
        rule.parsed = own == parsedByRule.end() ? 0 : own->second;
        if (patterns[index].isBroken())
            continue;
        // A bank's rules are tried in list order until one parses the message.
        rule.tried = bank->second.unmatched;
        // The rule's own count is included, as lower_bound starts at its position. With 5, 3 and 2
        // parsed at positions 0, 1 and 4 and 10 unmatched, rule 1 was tried 10 + 3 + 2 = 15 times;
        // the other 5 never got past rule 0.
        for (auto later = parsedByRule.lower_bound(int(index)); later != parsedByRule.end();
             ++later)
            rule.tried += later->second;
    }
    return statistics;
}

std::vector<UnmatchedCount> unmatchedByBank(const QList<ScannedMessage> &messages)
{
    std::map<qint64, qsizetype> counts;
    for (const ScannedMessage &message : messages) {
        if (message.bankId && message.status == MatchStatus::unmatched)
            ++counts[*message.bankId];
    }
    std::vector<UnmatchedCount> result;
    for (const auto &[bankId, count] : counts)
        result.push_back({bankId, count});
    // The map gives the banks in ascending id order, which a stable sort keeps among equal counts.
    std::stable_sort(result.begin(), result.end(),
                     [](const UnmatchedCount &left, const UnmatchedCount &right) {
                         return left.count > right.count;
                     });
    return result;
}

} // namespace korvis
