#include <algorithm>

#include <gtest/gtest.h>

#include "app/app_model.h"
#include "app/user_rules_file.h"
#include "app_model_fixture.h"

using namespace korvis;
using namespace korvis::testing;
using namespace Qt::StringLiterals;

namespace {

UserRule gotRule()
{
    UserRule rule;
    rule.rule.bankId = 1;
    rule.rule.type = u"CREDIT"_s;
    rule.rule.description = u"Got"_s;
    rule.rule.regex = u"got (?<amount>\\d+)"_s;
    return rule;
}

class UserRulesInTheModel : public AppModelTest
{
protected:
    // "paid 12" is parsed by the shipped rule, "got 7" by no rule yet. A second model reads
    // the first one's database.
    std::unique_ptr<AppModel> loadedModel(QSettings *settings, const QString &userRulesPath)
    {
        const QString path = folder.filePath(u"chat.db"_s);
        if (!QFile::exists(path)) {
            TestDatabase database(path);
            const qint64 bank = database.addHandle(u"CBE"_s);
            database.addMessage({1, bank, u"paid 12"_s, {}, 1'000'000'000});
            database.addMessage({2, bank, u"got 7"_s, {}, 2'000'000'000});
        }
        auto appModel = std::make_unique<AppModel>(
            withUserRules(ConfigDocuments{banks, rules}, userRulesPath), settings);
        appModel->setDatabasePath(path);
        loadToEnd(*appModel);
        return appModel;
    }

    static qsizetype parsed(const AppModel &appModel) { return appModel.stats().parsed; }
};

} // namespace

// Adding a rule keeps it in its document and loads again, so the message it parses is parsed
// on screen and in every file made from the load; turning it off undoes that.
TEST_F(UserRulesInTheModel, ChangedRulesAreKeptAndTheLoadFollowsThem)
{
    const QString document = folder.filePath(u"data/my_rules.json"_s);
    auto settings = preferences();
    auto appModel = loadedModel(settings.get(), document);
    ASSERT_EQ(parsed(*appModel), 1);

    const auto change = [&](const QList<UserRule> &rules) {
        bool accepted = false;
        runToEnd(*appModel, &AppModel::loadFinished,
                 [&] { accepted = appModel->setUserRules(rules); });
        return accepted;
    };
    ASSERT_TRUE(change({gotRule()}));
    EXPECT_EQ(parsed(*appModel), 2);
    EXPECT_EQ(loadUserRules(document).rules, QList<UserRule>{gotRule()});
    ASSERT_EQ(appModel->ruleStatistics().size(), 2u);
    EXPECT_EQ(appModel->ruleStatistics()[1].parsed, 1);
    EXPECT_EQ(appModel->config().patterns()[1].userRuleIndex, 0);

    UserRule disabled = gotRule();
    disabled.enabled = false;
    ASSERT_TRUE(change({disabled}));
    EXPECT_EQ(parsed(*appModel), 1);
    EXPECT_EQ(loadUserRules(document).rules, QList<UserRule>{disabled});
}

// A document that could not be read is moved aside, never overwritten, by the first change.
TEST_F(UserRulesInTheModel, AnUnreadableDocumentIsKeptAsideWhenRulesAreSaved)
{
    const QString document = folder.filePath(u"my_rules.json"_s);
    const QByteArray broken = "[{\"bankId\": 1,";
    {
        QFile file(document);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(broken);
    }
    auto settings = preferences();
    auto appModel = loadedModel(settings.get(), document);
    EXPECT_FALSE(appModel->documents().userRulesProblem.isEmpty());
    EXPECT_EQ(parsed(*appModel), 1); // the shipped rule still works

    runToEnd(*appModel, &AppModel::loadFinished,
             [&] { ASSERT_TRUE(appModel->setUserRules({gotRule()})); });
    QFile aside(document + u".broken"_s);
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), broken);
    EXPECT_EQ(loadUserRules(document).rules, QList<UserRule>{gotRule()});
    EXPECT_TRUE(appModel->documents().userRulesProblem.isEmpty());
}

// Nothing changes when the document cannot be written: the rules, the configuration and the
// verdicts stay as they were, and the log says why.
TEST_F(UserRulesInTheModel, ADocumentThatCannotBeWrittenChangesNothing)
{
    // A file stands where the document's folder goes.
    QFile blocker(folder.filePath(u"data"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    auto settings = preferences();
    auto appModel = loadedModel(settings.get(), folder.filePath(u"data/my_rules.json"_s));
    EXPECT_FALSE(appModel->setUserRules({gotRule()}));
    EXPECT_TRUE(appModel->documents().userRules.isEmpty());
    EXPECT_EQ(appModel->config().patterns().size(), 1u);
    EXPECT_TRUE(appModel->logs().first().message.startsWith(u"Your rules couldn’t be saved"_s));
    EXPECT_EQ(parsed(*appModel), 1);
}

// Another window saved the document after this one read it: this save is refused, nothing is
// written, and the model holds, and loads with, the rules on disk, over which it then saves.
TEST_F(UserRulesInTheModel, ASaveOverRulesChangedElsewhereIsRefusedAndReadsThemAgain)
{
    const QString document = folder.filePath(u"my_rules.json"_s);
    auto settings = preferences();
    auto appModel = loadedModel(settings.get(), document);
    auto otherWindow = loadedModel(settings.get(), document);
    runToEnd(*otherWindow, &AppModel::loadFinished,
             [&] { ASSERT_TRUE(otherWindow->setUserRules({gotRule()})); });
    ASSERT_EQ(parsed(*appModel), 1);

    UserRule mineToo = gotRule();
    mineToo.rule.regex = u"received (?<amount>\\d+)"_s;
    runToEnd(*appModel, &AppModel::loadFinished,
             [&] { EXPECT_FALSE(appModel->setUserRules({mineToo})); });
    const QList<LogEntry> logs = appModel->logs();
    const auto refusal = std::find_if(logs.begin(), logs.end(), [](const LogEntry &entry) {
        return entry.message == u"Your rules were changed elsewhere; they have been read again."_s;
    });
    ASSERT_NE(refusal, logs.end()) << logLines(*appModel).join(u'\n').toStdString();
    EXPECT_EQ(refusal->level, LogLevel::warn);
    EXPECT_EQ(loadUserRules(document).rules, QList<UserRule>{gotRule()});
    EXPECT_EQ(appModel->documents().userRules, QList<UserRule>{gotRule()});
    EXPECT_EQ(parsed(*appModel), 2); // "got 7" by the rule read again

    runToEnd(*appModel, &AppModel::loadFinished, [&] {
        EXPECT_TRUE(appModel->setUserRules({gotRule(), mineToo}));
    });
    EXPECT_EQ(loadUserRules(document).rules, (QList<UserRule>{gotRule(), mineToo}));
}
