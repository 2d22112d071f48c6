#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "parsing/bank.h"
#include "text/compact_optional.h"
#include "text/interned_text.h"

namespace korvis {

// One byte, so that a message's verdict and its date flag share the room of one integer.
enum class MatchStatus : quint8 { matched, unmatched, unknownBank };

// "matched", "unmatched" or "unknownBank", the form written into files and the bundle.
QString matchStatusText(MatchStatus status);

// Held once per matched message, so its optional fields take no more room than their values.
// What its message and its rule hold (the bank, the rule's description) it does not repeat.
struct Transaction
{
    double amount = 0;
    OptionalText reference;
    OptionalText account;
    OptionalText receiver;
    OptionalText creditor;
    OptionalText balance;
    InternedText type; // the rule's, or its wording's debit or credit
    OptionalAmount serviceCharge;
    OptionalAmount vat;
    OptionalTime timestamp; // may be held in UTC, like ScannedMessage::receivedAt

    // The receiver when present and not empty, else the creditor likewise, else none.
    std::optional<QString> counterparty() const;
    // Every place that splits money in from money out uses this one test.
    bool isCredit() const;
};

bool isCreditType(QStringView type);

struct ParseOutcome
{
    MatchStatus status = MatchStatus::unknownBank;
    std::optional<Bank> bank;
    std::optional<Transaction> transaction;
    // Position in the rule list of the rule that produced the transaction; -1 without one.
    int ruleIndex = -1;
    // Positions of the rules whose search of this message was abandoned at the matching
    // engine's limits, each counted as not matching it.
    QList<int> exhaustedRules;
};

// One highlighted span: UTF-16 offsets into the trimmed message body, end exclusive.
struct Capture
{
    QString groupName;
    qsizetype start = 0;
    qsizetype end = 0;

    friend bool operator==(const Capture &, const Capture &) = default;
};

} // namespace korvis
