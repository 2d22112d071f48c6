/*
 * Takes user rules through a save to disk and a load back, and pins how each side fails: loading
 * returns no rules and an error text, saving throws. Each test works in its own temporary folder.
 */
#include "app/user_rules_file.h"
#include "export/durable_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvis;
using namespace Qt::StringLiterals;

namespace {

UserRule mine(const QString &regex)
{
    UserRule rule;
    rule.rule.bankId = 1;
    rule.rule.type = u"CREDIT"_s;
    rule.rule.regex = regex;
    return rule;
}

} // namespace

TEST(UserRulesFile, SavedRulesComeBackAndNoFileIsNoRules)
{
    QTemporaryDir folder;
    // Neither nested nor data exists yet, so the first save must create both, and loading before
    // it must not count as an error.
    const QString path = folder.filePath(u"nested/data/my_rules.json"_s);
    const LoadedUserRules none = loadUserRules(path);
    EXPECT_TRUE(none.rules.isEmpty());
    EXPECT_TRUE(none.error.isEmpty());

    const QList<UserRule> rules = {mine(u"got (?<amount>\\d+)"_s), mine(u"in (?<amount>\\d+)"_s)};
    saveUserRules(rules, path);
    const LoadedUserRules loaded = loadUserRules(path);
    EXPECT_EQ(loaded.rules, rules);
    EXPECT_TRUE(loaded.error.isEmpty());

    // Saving over an existing document must replace it: only the second rule may come back, with
    // no temporary file left beside it.
    saveUserRules(rules.mid(1), path);
    EXPECT_EQ(loadUserRules(path).rules, rules.mid(1));
    EXPECT_FALSE(QFile::exists(path + u".tmp"_s));
}

TEST(UserRulesFile, ABrokenDocumentIsReportedNotThrown)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"my_rules.json"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Well-formed JSON whose only rule lacks its other fields; the message counts rules from 1.
    file.write(R"j([{"bankId": 1}])j");
    // Closing flushes the buffered bytes, so the load below sees the whole text.
    file.close();
    const LoadedUserRules loaded = loadUserRules(path);
    EXPECT_TRUE(loaded.rules.isEmpty());
    EXPECT_TRUE(loaded.error.startsWith(u"my rules, rule #1: "_s)) << loaded.error.toStdString();

    // A folder standing where the document goes cannot be replaced.
    const QString blocked = folder.filePath(u"blocked"_s);
    ASSERT_TRUE(QDir().mkpath(blocked));
    EXPECT_THROW(saveUserRules({mine(u"x"_s)}, blocked), FileWriteError);
}
