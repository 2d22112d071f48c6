#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QList>
#include <QString>

#include "parsing/parser.h"

namespace korvis {

// A realistic message shipped beside the configuration with the verdict it must get, so that
// every rule is shown to work on the wording it was written for.
struct SampleMessage
{
    QString sender;
    QString text;
    std::optional<QDateTime> receivedAt; // local time
    nlohmann::json expected;
};

// Throws ConfigError when the document is not an array of sample objects.
QList<SampleMessage> readSampleMessages(const QString &documentText);

// The verdict in the samples' own form: {"status", "bankId", "rule" (1-based),
// "transaction": the fields of an import line without its timestamp}.
nlohmann::json verdictOf(const ParseOutcome &outcome);

// A fixed local time for samples that give none, so that made-up references are stable.
QDateTime defaultSampleTime();

} // namespace korvis
