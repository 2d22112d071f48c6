#include "parsing/draft_preview.h"

#include <memory>

namespace korvis {

namespace {

Parser draftParser(const BankCatalog &catalog, const SmsPattern &rule)
{
    return Parser(std::make_shared<const BankCatalog>(catalog),
                  std::make_shared<const std::vector<CompiledPattern>>(
                      std::vector<CompiledPattern>{CompiledPattern(rule)}));
}

} // namespace

DraftPreview previewDraft(const BankCatalog &catalog, const DraftRule &draft,
                          const QList<ScannedMessage> &messages, std::stop_token stop)
{
    DraftPreview preview;
    // Compiled once, for its error, for the run and for the caller's look at one message: a
    // preview follows every keystroke.
    Parser draftAlone = draftParser(catalog, draft.rule);
    if (const CompiledPattern &compiled = draftAlone.patterns().front(); compiled.isBroken()) {
        preview.error = compiled.brokenReason;
        preview.errorOffset = compiled.brokenOffset;
        return preview;
    }
    const Parser &parser = preview.parser.emplace(std::move(draftAlone));
    const Bank *bank = catalog.bank(draft.rule.bankId);
    if (!bank)
        return preview;
    for (qsizetype index = 0; index < messages.size(); ++index) {
        // Checked every so often: a stale preview gives way to the next keystroke at once.
        if (index % 256 == 0 && stop.stop_requested()) {
            preview.stopped = true;
            return preview;
        }
        const ScannedMessage &message = messages[index];
        if (message.bankId != draft.rule.bankId)
            continue;
        ++preview.tried;
        const RulesOutcome outcome = parser.applyRules(*bank, message.body, message.receivedAt);
        preview.gaveUp += outcome.exhaustedRules.isEmpty() ? 0 : 1;
        if (!outcome.transaction)
            continue;
        if (message.status != MatchStatus::matched)
            preview.newlyParsed.push_back(index);
        else if (draft.beforeBankRules)
            preview.takenOver.push_back(index);
        else
            preview.leftToEarlier.push_back(index);
    }
    return preview;
}

} // namespace korvis
