/*
 * Checks that a preview of a draft rule runs in the background and reports only while its result
 * is still wanted. Each test parses made-up messages with a small configuration, hands them to a
 * runner with a draft, and then replaces, cancels or abandons the run. Reports arrive through the
 * event loop, so the tests must pump events before they can judge what was or was not reported.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>

#include "../support/test_application.h"
#include "app/draft_preview_runner.h"
#include "parsing/config.h"
#include "parsing/parse_worker.h"

using namespace korvis;
using namespace Qt::StringLiterals;

namespace {

const QString banks = uR"j([{"id": 1, "shortName": "CBE", "codes": ["CBE"]}])j"_s;
// Matches "paid" only, so the "got" messages below start out unparsed and a draft can newly parse
// them. The doubled backslash is JSON escaping and reaches the regex as a single one.
const QString rules = uR"j([{"bankId": 1, "type": "DEBIT", "regex": "paid (?<amount>\\d+)"}])j"_s;

DraftRule draftWith(const QString &pattern)
{
    SmsPattern rule;
    rule.bankId = 1;
    rule.type = u"CREDIT"_s;
    rule.regex = pattern;
    return {rule, false};
}

} // namespace

// Typing runs a preview per keystroke; only the draft as it stands last is reported.
TEST(DraftPreviewRunner, ReportsOnlyTheNewestRequest)
{
    korvis::testing::ensureApplication();
    QList<RawRecord> records;
    // Times fall as rows rise, from 9,999 down to 8,000, so they stay distinct and positive.
    for (qint64 row = 1; row <= 2000; ++row)
        records.append({row, u"CBE"_s, u"got %1 today"_s.arg(row), 10'000 - row});
    const QList<ScannedMessage> messages = parseMessages({banks, rules, records});
    const BankCatalog catalog = ParsingConfig::fromJsonStrings(banks, rules).catalog();

    DraftPreviewRunner runner;
    QList<DraftPreview> reported;
    QEventLoop loop;
    // With the loop as context, the handler runs on the loop's thread and is disconnected when the
    // loop goes.
    QObject::connect(&runner, &DraftPreviewRunner::finished, &loop,
                     [&](const DraftPreview &preview) {
                         reported.append(preview);
                         // Later reports, if any were wrongly made, would come soon after.
                         QTimer::singleShot(200, &loop, &QEventLoop::quit);
                     });
    // This draft would match all 2,000 messages and the next only 1,110, so the size of the report
    // shows which request it answers.
    runner.request(catalog, draftWith(u"(?<amount>\\d+)"_s), messages);
    runner.request(catalog, draftWith(u"got 1(?<amount>\\d*)"_s), messages);
    // No events have been processed since the requests, so the run still counts as going.
    EXPECT_TRUE(runner.isRunning());
    loop.exec();

    ASSERT_EQ(reported.size(), 1);
    EXPECT_FALSE(reported[0].stopped);
    EXPECT_EQ(reported[0].tried, 2000);
    // 10–19, 100–199 and 1000–1999; "got 1" leaves the amount empty.
    EXPECT_EQ(reported[0].newlyParsed.size(), 10u + 100u + 1000u);
    EXPECT_FALSE(runner.isRunning());
}

// A cancelled run reports nothing.
TEST(DraftPreviewRunner, ACancelledRunReportsNothing)
{
    korvis::testing::ensureApplication();
    // The draft below matches this message, so silence cannot come from an empty result.
    const QList<ScannedMessage> messages =
        parseMessages({banks, rules, {{1, u"CBE"_s, u"got 5"_s, 1000}}});
    DraftPreviewRunner runner;
    bool reported = false;
    QObject::connect(&runner, &DraftPreviewRunner::finished, [&] { reported = true; });
    runner.request(ParsingConfig::fromJsonStrings(banks, rules).catalog(),
                   draftWith(u"got (?<amount>\\d+)"_s), messages);
    runner.cancel();
    QEventLoop loop;
    // The loop runs for a fixed time to let a report that was wrongly sent arrive.
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(reported);
}

// The rule editor may close while its preview runs: the run stops on its own worker, reports to
// no one, and the program goes on.
TEST(DraftPreviewRunner, ARunnerDestroyedWhileItRunsLetsItsRunEndQuietly)
{
    korvis::testing::ensureApplication();
    QList<RawRecord> records;
    // Enough messages that the run should still be going when the runner is destroyed.
    for (qint64 row = 1; row <= 20'000; ++row)
        records.append({row, u"CBE"_s, u"got %1 today"_s.arg(row), 100'000 - row});
    const QList<ScannedMessage> messages = parseMessages({banks, rules, records});
    {
        // The inner block destroys the runner straight after the request, without cancelling
        // first.
        DraftPreviewRunner runner;
        runner.request(ParsingConfig::fromJsonStrings(banks, rules).catalog(),
                       draftWith(u"got (?<amount>\\d+)"_s), messages);
        EXPECT_TRUE(runner.isRunning());
    }
    // Gives false if a worker is still busy after ten seconds.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(10'000)) << "the run did not stop";
    // Delivers whatever the ended run may have posted, now that its runner is gone.
    QCoreApplication::processEvents();
}
