#include <functional>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/user_rules_file.h"
#include "export/durable_file.h"
#include "parsing/user_rules.h"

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

// What stands at `path`: its bytes, or what else it is.
QByteArray standing(const QString &path)
{
    if (QFileInfo(path).isSymLink())
        return "a link to " + QFile::encodeName(QFileInfo(path).symLinkTarget());
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("nothing");
}

} // namespace

TEST(UserRulesFile, SavedRulesComeBackAndNoFileIsNoRules)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"nested/data/my_rules.json"_s);
    const LoadedUserRules none = loadUserRules(path);
    EXPECT_TRUE(none.rules.isEmpty());
    EXPECT_TRUE(none.error.isEmpty());

    const QList<UserRule> rules = {mine(u"got (?<amount>\\d+)"_s), mine(u"in (?<amount>\\d+)"_s)};
    ASSERT_TRUE(saveUserRules(rules, path, none.digest));
    const LoadedUserRules loaded = loadUserRules(path);
    EXPECT_EQ(loaded.rules, rules);
    EXPECT_TRUE(loaded.error.isEmpty());

    ASSERT_TRUE(saveUserRules(rules.mid(1), path, loaded.digest));
    EXPECT_EQ(loadUserRules(path).rules, rules.mid(1));
    EXPECT_FALSE(QFile::exists(path + u".tmp"_s));
}

TEST(UserRulesFile, ABrokenDocumentIsReportedNotThrown)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"my_rules.json"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"j([{"bankId": 1}])j");
    file.close();
    const LoadedUserRules loaded = loadUserRules(path);
    EXPECT_TRUE(loaded.rules.isEmpty());
    EXPECT_TRUE(loaded.error.startsWith(u"my rules, rule #1: "_s)) << loaded.error.toStdString();

    // A folder standing where the document goes cannot be replaced.
    const QString blocked = folder.filePath(u"blocked"_s);
    ASSERT_TRUE(QDir().mkpath(blocked));
    EXPECT_THROW(saveUserRules({mine(u"x"_s)}, blocked, {}), FileWriteError);
}

// A save over a document that is no longer the one that was read writes nothing, whatever
// the other writer did to it.
TEST(UserRulesFile, ASaveOverADocumentChangedSinceItWasReadWritesNothing)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"my_rules.json"_s);
    const QByteArray theirs = userRulesToJson({mine(u"theirs"_s)});
    const auto write = [&path](const QByteArray &content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    };
    const struct
    {
        const char *name;
        bool existed;
        std::function<void()> elsewhere;
    } cases[] = {
        {"written where there was none", false, [&] { write(theirs); }},
        {"rewritten", true, [&] { write(theirs + ' '); }},
        {"removed", true, [&] { ASSERT_TRUE(QFile::remove(path)); }},
        {"replaced by a dangling link", true,
         [&] { ASSERT_TRUE(QFile::remove(path) && QFile::link(u"/nowhere"_s, path)); }},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        QFile::remove(path);
        if (test.existed)
            write(theirs);
        const LoadedUserRules read = loadUserRules(path);
        test.elsewhere();
        const QByteArray before = standing(path);
        EXPECT_FALSE(saveUserRules({mine(u"ours"_s)}, path, read.digest));
        EXPECT_EQ(standing(path), before);
        QStringList leftovers =
            QDir(folder.path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
        leftovers.removeAll(u"my_rules.json"_s);
        EXPECT_EQ(leftovers, QStringList());
    }
}

namespace {

// One program's run of edits: each save adds an edit of its own to the rules it last read, and
// a save refused because the other program saved in between reads them again.
struct Saver
{
    int landed = 0;
    int refused = 0;
    QStringList failures;
    QStringList landedEdits;

    void run(const QString &path, const QString &name, int saves)
    {
        LoadedUserRules read = loadUserRules(path);
        for (int save = 0; save < saves; ++save) {
            const QString edit = u"%1 edit %2"_s.arg(name).arg(save);
            QList<UserRule> rules = read.rules;
            rules.append(mine(edit));
            try {
                if (const std::optional<QByteArray> saved =
                        saveUserRules(rules, path, read.digest)) {
                    ++landed;
                    landedEdits.append(edit);
                    read = {rules, {}, *saved};
                } else {
                    ++refused;
                    read = loadUserRules(path);
                }
            } catch (const FileWriteError &error) {
                failures.append(QString::fromUtf8(error.what()));
                read = loadUserRules(path);
            }
        }
    }
};

} // namespace

// Two programs saving the same document at once: every save either lands, and its edit stays
// until a save that read it replaces the document, or is refused; none fails and none is lost.
TEST(UserRulesFile, TwoProgramsSavingAtOnceLoseNoEdit)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"my_rules.json"_s);
    constexpr int saves = 250;
    Saver first;
    Saver second;
    {
        std::jthread one([&] { first.run(path, u"first"_s, saves); });
        std::jthread two([&] { second.run(path, u"second"_s, saves); });
    }
    EXPECT_EQ(first.failures, QStringList());
    EXPECT_EQ(second.failures, QStringList());
    EXPECT_EQ(first.landed + first.refused, saves);
    EXPECT_EQ(second.landed + second.refused, saves);

    // Every save builds on what it read, so the last document holds every edit that landed.
    QStringList onDisk;
    for (const UserRule &rule : loadUserRules(path).rules)
        onDisk.append(rule.rule.regex);
    QStringList landed = first.landedEdits + second.landedEdits;
    onDisk.sort();
    landed.sort();
    EXPECT_EQ(onDisk, landed) << first.landed << " and " << second.landed << " saves landed, "
                              << first.refused << " and " << second.refused << " were refused";
}
