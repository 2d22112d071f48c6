/*
 * Puts a scanned message into the words the inspector shows and picks the captures that can be
 * marked in its text. The functions keep no state and do not call each other: each works only from
 * its arguments, with the bank catalog or the config passed in for lookups.
 */
#include "interface/inspector_texts.h"

#include <utility>

#include "app/import_files.h"
#include "parsing/bank.h"
#include "parsing/config.h"

namespace korvis::ui {

QList<Capture> placedCaptures(qsizetype textLength, const QList<Capture> &captures)
{
    QList<Capture> placed;
    qsizetype position = 0;
    for (const Capture &capture : captures) {
        // A skipped capture leaves the position alone, so only accepted ones block those after
        // them. With a text of 20, the captures 0-5, 3-8 and 5-9 give 0-5 and 5-9, as an end is
        // exclusive.
        if (capture.start < position || capture.end > textLength || capture.end < capture.start)
            continue;
        placed.append(capture);
        position = capture.end;
    }
    return placed;
}

QString verdictCaption(const ScannedMessage &message)
{
    switch (message.status) {
    case MatchStatus::unknownBank:
        return QStringLiteral("Not a bank sender");
    case MatchStatus::unmatched:
        return QStringLiteral("No rule matched");
    case MatchStatus::matched:
        break;
    }
    return message.transaction && message.transaction->isCredit() ? QStringLiteral("Credit")
                                                                  : QStringLiteral("Debit");
}

QString reasonText(const ScannedMessage &message, const BankCatalog &catalog)
{
    if (message.status == MatchStatus::unknownBank)
        return QStringLiteral("The sender does not map to any bank in the config, so this "
                              "message is left out of the export.");
    const Bank *bank = catalog.bankOf(message.bankId);
    // One arg call fills both places, so a "%2" inside a short name is not replaced in turn.
    return QStringLiteral("The sender resolved to %1, but no rule matched this wording. It "
                          "exports to %2 so it can be reviewed on the phone.")
        .arg(bank ? bank->shortName : QStringLiteral("a bank"), failuresFileName());
}

std::optional<QString> ruleTitle(const ScannedMessage &message, const ParsingConfig &config)
{
    const auto &patterns = config.patterns();
    // With 3 patterns, index 2 is the last that passes.
    if (!message.transaction || message.ruleIndex < 0
        || std::cmp_greater_equal(message.ruleIndex, patterns.size()))
        return std::nullopt;
    const CompiledPattern &rule = patterns[message.ruleIndex];
    const QString &description = rule.pattern.description;
    return rule.isUserRule() ? description + QStringLiteral(" · mine") : description;
}

} // namespace korvis::ui
