#include "parsing/parser.h"

#include <algorithm>

#include <QStringBuilder>

#include "parsing/parser_text.h"
#include "parsing/rule_index.h"
#include "text/shared_part.h"
#include "text/standard_trim.h"
#include "text/timestamp.h"

namespace korvis {

using parser_text::flow;
using parser_text::number;
using parser_text::trimSpaces;

struct Parser::Applied
{
    Transaction transaction;
    // Its captured views look into the searched text, so they are good only while that text lives.
    EcmaMatch match;
    // Not owned: the address of the rule findApplied() was visiting when it succeeded.
    const PreparedRule *rule;
};

namespace {

// What all of a bank's rules may do on one message between them: a few searches' worth, so
// that a bank of rules that each run long on a message costs that message at most a few
// hundred milliseconds; the rules left when it is spent count as giving up on it.
constexpr std::uint64_t messageSteps = 4 * EcmaRegex::searchSteps;

// A present capture may be empty; an unset group or a name the expression lacks is none.
std::optional<QStringView> captureOf(const EcmaMatch &match, GroupRef group)
{
    if (!group.declared || group.number < 0 || !match.hasCaptured(group.number))
        return std::nullopt;
    return match.capturedView(group.number);
}

// The captured texts share the buffer of the message's text (`source`) instead of copying it.
std::optional<QString> textOf(const QString &source, const EcmaMatch &match, GroupRef group)
{
    if (const auto view = captureOf(match, group))
        return sharedPart(source, *view);
    return std::nullopt;
}

std::optional<double> amountOf(const EcmaMatch &match, GroupRef group)
{
    // An undeclared group ends here; a declared one that is unset goes on as nullopt for
    // parser_text::amount to judge.
    if (!group.declared)
        return std::nullopt;
    return parser_text::amount(captureOf(match, group));
}

std::optional<QStringView> firstPresentPayer(const EcmaMatch &match, const PreparedRule &rule)
{
    // The order of `payers` is their priority. A blank capture is passed over for the next one,
    // and the winner is returned untrimmed, so extract() trims it again.
    for (const GroupRef &payer : rule.payers) {
        const auto capture = captureOf(match, payer);
        if (capture && !trimSpaces(*capture).isEmpty())
            return capture;
    }
    return std::nullopt;
}

// The account as the bank shows it: with uniform masking, only its last maskPattern + 1
// characters (a shorter account stays whole).
std::optional<QString> maskedAccount(const QString &source, std::optional<QStringView> account,
                                     const Bank &bank)
{
    if (account && bank.uniformMasking.value_or(false) && bank.maskPattern) {
        // A negative mask count would keep nothing or less than nothing: leave the account
        // whole.
        const qint64 keep = *bank.maskPattern + 1;
        // With maskPattern 3, keep is 4 and "12345678" becomes "5678", while "123" stays whole.
        if (keep > 0 && account->size() >= keep)
            account = account->right(qsizetype(keep));
    }
    if (!account)
        return std::nullopt;
    return sharedPart(source, *account);
}

// The message that every rule of its bank is tried on, the same for each of them.
struct MessageContext
{
    const Bank &bank;
    // The message's text as held; the transaction's texts are parts of it.
    const QString &source;
    // The trimmed message within `source`, which the rules match.
    QStringView text;
    const std::optional<QDateTime> &time;
    TextArena *numbers;
};

std::optional<Transaction> extract(const PreparedRule &prepared, const EcmaMatch &match,
                                   const MessageContext &message)
{
    const auto &[bank, source, text, time, numbers] = message;
    const SmsPattern &pattern = prepared.rule->pattern;
    Transaction transaction;
    transaction.type = prepared.patternType;
    const std::optional<double> amount = amountOf(match, prepared.amount);
    if (!amount)
        return std::nullopt;
    transaction.amount = *amount;
    if (prepared.balance.declared) {
        transaction.balance = number(captureOf(match, prepared.balance), source, numbers);
        if (!transaction.balance)
            return std::nullopt;
    }
    transaction.account = maskedAccount(source, captureOf(match, prepared.account), bank);
    transaction.reference = textOf(source, match, prepared.reference);
    if (const auto wording = flow(captureOf(match, prepared.type)))
        transaction.type = *wording;
    transaction.creditor = textOf(source, match, prepared.creditor);
    transaction.receiver = textOf(source, match, prepared.receiver);
    transaction.serviceCharge = amountOf(match, prepared.serviceCharge);
    transaction.vat = amountOf(match, prepared.vat);

    if (transaction.isCredit() && !transaction.creditor) {
        std::optional<QStringView> payer = firstPresentPayer(match, prepared);
        if (!payer)
            payer = parser_text::loosePayer(text);
        if (payer) {
            const QStringView trimmed = trimSpaces(*payer);
            if (!trimmed.isEmpty())
                transaction.creditor = sharedPart(source, trimmed);
        }
    }

    if (pattern.refRequired == false && !transaction.reference) {
        // Joined at its exact size (`+` one piece at a time leaves room to grow): a load keeps
        // one of these per such transaction.
        transaction.reference = QString::number(pattern.bankId) % u'_'
                                % Timestamp::iso(time ? *time : QDateTime::currentDateTime());
    }
    if (pattern.refRequired == true && !transaction.reference)
        return std::nullopt;
    if (pattern.hasAccount == true && prepared.account.declared && !transaction.account)
        return std::nullopt;

    transaction.timestamp = time;
    return transaction;
}

} // namespace

// `patterns` is copied rather than moved: the index is built from *patterns in the same argument
// list, whose evaluation order is unspecified.
Parser::Parser(std::shared_ptr<const BankCatalog> catalog,
               std::shared_ptr<const std::vector<CompiledPattern>> patterns)
    : Parser(catalog, patterns, std::make_shared<const RuleIndex>(*patterns))
{}

Parser::Parser(std::shared_ptr<const BankCatalog> catalog,
               std::shared_ptr<const std::vector<CompiledPattern>> patterns,
               std::shared_ptr<const RuleIndex> index)
    : m_catalog(std::move(catalog))
    , m_patterns(std::move(patterns))
    , m_index(std::move(index))
{}

std::optional<Parser::Applied> Parser::findApplied(const Bank &bank, const QString &source,
                                                   QStringView text,
                                                   const std::optional<QDateTime> &time,
                                                   QList<int> *exhausted, TextArena *numbers) const
{
    const MessageContext message{bank, source, text, time, numbers};
    EcmaWorkBudget budget(messageSteps);
    for (const PreparedRule &rule : m_index->rulesOf(bank.id)) {
        EcmaMatch match = rule.rule->compiled->match(text, 0, budget);
        if (!match) {
            const EcmaMatchStatus status = match.status();
            if (exhausted
                && (status == EcmaMatchStatus::gaveUp || status == EcmaMatchStatus::engineError))
                exhausted->append(rule.ruleIndex);
            continue;
        }
        if (auto transaction = extract(rule, match, message))
            return Applied{*std::move(transaction), std::move(match), &rule};
    }
    return std::nullopt;
}

ParseOutcome Parser::scan(QStringView body, const std::optional<QDateTime> &receivedAt,
                          QStringView sender) const
{
    const Bank *bank = m_catalog->resolve(sender);
    if (!bank)
        return {};
    // toString() makes a string for the captured texts to share, since a view has no buffer of its
    // own to lend.
    RulesOutcome rules = applyRules(*bank, body.toString(), receivedAt);
    const MatchStatus status = rules.transaction ? MatchStatus::matched : MatchStatus::unmatched;
    return {status, *bank, std::move(rules.transaction), rules.ruleIndex,
            std::move(rules.exhaustedRules)};
}

RulesOutcome Parser::applyRules(const Bank &bank, const QString &body,
                                const std::optional<QDateTime> &receivedAt,
                                TextArena *numbers) const
{
    RulesOutcome outcome;
    // Trimmed as a view: the captured texts are parts of `body` itself.
    auto applied = findApplied(bank, body, standardTrim(QStringView(body)), receivedAt,
                               &outcome.exhaustedRules, numbers);
    if (applied) {
        // Set only on success; exhaustedRules is filled in either way.
        outcome.ruleIndex = applied->rule->ruleIndex;
        outcome.transaction = std::move(applied->transaction);
    }
    return outcome;
}

QList<Capture> Parser::explain(QStringView body, QStringView sender) const
{
    const Bank *bank = m_catalog->resolve(sender);
    if (!bank)
        return {};
    // The returned offsets count from the start of this trimmed text, not of `body`.
    const QStringView text = standardTrim(body);
    // Only the match and the rule are used, so no time is passed. The rule must still extract, so
    // one that merely matches is not explained.
    const auto applied = findApplied(*bank, QString(), text, std::nullopt);
    if (!applied)
        return {};

    QList<Capture> captures;
    const EcmaRegex &expression = *applied->rule->rule->compiled;
    for (const QString &name : applied->rule->rule->groups) {
        const int group = expression.groupNumber(name);
        if (group < 0 || !applied->match.hasCaptured(group))
            continue;
        const QStringView captured = applied->match.capturedView(group);
        if (captured.isEmpty())
            continue;
        // A text found in two places could highlight the wrong one: show neither.
        const qsizetype start = text.indexOf(captured);
        // Searching from start + 1 also finds overlapping repeats: "aa" in "aaa" lies at 0 and 1,
        // and is dropped.
        if (text.indexOf(captured, start + 1) >= 0)
            continue;
        captures.append({name, start, start + captured.size()});
    }
    // Stable, so captures with the same start keep the order of the rule's groups, and the first
    // of them is the one kept below.
    std::stable_sort(
        captures.begin(), captures.end(),
        [](const Capture &left, const Capture &right) { return left.start < right.start; });
    QList<Capture> kept;
    for (const Capture &capture : captures) {
        // Ends are exclusive: after 4 to 10, a capture at 6 is dropped and one at 10 is kept. The
        // result is sorted and free of overlaps.
        if (kept.isEmpty() || capture.start >= kept.back().end)
            kept.append(capture);
    }
    return kept;
}

} // namespace korvis
