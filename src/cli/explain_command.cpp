/*
 * Shows how the rules judge one message, taken either from the database by ROWID or from --sender
 * and --text. Both ways build the same small record, which is then scanned with the loaded
 * configuration; the outcome gives the verdict, the matching rule and the rules that gave up. A
 * separate call, the parser's explain, supplies the marks for the message text printed last.
 */
#include <optional>

#include "cli/commands.h"
#include "cli/database_source.h"
#include "cli/verdict_text.h"
#include "messages/message_scan.h"
#include "messages/message_store.h"
#include "messages/sender_filter.h"
#include "parsing/sample_messages.h"
#include "text/filter_tag.h"
#include "text/standard_trim.h"
#include "text/timestamp.h"

namespace korvis::cli {

namespace {

struct MessageToExplain
{
    QString sender;
    QString text;
    QDateTime receivedAt;
    // The database's time, or none for a row without one; absent for a message typed in.
    std::optional<OptionalMilliseconds> storedTime;
};

// Checks the ROWID before the source is opened, so a typing mistake such as 0 or 12x fails before
// a backup is unlocked or a password asked for.
MessageToExplain messageOfRow(const CliContext &context, const QString &rowText)
{
    bool isNumber = false;
    const qint64 rowId = rowText.toLongLong(&isNumber);
    if (!isNumber || rowId <= 0)
        throw UsageError("ROWID must be a positive whole number");
    // For ROWID 42 the bounds passed are 41 and 42; an empty list is reported as no such message.
    const QList<RawMessage> rows = MessageStore(messageSource(context)).read(rowId - 1, rowId);
    if (rows.isEmpty()) {
        throw std::runtime_error("No SMS with ROWID " + std::to_string(rowId)
                                 + " and a sender in the database.");
    }
    const RawMessage &row = rows.first();
    // A row without a date is still parsed, with appleEpochOffsetMs standing in as its time, while
    // storedTime keeps the gap so that the output says "no date".
    const OptionalMilliseconds receivedMs = unixMillisecondsFromAppleDate(row.appleDate);
    return {row.sender, row.text,
            QDateTime::fromMSecsSinceEpoch(receivedMs.value_or(appleEpochOffsetMs)), receivedMs};
}

MessageToExplain messageOfOptions(const CliContext &context)
{
    if (!context.options.isSet(QStringLiteral("sender"))
        || !context.options.isSet(QStringLiteral("text")))
        throw UsageError("explain needs a ROWID, or --sender S and --text T");
    // The current time serves as the time of receipt, and the absent storedTime makes the command
    // print no Received line.
    return {context.options.value(QStringLiteral("sender")),
            context.options.value(QStringLiteral("text")), QDateTime::currentDateTime(),
            std::nullopt};
}

} // namespace

int explainCommand(const CliContext &context)
{
    if (context.arguments.size() > 1)
        throw UsageError("explain takes one ROWID");
    // A ROWID wins: when one is given, --sender and --text are not looked at.
    const MessageToExplain message = context.arguments.isEmpty()
                                         ? messageOfOptions(context)
                                         : messageOfRow(context, context.arguments.first());

    const ParsingConfig config = context.parsingConfig();
    const Parser parser = config.parser();
    const ParseOutcome outcome = parser.scan(message.text, message.receivedAt, message.sender);
    const nlohmann::json verdict = verdictOf(outcome);

    context.out << "Sender: " << message.sender << '\n';
    if (const QStringView tag = splitFilterTag(message.sender).tag; !tag.isEmpty())
        context.out << "Folder: " << filterFolderName(tag) << " (the phone’s SMS filter)\n";
    if (SenderFilter::isPersonalNumber(message.sender))
        context.out << "Left out: the sender is a person’s phone number, so a load never reads "
                       "this message.\n";
    // Two levels of optional: the outer says that the message came from the database, the inner
    // that its row has a date.
    if (message.storedTime) {
        context.out << "Received: "
                    << (*message.storedTime
                            ? Timestamp::iso(QDateTime::fromMSecsSinceEpoch(**message.storedTime))
                            : QStringLiteral("no date"))
                    << '\n';
    }
    context.out << "Verdict: " << verdictLine(verdict, config.catalog()) << '\n';
    // With a negative index there is no rule to look up, so the Rule and Fields lines are left
    // out.
    if (outcome.ruleIndex >= 0) {
        const SmsPattern &rule = config.patterns()[std::size_t(outcome.ruleIndex)].pattern;
        context.out << "Rule: " << rule.description << '\n';
        context.out << "Fields: " << fieldsLine(verdict) << '\n';
    }
    // A rule that gave up is not a rule that did not match: the message may well be its.
    for (const int ruleIndex : outcome.exhaustedRules) {
        const SmsPattern &rule = config.patterns()[std::size_t(ruleIndex)].pattern;
        context.out << "Gave up: rule #" << (ruleIndex + 1) << " · " << rule.description
                    << " — it would take too long to match this message, so it is treated as "
                       "not matching it.\n";
    }
    context.out << "Message: "
                << markedText(standardTrim(QStringView(message.text)),
                              parser.explain(message.text, message.sender))
                << '\n';
    return success;
}

} // namespace korvis::cli
