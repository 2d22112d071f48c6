/*
 * Tries a draft rule on the messages of one bank and reports which of them it would affect. The
 * options become a DraftRule, the bank is looked up in the catalog, the messages are loaded, and
 * previewDraft sorts the affected ones into three groups. Each group is then printed as text or
 * gathered into a single JSON object. Missing options and an unknown bank are reported before the
 * load, while an error in the pattern comes out of the preview, after it.
 */
#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/model_session.h"
#include "cli/verdict_text.h"
#include "parsing/draft_preview.h"
#include "parsing/sample_messages.h"
#include "text/standard_trim.h"

using namespace Qt::StringLiterals;

namespace korvis::cli {

namespace {

// Examples printed for each group without --json, which gives them all.
constexpr std::size_t examplesShown = 10;

// Leaves the rule's bankId unset, since finding the bank takes the catalog; tryCommand fills it in
// before the preview.
DraftRule draftOf(const CliContext &context)
{
    if (!context.options.isSet(u"bank"_s))
        throw UsageError("try needs --bank BANK, a bank's number, name or code in banks.json");
    if (!context.options.isSet(u"pattern"_s))
        throw UsageError("try needs --pattern P, the rule's regular expression");
    DraftRule draft;
    draft.rule.regex = context.options.value(u"pattern"_s);
    draft.rule.type =
        context.options.isSet(u"type"_s) ? context.options.value(u"type"_s) : u"DEBIT"_s;
    draft.rule.description = u"draft"_s;
    draft.beforeBankRules = context.options.isSet(u"before"_s);
    return draft;
}

// The bank that --bank gives: its number in banks.json, else its short name or a code, which
// is what the window shows of a bank.
const Bank *bankNamed(const BankCatalog &catalog, const QString &given)
{
    bool isNumber = false;
    const qint64 id = given.toLongLong(&isNumber);
    // A number that is no bank's id still goes on to the lookup by name, so a code made of digits
    // can be found: 12 is tried as an id first, then as a name or code.
    const Bank *bank = isNumber ? catalog.bank(id) : nullptr;
    if (!bank)
        bank = catalog.named(given);
    if (!bank)
        throw UsageError("--bank: no bank " + given.toStdString()
                         + " in banks.json, by number, name or code");
    return bank;
}

// One section of the report. The members are positions in the loaded message list and belong to
// the preview, so both must stay alive and unchanged while the groups are in use.
struct Group
{
    const char *key;
    const char *title;
    const std::vector<qsizetype> *members;
};

} // namespace

int tryCommand(const CliContext &context)
{
    if (!context.arguments.isEmpty())
        throw UsageError("try takes no arguments");
    DraftRule draft = draftOf(context);
    ModelSession session(context);
    const BankCatalog &catalog = session.model().config().catalog();
    const Bank *bank = bankNamed(catalog, context.options.value(u"bank"_s));
    draft.rule.bankId = bank->id;

    // What the load prints ends up in a string that is dropped, with or without --json, so the
    // report stands alone on the output.
    QString closingLine;
    QTextStream quiet(&closingLine);
    if (const int status = session.load(quiet); status != success)
        return status;
    const QList<ScannedMessage> &messages = session.model().messages();
    const DraftPreview preview = previewDraft(catalog, draft, messages);
    if (!preview.error.isEmpty())
        throw UsageError("--pattern: " + preview.error.toStdString());

    // Taken only after the error check, so a pattern that was refused never gets as far as the
    // scans below.
    const Parser &parser = *preview.parser;
    const Group groups[] = {
        {"newlyParsed", "Would newly parse", &preview.newlyParsed},
        {"takenOver", "Would take over from a later rule", &preview.takenOver},
        {"leftToEarlier", "Would leave to an earlier rule", &preview.leftToEarlier},
    };
    const bool json = context.options.isSet(u"json"_s);
    nlohmann::json report{
        {"bankId", bank->id}, {"tried", preview.tried}, {"gaveUp", preview.gaveUp}};
    if (!json) {
        context.out << "Tried on " << preview.tried << " message(s) of " << bank->shortName
                    << ".\n";
    }
    for (const Group &group : groups) {
        nlohmann::json examples = nlohmann::json::array();
        if (!json)
            context.out << group.title << ": " << group.members->size() << '\n';
        // With 25 members the text lists the first 10 under a heading that still says 25, while
        // --json lists all 25.
        const std::size_t shown =
            json ? group.members->size() : std::min(group.members->size(), examplesShown);
        for (std::size_t index = 0; index < shown; ++index) {
            const ScannedMessage &message = messages[(*group.members)[index]];
            // The preview hands over positions only, so each message shown is scanned once more to
            // get the fields to print.
            const ParseOutcome outcome =
                parser.scan(message.body, message.receivedAt, message.sender.text());
            nlohmann::json verdict = verdictOf(outcome);
            // Its position among a parser of the draft alone would mislead.
            verdict.erase("rule");
            const QString marked = markedText(standardTrim(QStringView(message.body)),
                                              parser.explain(message.body, message.sender.text()));
            if (json) {
                examples.push_back({{"id", message.id().toStdString()},
                                    {"verdict", verdict},
                                    {"text", marked.toStdString()}});
            } else {
                context.out << "  #" << message.id() << ' ' << fieldsLine(verdict) << '\n'
                            << "    " << marked << '\n';
            }
        }
        report[group.key] = {{"count", group.members->size()}, {"messages", examples}};
    }
    // The text mentions messages given up on only when there are some; the JSON carries gaveUp
    // even at 0.
    if (json)
        context.out << QString::fromStdString(report.dump()) << '\n';
    else if (preview.gaveUp > 0)
        context.out << "Gave up on " << preview.gaveUp << " message(s) that would take too long.\n";
    return success;
}

} // namespace korvis::cli
