/*
 * Folds a message list into counts, money sums and one tally per bank, all in the constructor's
 * loop. tallyOf afterwards scans those tallies.
 */
#include "app/stats.h"

#include <algorithm>

namespace korvis {

Stats::Stats(const QList<ScannedMessage> &messages)
    : total(messages.size())
{
    for (const ScannedMessage &message : messages) {
        switch (message.status) {
        case MatchStatus::matched:
            ++parsed;
            // A matched message must carry a transaction, as it is dereferenced here without a
            // test.
            if (message.transaction->isCredit())
                creditTotal += message.transaction->amount;
            else
                debitTotal += message.transaction->amount;
            break;
        case MatchStatus::unmatched:
            ++unmatched;
            break;
        case MatchStatus::unknownBank:
            ++nonBank;
            break;
        }
        // Independent of the status above, so a bank's total includes its unmatched messages:
        // three messages of one bank, two of them matched, give total 3 and parsed 2.
        if (!message.bankId)
            continue;
        // Few banks: a linear search beats hashing and keeps first-seen order for free.
        auto tally = std::find_if(byBank.begin(), byBank.end(), [&](const auto &entry) {
            return entry.first == *message.bankId;
        });
        if (tally == byBank.end())
            tally = byBank.insert(byBank.end(), {*message.bankId, BankTally{}});
        ++tally->second.total;
        if (message.status == MatchStatus::matched)
            ++tally->second.parsed;
    }
}

const BankTally *Stats::tallyOf(qint64 bankId) const
{
    for (const auto &[id, tally] : byBank) {
        // The pointer leads into byBank, so it holds only while this object lives and byBank is
        // not changed.
        if (id == bankId)
            return &tally;
    }
    return nullptr;
}

} // namespace korvis
