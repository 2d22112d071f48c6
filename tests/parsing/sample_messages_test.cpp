#include <set>

#include <gtest/gtest.h>

#include "parsing/config.h"
#include "parsing/config_documents.h"
#include "parsing/sample_messages.h"

using namespace korvis;

// Every shipped sample gets its expected verdict, and every shipped rule is the one that
// applies to at least one sample, so no rule ships untried.
TEST(ShippedConfiguration, SampleMessagesGetTheirVerdicts)
{
    const ConfigDocuments documents = ConfigDocuments::shipped();
    const ParsingConfig config =
        ParsingConfig::fromJsonStrings(documents.banksJson, documents.patternsJson);
    EXPECT_TRUE(config.brokenPatterns().empty());

    const QList<SampleMessage> samples =
        readSampleMessages(readTextFile(QStringLiteral(":/configuration/sample_messages.json")));
    ASSERT_FALSE(samples.isEmpty());
    const Parser parser = config.parser();
    std::set<int> appliedRules;
    for (const SampleMessage &sample : samples) {
        const ParseOutcome outcome = parser.scan(
            sample.text, sample.receivedAt.value_or(defaultSampleTime()), sample.sender);
        EXPECT_EQ(verdictOf(outcome), sample.expected)
            << sample.sender.toStdString() << ": " << sample.text.toStdString();
        if (outcome.ruleIndex >= 0)
            appliedRules.insert(outcome.ruleIndex);
    }
    for (int index = 0; index < int(config.patterns().size()); ++index)
        EXPECT_TRUE(appliedRules.count(index)) << "no sample exercises rule #" << index + 1;
}
