#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "../messages/test_database.h"
#include "../support/cli_process.h"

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
    // The `j` delimiter is needed because the patterns contain `)"`, which would end a plain raw
    // string. The doubled backslash is JSON's escape, so the tool sees `\d`. Rules are numbered
    // from 1 by position: Spaced is #2 for its `\s*` inside a look-behind, and Broken is #3 for
    // its group that is never closed.
    patterns.write(R"j([
        {"bankId": 1, "type": "DEBIT", "description": "Plain", "regex": "paid (?<amount>\\d+)"},
        {"bankId": 1, "type": "DEBIT", "description": "Spaced",
         "regex": "(?<=ETB\\s*)(?<amount>\\d+)"},
        {"bankId": 1, "type": "DEBIT", "description": "Broken", "regex": "(?<amount>\\d+"}
    ])j");
    // Flushes the buffered text to disk; the tool reads the file while this object is still alive.
    patterns.close();

    const CliRun rules = runCli({u"--config"_s, config.path(), u"rules"_s},
                                QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(rules.exitCode, 0) << rules.err.toStdString();
    // The count and the first entry are matched as one piece, so another broken rule would fail
    // the test. The text stops at the dash because the reason after it is the regex engine's own
    // wording.
    EXPECT_TRUE(rules.out.contains(u"Failed to compile: 1\n#3 Broken — "_s))
        << rules.out.toStdString();
    EXPECT_TRUE(rules.out.contains(u"On the JavaScript-exact matcher: 1\n"
                                   "#2 Spaced — a look-behind of unbounded length\n"_s))
        << rules.out.toStdString();
}

namespace {

// Three messages of one bank and two shipped rules, in a folder with a home of its own for
// preferences and the user's rules:
//   #1 "paid 100 to a shop" — parsed by the first rule
//   #2 "you got 250 today" — parsed by no rule
//   #3 "received 30 from Abebe" — parsed by the second rule
class DraftsOnASmallDatabase : public ::testing::Test
{
protected:
    // A failed assertion here makes GoogleTest skip the test body, so no test runs on a folder
    // without banks.
    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(KORVIS_SOURCE_DIR "/resources/banks.json"),
                                m_folder.filePath(u"banks.json"_s)));
        writeFile(m_folder.filePath(u"sms_patterns.json"_s), R"j([
            {"bankId": 1, "type": "DEBIT", "description": "Paid", "regex": "paid (?<amount>\\d+)"},
            {"bankId": 1, "type": "CREDIT", "description": "Received",
             "regex": "received (?<amount>\\d+) from"}
        ])j");
        // Local to SetUp, so the object is gone before any test lets the tool open the same file.
        TestDatabase messages(databasePath());
        const qint64 bank = messages.addHandle(u"CBE"_s);
        const QString bodies[] = {u"paid 100 to a shop"_s, u"you got 250 today"_s,
                                  u"received 30 from Abebe"_s};
        for (qint64 row = 1; row <= 3; ++row) {
            // Row ids start at 1, hence `row - 1` for the body. The dates are one unit apart, so
            // the messages have the same order by date as by row id.
            messages.addMessage({.rowId = row,
                                 .handleId = bank,
                                 .text = bodies[row - 1],
                                 .date = 700'000'000'000'000'000 + row});
        }
    }

    QString databasePath() const { return m_folder.filePath(u"chat.db"_s); }
    // Lies below the `home` folder that run() sets as configuration and data home. Change the two
    // together, or the tool will not find the rules written here.
    QString userRulesPath() const
    {
        return m_folder.filePath(u"home/Korvis/Korvis Export/my_rules.json"_s);
    }

    // Creates missing parent folders first, since `home` does not exist after SetUp. Opening for
    // writing truncates, so a loop can write one case's document over the last. The content
    // reaches the disk when `file` is destroyed on return.
    static void writeFile(const QString &path, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(content);
    }

    // Puts the fixture's folder and database ahead of the given arguments and keeps the tool away
    // from the preferences and rules of whoever runs the tests.
    CliRun run(QStringList arguments) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_CONFIG_HOME"_s, m_folder.filePath(u"home"_s));
        environment.insert(u"XDG_DATA_HOME"_s, m_folder.filePath(u"home"_s));
        arguments =
            QStringList{u"--config"_s, m_folder.path(), u"--db"_s, databasePath()} + arguments;
        return runCli(arguments, environment);
    }

private:
    // GoogleTest makes a new fixture object for each test, so the folder is never shared and is
    // removed with the object.
    QTemporaryDir m_folder;
};

// Collects the ids, which the report holds as strings, in the report's order, so comparing the
// result is sensitive to order. A missing key throws and fails the test.
std::vector<std::string> idsOf(const nlohmann::json &group)
{
    std::vector<std::string> ids;
    for (const nlohmann::json &message : group.at("messages"))
        ids.push_back(message.at("id").get<std::string>());
    return ids;
}

} // namespace

// The draft is tried where it would stand: after the bank's rules it only picks up what they
// leave, before them it takes over what a later rule parsed.
TEST_F(DraftsOnASmallDatabase, TryCountsWhatTheDraftWouldChangeWhereItStands)
{
    const struct
    {
        QStringList placement;
        std::vector<std::string> newlyParsed, takenOver, leftToEarlier;
    } cases[] = {
        {{}, {"2"}, {}, {"3"}},
        {{u"--before"_s}, {"2"}, {"3"}, {}},
    };
    for (const auto &test : cases) {
        const CliRun tried = run(QStringList{u"try"_s, u"--bank"_s, u"1"_s, u"--pattern"_s,
                                             u"(?:got|received) (?<amount>\\d+)"_s, u"--json"_s}
                                 + test.placement);
        ASSERT_EQ(tried.exitCode, 0) << tried.err.toStdString();
        const nlohmann::json report = nlohmann::json::parse(tried.out.toStdString());
        EXPECT_EQ(report.at("tried"), 3);
        EXPECT_EQ(report.at("gaveUp"), 0);
        // The draft has no place in the documents yet, so its examples name no rule.
        EXPECT_FALSE(report.at("newlyParsed").at("messages").at(0).at("verdict").contains("rule"));
        EXPECT_EQ(idsOf(report.at("newlyParsed")), test.newlyParsed);
        EXPECT_EQ(idsOf(report.at("takenOver")), test.takenOver);
        EXPECT_EQ(idsOf(report.at("leftToEarlier")), test.leftToEarlier);
        const nlohmann::json &example = report.at("newlyParsed").at("messages").at(0);
        EXPECT_EQ(example.at("text"), "you got [amount: 250] today") << example.dump();
    }

    // The bank by its number, or as the window shows it: by name or code.
    for (const QString &bank : {u"1"_s, u"CBE"_s, u"cbe"_s}) {
        const CliRun text = run({u"try"_s, u"--bank"_s, bank, u"--pattern"_s,
                                 u"got (?<amount>\\d+)"_s, u"--type"_s, u"CREDIT"_s});
        EXPECT_EQ(text.exitCode, 0) << bank.toStdString() << ": " << text.err.toStdString();
        EXPECT_TRUE(text.out.startsWith(u"Tried on 3 message(s) of CBE.\nWould newly parse: 1\n"_s))
            << bank.toStdString() << ": " << text.out.toStdString();
    }
}

TEST_F(DraftsOnASmallDatabase, TryRefusesAnIncompleteOrBrokenDraft)
{
    const struct
    {
        QStringList arguments;
        QString errorPart;
    } cases[] = {
        {{u"try"_s, u"--pattern"_s, u"x"_s}, u"--bank BANK"_s},
        {{u"try"_s, u"--bank"_s, u"one"_s, u"--pattern"_s, u"x"_s}, u"no bank one"_s},
        {{u"try"_s, u"--bank"_s, u"1"_s}, u"--pattern P"_s},
        {{u"try"_s, u"--bank"_s, u"999"_s, u"--pattern"_s, u"x"_s}, u"no bank 999"_s},
        {{u"try"_s, u"--bank"_s, u"1"_s, u"--pattern"_s, u"(?<amount>\\d+"_s}, u"--pattern: "_s},
    };
    for (const auto &test : cases) {
        const CliRun tried = run(test.arguments);
        EXPECT_EQ(tried.exitCode, 2) << test.arguments.join(u' ').toStdString();
        EXPECT_TRUE(tried.err.contains(test.errorPart))
            << test.arguments.join(u' ').toStdString() << ": " << tried.err.toStdString();
    }
}

// The user's own rules take part in every load, where they were placed; a disabled one does
// not, and a broken document costs only the user's rules.
TEST_F(DraftsOnASmallDatabase, UserRulesJoinTheLoadAndTheRuleList)
{
    // Placed after, Got is offered just the message that Paid and Received leave, so 1 of 1.
    // Placed before, Any matches every number and takes all 3, leaving Paid with 0 of 0 and the
    // number 2. Disabled or broken, the shipped rules work alone: Paid takes 1 of 3, Received 1 of
    // the remaining 2, and 2 are parsed.
    const struct
    {
        const char *name;
        QByteArray document;
        int parsed;
        QString rulesPart;
        QString warningPart;
    } cases[] = {
        {"after",
         R"j([{"bankId": 1, "type": "CREDIT", "description": "Got", "regex": "got (?<amount>\\d+)"}])j",
         3,
         u"#3 Got (mine): 1 of 1 tried\n"_s,
         {}},
        {"before",
         R"j([{"bankId": 1, "type": "CREDIT", "description": "Any", "regex": "(?<amount>\\d+)",
               "placement": "before"}])j",
         3,
         u"#1 Any (mine): 3 of 3 tried\n#2 Paid: 0 of 0 tried\n"_s,
         {}},
        {"disabled",
         R"j([{"bankId": 1, "type": "CREDIT", "description": "Got", "regex": "got (?<amount>\\d+)",
               "enabled": false}])j",
         2,
         u"#1 Paid: 1 of 3 tried\n#2 Received: 1 of 2 tried\n"_s,
         {}},
        {"broken", "[{\"bankId\": 1,", 2, u"#2 Received: 1 of 2 tried\n"_s,
         u"Your own rules couldn’t be used"_s},
    };
    for (const auto &test : cases) {
        writeFile(userRulesPath(), test.document);
        const CliRun scanned = run({u"scan"_s, u"--json"_s});
        ASSERT_EQ(scanned.exitCode, 0) << test.name << ": " << scanned.err.toStdString();
        EXPECT_EQ(nlohmann::json::parse(scanned.out.toStdString()).at("parsed"), test.parsed)
            << test.name;
        // Compares two truths, so a warning that appears where none is expected fails as well. The
        // scan itself must succeed either way.
        EXPECT_EQ(scanned.err.contains(u"Your own rules couldn’t be used"_s),
                  !test.warningPart.isEmpty())
            << test.name << ": " << scanned.err.toStdString();

        const CliRun rules = run({u"rules"_s});
        ASSERT_EQ(rules.exitCode, 0) << test.name << ": " << rules.err.toStdString();
        EXPECT_TRUE(rules.out.contains(test.rulesPart))
            << test.name << ": " << rules.out.toStdString();
    }
}
