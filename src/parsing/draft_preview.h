#pragma once

#include <optional>
#include <stop_token>
#include <vector>

#include <QList>
#include <QString>

#include "parsing/bank.h"
#include "parsing/parser.h"
#include "parsing/scanned_message.h"
#include "parsing/sms_pattern.h"

namespace korvis {

// A rule being written: its element as sms_patterns.json holds it, and where it goes among its
// bank's rules.
struct DraftRule
{
    SmsPattern rule;
    bool beforeBankRules = false; // tried before the bank's rules rather than after them
};

// What a draft would change in a load, by message: positions in the list it was run over.
struct DraftPreview
{
    QString error;                        // the pattern is not valid ECMAScript: why
    qsizetype errorOffset = -1;           // where in the pattern, when known
    qsizetype tried = 0;                  // the messages of the draft's bank
    std::vector<qsizetype> newlyParsed;   // no rule parses them; the draft would
    std::vector<qsizetype> takenOver;     // a rule listed after the draft parses them; the
                                          // draft would take them
    std::vector<qsizetype> leftToEarlier; // the draft parses them too, but a rule before it
                                          // keeps them
    qsizetype gaveUp = 0;                 // messages the draft's search gave up on
    bool stopped = false;                 // asked to stop before the end: the figures are partial
    std::optional<Parser> parser;         // the draft alone, when it compiles: for a look at
                                          // what it takes from one message
};

// Runs the draft over the messages of its bank with the same engine, flags and step limit as
// the rules, and sorts them by what the draft would change given each message's verdict.
DraftPreview previewDraft(const BankCatalog &catalog, const DraftRule &draft,
                          const QList<ScannedMessage> &messages, std::stop_token stop = {});

} // namespace korvis
