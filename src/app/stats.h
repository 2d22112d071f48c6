#pragma once

#include <utility>
#include <vector>

#include <QList>

#include "parsing/scanned_message.h"

namespace korvis {

struct BankTally
{
    qsizetype total = 0;
    qsizetype parsed = 0;

    friend bool operator==(const BankTally &, const BankTally &) = default;
};

// Counts and money sums over a whole message list, in one pass.
struct Stats
{
    explicit Stats(const QList<ScannedMessage> &messages);

    // The tally of a bank id, or none when no message has it.
    const BankTally *tallyOf(qint64 bankId) const;

    qsizetype total = 0;
    qsizetype parsed = 0;
    qsizetype unmatched = 0;
    qsizetype nonBank = 0;
    double debitTotal = 0.0;
    double creditTotal = 0.0;
    // In the order of each bank's first message in the list, that is its most recent one.
    std::vector<std::pair<qint64, BankTally>> byBank;

    friend bool operator==(const Stats &, const Stats &) = default;
};

} // namespace korvis
