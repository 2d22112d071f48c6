/*
 * Checks how a bank catalog built from JSON answers two different questions: which bank sent a
 * message, and which bank a person has named. Both go through a token of ASCII letters and digits,
 * but a sender matches when its token contains a code's token, while a typed name must match
 * whole. When several banks fit, the one earliest in the document wins. The last tests cover
 * reading itself: which JSON types each key accepts, how a missing key differs from an empty one,
 * and how an error points to the bank at fault.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "parsing/bank.h"
#include "parsing/config_error.h"

using namespace korvis;
using nlohmann::json;
using namespace Qt::StringLiterals;

namespace {

// Malformed text already fails in json::parse, before any catalog code runs, so documents given
// here have to be valid JSON.
BankCatalog catalogOf(const char *document)
{
    return BankCatalog::fromJson(json::parse(document));
}

// Turns the pointer from resolve() into an optional id, so that a miss compares as nullopt and is
// never dereferenced.
std::optional<qint64> resolvedId(const BankCatalog &catalog, const QString &sender)
{
    const Bank *bank = catalog.resolve(sender);
    return bank ? std::optional<qint64>(bank->id) : std::nullopt;
}

} // namespace

TEST(BankCatalogToken, KeepsLowerCasedAsciiLettersAndDigits)
{
    // Characters outside ASCII are dropped, not folded: the é of "Café24" disappears and leaves
    // "caf24". A text with nothing left to keep equals QString(), since Qt compares null and empty
    // strings as equal.
    const std::pair<QString, QString> cases[] = {
        {u"ABC"_s, u"abc"_s},
        {u"A.B.C."_s, u"abc"_s},
        {u"abc "_s, u"abc"_s},
        {u"+251 911 234 567"_s, u"251911234567"_s},
        {u"ንግድ ባንክ"_s, QString()},
        {u"Zeta-Bank"_s, u"zetabank"_s},
        {u"Café24"_s, u"caf24"_s},
        // Full lower-casing: the Kelvin sign becomes an ASCII k, U+0130 an i and a dot.
        {u"\u212A1"_s, u"k1"_s},
        {u"\u0130D"_s, u"id"_s},
        {QString(), QString()},
    };
    for (const auto &[text, token] : cases)
        EXPECT_EQ(BankCatalog::token(text), token) << text.toStdString();
}

TEST(BankCatalogResolve, FollowsContainmentInCatalogOrder)
{
    // Codes may be JSON numbers, so 8994 is matched as the text "8994". A bank without codes, like
    // the last one, is valid but cannot be resolved from a sender.
    const BankCatalog catalog = catalogOf(R"([
        {"id": 1, "shortName": "Zeta", "codes": ["ZETABANK", "zeta"]},
        {"id": 2, "shortName": "Long", "codes": ["Zeta Bank Alerts"]},
        {"id": 3, "shortName": "Short", "codes": [8994, "!!!"]},
        {"id": 4, "shortName": "Alpha", "codes": ["alpha"]},
        {"id": 5, "shortName": "Beta", "codes": ["beta"]},
        {"id": 6, "shortName": "NoCodes"}
    ])");
    // "+251 8994" becomes "2518994", which contains "8994", so bank 3 is found. "AlphaBeta" and
    // "BetaAlpha" both contain the codes of banks 4 and 5, and bank 4 stands first.
    const std::pair<QString, std::optional<qint64>> cases[] = {
        {u"Zeta-Bank"_s, 1},
        {u"ZetaBank"_s, 1},
        {u"8994"_s, 3},
        {u"+251 8994"_s, 3},
        {u"AlphaBeta"_s, 4},
        {u"BetaAlpha"_s, 4}, // document order decides, not position in the sender
        {u"BETA-ALERT"_s, 5},
        {QString(), std::nullopt},
        {u"!!!"_s, std::nullopt}, // a punctuation code has an empty token and never matches
        {u"ንግድ"_s, std::nullopt},
        {u"Unknown"_s, std::nullopt},
    };
    for (const auto &[sender, expected] : cases)
        EXPECT_EQ(resolvedId(catalog, sender), expected) << sender.toStdString();
}

// A bank named by a person (the tool's --bank) is found by its short name or a code, whole and
// as a token; a part of one finds nothing, unlike a sender that contains a code.
TEST(BankCatalogNamed, FindsAShortNameOrACodeWhole)
{
    // Bank 13 stands first and its token "cbebirr" contains "cbe", so "CBE" reaches bank 1 only if
    // names are compared whole.
    const BankCatalog catalog = catalogOf(R"([
        {"id": 13, "shortName": "CBE Birr", "codes": ["CBEBirr", 847]},
        {"id": 1, "shortName": "CBE", "codes": ["CBE"]},
        {"id": 3, "shortName": "Short", "codes": ["!!!"]}
    ])");
    // Bank 3 is found by its short name, yet "!!!" finds nothing although it is written there as a
    // code, because its token is empty.
    const std::pair<QString, std::optional<qint64>> cases[] = {
        {u"CBE"_s, 1},
        {u"cbe"_s, 1},
        {u"CBE Birr"_s, 13},
        {u"cbe-birr"_s, 13},
        {u"847"_s, 13},
        {u"short"_s, 3},
        {u"Birr"_s, std::nullopt},
        {u"!!!"_s, std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto &[text, expected] : cases) {
        const Bank *bank = catalog.named(text);
        EXPECT_EQ(bank ? std::optional(bank->id) : std::nullopt, expected) << text.toStdString();
    }
}

// The letters of a tag name the phone's folder; a code they happen to contain is not the
// sender's.
TEST(BankCatalogResolve, LeavesTheFilterTagOut)
{
    // The code "FT" stands first on purpose: if the tag were kept, "CBE(smsft)" would become
    // "cbesmsft", contain "ft" and resolve to bank 1 instead of 2.
    const BankCatalog catalog = catalogOf(R"([
        {"id": 1, "codes": ["FT"]}, {"id": 2, "codes": ["CBE"]}, {"id": 3, "codes": ["127"]}])");
    const std::pair<QString, std::optional<qint64>> cases[] = {
        {u"CBE(smsft)"_s, 2},
        {u"CBE"_s, 2},
        {u"127(smsft_fi)"_s, 3},
        {u"(smsft)"_s, std::nullopt},
        {u"ACME(smsft)"_s, std::nullopt},
        // Not a tag, so its letters count.
        {u"ACME(SMSFT)"_s, 1},
    };
    for (const auto &[sender, expected] : cases)
        EXPECT_EQ(resolvedId(catalog, sender), expected) << sender.toStdString();
}

TEST(BankCatalogResolve, LongerCodeDoesNotMatchShorterSender)
{
    // Containment runs one way only. "zetabank" is part of the code's token "zetabankalerts" but
    // does not contain it, whereas "zetabankalerts24" does.
    const BankCatalog catalog = catalogOf(R"([{"id": 2, "codes": ["Zeta Bank Alerts"]}])");
    EXPECT_EQ(resolvedId(catalog, u"ZetaBank"_s), std::nullopt);
    EXPECT_EQ(resolvedId(catalog, u"ZETA BANK ALERTS 24"_s), 2);
}

TEST(BankCatalogResolve, EmptyCatalogResolvesNothing)
{
    EXPECT_EQ(catalogOf("[]").resolve(u"CBE"), nullptr);
}

TEST(BankCatalogLookup, FirstBankWithTheIdWins)
{
    // A repeated id is accepted when the catalog is read; the later bank is merely hidden from
    // lookup by id.
    const BankCatalog catalog = catalogOf(R"([
        {"id": 7, "shortName": "First"}, {"id": 7, "shortName": "Second"}])");
    ASSERT_NE(catalog.bank(7), nullptr);
    EXPECT_EQ(catalog.bank(7)->shortName, u"First"_s);
    EXPECT_EQ(catalog.bank(8), nullptr);
}

TEST(BankFromJson, ReadsEveryKeyAndKeepsAbsenceDistinct)
{
    // Elements of codes and colors that are numbers or booleans become their JSON text, so 8994
    // and true read as "8994" and "true".
    const Bank full = Bank::fromJson(json::parse(R"({
        "id": 4, "name": "Full Bank", "shortName": "FB", "codes": ["FB", 8994, true, false],
        "maskPattern": 4, "uniformMasking": true, "colors": ["#112233", 7]})"));
    EXPECT_EQ(full.id, 4);
    EXPECT_EQ(full.shortName, u"FB"_s);
    EXPECT_EQ(full.codes, (QStringList{u"FB"_s, u"8994"_s, u"true"_s, u"false"_s}));
    EXPECT_EQ(full.maskPattern, 4);
    EXPECT_EQ(full.uniformMasking, true);
    EXPECT_EQ(full.colors, (QStringList{u"#112233"_s, u"7"_s}));

    // A null shortName reads like a missing one. Missing codes give an empty list, while the
    // optional members stay unset.
    const Bank bare = Bank::fromJson(json::parse(R"({"id": 5, "shortName": null})"));
    EXPECT_EQ(bare.shortName, QString());
    EXPECT_TRUE(bare.codes.isEmpty());
    EXPECT_FALSE(bare.maskPattern.has_value());
    EXPECT_FALSE(bare.uniformMasking.has_value());
    EXPECT_FALSE(bare.colors.has_value());

    // An empty colors array is a value of its own, unlike the missing key above, so the optional
    // must be set and hold an empty list.
    const Bank emptyColors = Bank::fromJson(json::parse(R"({"id": 6, "colors": []})"));
    ASSERT_TRUE(emptyColors.colors.has_value());
    EXPECT_TRUE(emptyColors.colors->isEmpty());
}

TEST(BankFromJson, StrictKeysRejectOtherTypes)
{
    // 3.0 and 1e2 are whole numbers, but the JSON library stores them as floating point, and an id
    // has to be an integer.
    const char *invalid[] = {
        R"({})",
        R"({"id": null})",
        R"({"id": 3.0})",
        R"({"id": "3"})",
        R"({"id": 1e2})",
        R"({"id": -9223372036854775808})", // a message's "no bank"
        R"({"id": 1, "name": 5})",
        R"({"id": 1, "shortName": ["x"]})",
        R"({"id": 1, "codes": "CBE"})",
        R"({"id": 1, "maskPattern": 4.5})",
        R"({"id": 1, "maskPattern": "4"})",
        R"({"id": 1, "uniformMasking": "true"})",
        R"({"id": 1, "colors": "#fff"})",
        R"([1])",
    };
    for (const char *document : invalid)
        EXPECT_THROW(Bank::fromJson(json::parse(document)), ConfigError) << document;
}

TEST(BankCatalogFromJson, NamesTheFaultyBank)
{
    try {
        // Banks are counted from 1 in the message, so the second element is "#2"; the first is
        // valid and must not be blamed.
        catalogOf(R"([{"id": 1}, {"id": "2"}])");
        FAIL() << "expected a ConfigError";
    } catch (const ConfigError &error) {
        EXPECT_STREQ(error.what(), "banks.json, bank #2: \"id\" must be an integer number");
    }
}
