#include "../support/cli_process.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvis::testing;
using namespace Qt::StringLiterals;

// A rule author sees which rules the exact matcher runs and why, beside the broken ones.
TEST(RulesCommand, NamesTheRulesOnTheExactMatcherAndWhy)
{
    QTemporaryDir config;
    ASSERT_TRUE(QFile::copy(QStringLiteral(KORVIS_SOURCE_DIR "/resources/banks.json"),
                            config.filePath(u"banks.json"_s)));
    QFile patterns(config.filePath(u"sms_patterns.json"_s));
    ASSERT_TRUE(patterns.open(QIODevice::WriteOnly));
    patterns.write(R"j([
        {"bankId": 1, "type": "DEBIT", "description": "Plain", "regex": "paid (?<amount>\\d+)"},
        {"bankId": 1, "type": "DEBIT", "description": "Spaced",
         "regex": "(?<=ETB\\s*)(?<amount>\\d+)"},
        {"bankId": 1, "type": "DEBIT", "description": "Broken", "regex": "(?<amount>\\d+"}
    ])j");
    patterns.close();

    const CliRun rules = runCli({u"--config"_s, config.path(), u"rules"_s},
                                QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(rules.exitCode, 0) << rules.err.toStdString();
    EXPECT_TRUE(rules.out.contains(u"Failed to compile: 1\n#3 Broken — "_s))
        << rules.out.toStdString();
    EXPECT_TRUE(rules.out.contains(u"On the JavaScript-exact matcher: 1\n"
                                   "#2 Spaced — a look-behind of unbounded length\n"_s))
        << rules.out.toStdString();
}
