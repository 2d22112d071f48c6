/*
 * Reads the sample messages document into SampleMessage values, and renders a ParseOutcome as JSON
 * in the form of their expected verdicts, so that the two can be compared. Reading stops at the
 * first bad element with an error that gives its position, and no partial list is returned. In a
 * verdict, a value the outcome lacks is left out as a key rather than written as null.
 */
#include "parsing/sample_messages.h"

#include "parsing/config_error.h"
#include "parsing/config_json.h"
#include "text/number_text.h"

namespace korvis {

namespace {

void setText(nlohmann::json &object, const char *key, const std::optional<QString> &value)
{
    // An empty text is left out just as an absent one is, so a verdict does not tell the two
    // apart.
    if (value && !value->isEmpty())
        object[key] = value->toStdString();
}

void setAmount(nlohmann::json &object, const char *key, const std::optional<double> &value)
{
    // Only absence leaves the key out: a zero is written. The number goes in as text, not as a
    // JSON number.
    if (value)
        object[key] = numberText(*value).toStdString();
}

} // namespace

QDateTime defaultSampleTime()
{
    return QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2, 45));
}

QList<SampleMessage> readSampleMessages(const QString &documentText)
{
    const nlohmann::json document =
        config_json::parseArrayDocument(documentText, "sample_messages.json");
    QList<SampleMessage> samples;
    for (std::size_t index = 0; index < document.size(); ++index) {
        const nlohmann::json &element = document[index];
        try {
            if (!element.is_object())
                throw ConfigError("a sample must be a JSON object");
            SampleMessage sample;
            sample.sender = config_json::requiredString(element, "sender");
            sample.text = config_json::requiredString(element, "text");
            if (const auto time = config_json::optionalString(element, "receivedAt")) {
                // A text that does not parse gives an invalid date-time rather than an exception,
                // hence the check that follows.
                sample.receivedAt = QDateTime::fromString(*time, Qt::ISODateWithMs);
                if (!sample.receivedAt->isValid())
                    throw ConfigError("\"receivedAt\" must be a local date-time");
            }
            const nlohmann::json *expected = config_json::valueOf(element, "expect");
            if (!expected || !expected->is_object())
                throw ConfigError("\"expect\" must be an object");
            sample.expected = *expected;
            samples.append(std::move(sample));
        } catch (const ConfigError &error) {
            // Also catches the errors thrown just above, and counts from 1: the element at index 0
            // is reported as sample #1.
            throw ConfigError("sample_messages.json, sample #" + std::to_string(index + 1) + ": "
                              + error.what());
        }
    }
    return samples;
}

nlohmann::json verdictOf(const ParseOutcome &outcome)
{
    nlohmann::json verdict = nlohmann::json::object();
    verdict["status"] = matchStatusText(outcome.status).toStdString();
    if (outcome.bank)
        verdict["bankId"] = outcome.bank->id;
    // The outcome counts rules from 0 and the verdict from 1, so index 0 becomes rule 1, and -1
    // writes no key.
    if (outcome.ruleIndex >= 0)
        verdict["rule"] = outcome.ruleIndex + 1;
    if (const auto &transaction = outcome.transaction) {
        nlohmann::json fields = nlohmann::json::object();
        setText(fields, "account", transaction->account);
        // The amount is a plain double, which always makes a filled optional here, so this key is
        // present even for 0.
        setAmount(fields, "amount", transaction->amount);
        setText(fields, "balance", transaction->balance);
        setText(fields, "creditor", transaction->creditor);
        setText(fields, "receiver", transaction->receiver);
        setText(fields, "reference", transaction->reference);
        setAmount(fields, "serviceCharge", transaction->serviceCharge);
        fields["type"] = transaction->type.text().toStdString();
        setAmount(fields, "vat", transaction->vat);
        verdict["transaction"] = std::move(fields);
    }
    return verdict;
}

} // namespace korvis
