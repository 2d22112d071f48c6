#pragma once

#include <vector>

#include <QList>

#include "parsing/parse_worker.h"
#include "parsing/scanned_message.h"
#include "parsing/sms_pattern.h"

namespace korvis {

// How one rule did in a load.
struct RuleStatistics
{
    qsizetype parsed = 0; // messages it parsed
    qsizetype tried = 0;  // messages of its bank that no rule before it parsed
    qsizetype gaveUp = 0; // messages its search gave up on
};

struct UnmatchedCount
{
    qint64 bankId = 0;
    qsizetype count = 0;

    friend bool operator==(const UnmatchedCount &, const UnmatchedCount &) = default;
};

// One entry per rule of `patterns`, in its order; a broken rule is never tried.
std::vector<RuleStatistics> ruleStatistics(const std::vector<CompiledPattern> &patterns,
                                           const QList<ScannedMessage> &messages,
                                           const ExhaustedRuleCounts &gaveUp);

// The unmatched messages of each bank, the bank with the most first (ties by bank id).
std::vector<UnmatchedCount> unmatchedByBank(const QList<ScannedMessage> &messages);

} // namespace korvis
