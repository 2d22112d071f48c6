/*
 * Checks EcmaRegex, which runs JavaScript patterns on PCRE2 or on a backtracking matcher, against
 * the results Node gives. The fixture test turns each JSON case into a compile and a match, writes
 * the outcome back as JSON and compares it with the recorded one, once per engine setting. The
 * other tests pin single rules by hand: why a pattern leaves PCRE2, how groups are numbered, how
 * unset differs from empty, when a search gives up, and that one compiled regex serves several
 * threads. One test also hands the translated pattern straight to PCRE2.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QString>
#include <QStringDecoder>

#include "parsing/ecma/regex.h"

// Has to stand before pcre2.h, which refuses to compile without it. The value 16 makes the plain
// names, such as pcre2_compile, stand for the functions on 16-bit units, the size of a QString
// unit.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <pcre2.h>

namespace korvis {
namespace {

using Json = nlohmann::json;

// A fixture text is either a JSON string or an object whose "units" lists UTF-16 code units. The
// second form can hold what valid UTF-8 cannot, such as a lone surrogate, so the units are
// appended one by one without any check that they pair up.
QString textOf(const Json &value)
{
    if (value.is_string()) {
        // Keep a leading U+FEFF: it is part of several inputs.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        return decoder(QByteArray::fromStdString(value.get<std::string>()));
    }
    QString text;
    for (const Json &unit : value.at("units"))
        text.append(QChar(char16_t(unit.get<int>())));
    return text;
}

// Reads i, m and s and ignores any other flag letter. exactMatcherOnly keeps its default here;
// actualResult sets it afterwards.
EcmaRegexOptions optionsOf(const std::string &flags)
{
    EcmaRegexOptions options;
    options.ignoreCase = flags.find('i') != std::string::npos;
    options.multiline = flags.find('m') != std::string::npos;
    options.dotAll = flags.find('s') != std::string::npos;
    return options;
}

std::string visible(const QString &text)
{
    std::string result;
    for (QChar unit : text) {
        const char16_t value = unit.unicode();
        if (value >= 0x20 && value < 0x7F) {
            result.push_back(char(value));
        } else {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(value));
            result += buffer;
        }
    }
    return result;
}

// An unset group gives null and a set one [start, end], so a group that matched empty at 3 gives
// [3,3] and stays distinct from one that took no part.
Json spanOf(const EcmaMatch &match, int group)
{
    if (!match.hasCaptured(group))
        return nullptr;
    return Json::array({match.capturedStart(group), match.capturedEnd(group)});
}

// What EcmaRegex gives for one fixture case, in the fixture's own shape.
Json actualResult(const Json &entry, bool exactMatcherOnly)
{
    const QString pattern = textOf(entry.at("pattern"));
    const QString input = textOf(entry.at("input"));
    // Lives outside the try block because the match and the group names below need it. It holds a
    // value from there on, since the catch branch returns.
    std::optional<EcmaRegex> regex;
    try {
        EcmaRegexOptions options = optionsOf(entry.at("flags").get<std::string>());
        options.exactMatcherOnly = exactMatcherOnly;
        regex = EcmaRegex::compile(pattern, options);
    } catch (const EcmaSyntaxError &error) {
        return Json{{"error", error.what()}};
    }
    const EcmaMatch match = regex->match(input, entry.at("from").get<qsizetype>());
    if (!match)
        return Json{{"match", nullptr}};
    // Starts as an explicit array and takes group 0, the whole match, first, so a match gives one
    // entry more than the pattern has captures.
    Json groups = Json::array();
    for (int group = 0; group < match.groupCount(); ++group)
        groups.push_back(spanOf(match, group));
    // Json::object() matters for patterns without named groups: a default Json is null and would
    // not equal an empty object.
    Json named = Json::object();
    for (const QString &name : regex->groupNames())
        named[name.toStdString()] = spanOf(match, regex->groupNumber(name));
    Json result{{"index", match.capturedStart(0)}, {"groups", groups}, {"named", named}};
    // The extra key makes the result unequal to an entry with just index, groups and named, so a
    // disagreement between the regex and its match about the group count fails the case even when
    // the spans agree.
    if (regex->captureCount() + 1 != match.groupCount())
        result["groupCountMismatch"] = true;
    return Json{{"match", result}};
}

// For a pattern that must not compile, only the presence of an error counts, as the wording need
// not be Node's. The test for an error comes before at("match"), which throws when the key is
// absent.
bool sameOutcome(const Json &expected, const Json &actual)
{
    if (expected.contains("error"))
        return actual.contains("error");
    return !actual.contains("error") && expected.at("match") == actual.at("match");
}

// A file that cannot be opened gives a null Json, which the caller's is_object() assertion
// reports; malformed JSON throws from parse instead.
Json loadFixture()
{
    std::ifstream file(KORVIS_TEST_DATA_DIR "/ecma_regex_fixture/cases.json");
    if (!file)
        return Json();
    return Json::parse(file);
}

// Every case on the engine the pattern is routed to, and again on the backtracking matcher: both
// agree with Node, and so with each other on the patterns PCRE2 runs.
TEST(EcmaRegexFixture, BothEnginesAgreeWithNodeOnEveryCase)
{
    const Json fixture = loadFixture();
    ASSERT_TRUE(fixture.is_object()) << "cases.json is missing";
    const Json &cases = fixture.at("cases");
    // An empty list would let the loop below pass without comparing anything.
    ASSERT_FALSE(cases.empty());
    for (const Json &entry : cases) {
        const Json expected = entry.at("expected");
        for (const bool exact : {false, true}) {
            const Json actual = actualResult(entry, exact);
            EXPECT_TRUE(sameOutcome(expected, actual))
                << "[" << entry.at("section").get<std::string>() << "] /"
                << visible(textOf(entry.at("pattern"))) << "/"
                << entry.at("flags").get<std::string>() << " on \""
                << visible(textOf(entry.at("input"))) << "\" from " << entry.at("from").get<int>()
                << (exact ? " on the backtracking matcher" : "")
                << "\n  node:      " << expected.dump() << "\n  EcmaRegex: " << actual.dump();
        }
    }
}

// Each source has to throw from compile. Forms such as a++ or (?>atomic) mean something to PCRE2
// but are syntax errors in JavaScript, so handing them through would accept rules that Node
// rejects. The reason must be a single, non-empty line.
TEST(EcmaRegex, PcreOnlySyntaxMakesTheRuleBroken)
{
    for (const char *source : {"(?i)amount", "a++", "(?>atomic)", "(?P<name>x)", "(?#note)x",
                               "(?|a|b)", "(?<n>a)(?<n>b)", "x{2,1}"}) {
        try {
            EcmaRegex::compile(QString::fromUtf8(source));
            ADD_FAILURE() << source << " compiled";
        } catch (const EcmaSyntaxError &error) {
            const std::string reason = error.what();
            EXPECT_FALSE(reason.empty()) << source;
            EXPECT_EQ(reason.find('\n'), std::string::npos) << source;
        }
    }
}

// What PCRE2 cannot express runs on the backtracking matcher, says why, and captures what
// JavaScript captures (the expectations are Node's).
TEST(EcmaRegex, PatternsPcreCannotExpressRunOnTheExactMatcher)
{
    // JavaScript matches a look-behind from right to left, which decides its captures. For
    // (?<=(\d+)(\d+))$ on 1053 the right group goes first and greedily takes 053, leaving 1 to the
    // left one.
    const struct
    {
        QString pattern;
        QString subject;
        const char *reason;                         // empty: the pattern stays on PCRE2
        // nullopt is a group that ends unset. In (?:(x?)|b){2}c on bc, the first round matches
        // empty through group 1, the second takes b; each round clears the captures inside the
        // group, so group 1 ends unset.
        std::vector<std::optional<QString>> groups; // from group 0; empty: no match
    } cases[] = {
        {QStringLiteral("(?<=ETB\\s*)(?<amount>\\d[\\d,]*(?:\\.\\d+)?)"),
         QStringLiteral("Paid ETB  1,234.50 to X"),
         "a look-behind of unbounded length",
         {QStringLiteral("1,234.50"), QStringLiteral("1,234.50")}},
        {QStringLiteral("(?<=\\k<reference>(?<reference>\\w))\\s?(?<amount>\\S+)"),
         QStringLiteral("Ref: xx 250.00 ETB"),
         "a back-reference inside a look-behind",
         {QStringLiteral(" 250.00"), QStringLiteral("x"), QStringLiteral("250.00")}},
        {QStringLiteral("(?<=(\\d+)(\\d+))$"),
         QStringLiteral("1053"),
         "a look-behind of unbounded length",
         {QString(), QStringLiteral("1"), QStringLiteral("053")}},
        {QStringLiteral("(?:(x?)|b){2}c"),
         QStringLiteral("bc"),
         "a repeated group that can match empty holds captures",
         {QStringLiteral("bc"), std::nullopt}},
        {QStringLiteral("a{70000}"), QStringLiteral("aaa"), "a repetition count above 65535", {}},
        // Valid and bounded, yet the front end cannot write it for PCRE2: 512 ways to match.
        {QStringLiteral("(?<=(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b)(a|b))x"),
         QStringLiteral("aaaaabbbbx"),
         "look-behind has too many alternatives for the matching engine",
         {QStringLiteral("x"), QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("a"),
          QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b"),
          QStringLiteral("b"), QStringLiteral("b")}},
        // Written for PCRE2, which refuses a look-behind this long.
        {QStringLiteral("(?<=a{40000}b{40000})c"),
         QStringLiteral("bc"),
         "a look-behind longer than 65535 units",
         {}},
        {QStringLiteral("(?<=ETB\\s?)(\\d+)"),
         QStringLiteral("ETB 12"),
         "",
         {QStringLiteral("12"), QStringLiteral("12")}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.pattern.toStdString());
        const EcmaRegex regex = EcmaRegex::compile(test.pattern);
        EXPECT_EQ(regex.exactMatcherReason().toStdString(), test.reason);
        // The first character of the reason is zero just for the empty string, so a translated
        // pattern is expected exactly when no reason is given.
        EXPECT_EQ(regex.translatedPattern().isEmpty(), *test.reason != 0);
        const EcmaMatch match = regex.match(test.subject);
        EXPECT_EQ(match.matched(), !test.groups.empty());
        // Without a match the group count is 0, not 1, which is why an empty list stands for a
        // miss.
        EXPECT_EQ(std::size_t(match.groupCount()), test.groups.size());
        for (std::size_t group = 0; group < test.groups.size(); ++group)
            EXPECT_EQ(match.captured(int(group)), test.groups[group]) << "group " << group;
    }
}

// JavaScript's \s covers U+00A0, while PCRE2's own \s, without its UCP option and with default
// tables, covers ASCII only. A pattern copied unchanged would miss this amount.
TEST(EcmaRegex, WhiteSpaceIncludesNoBreakSpace)
{
    const EcmaRegex regex = EcmaRegex::compile(QStringLiteral("ETB\\s(?<amount>\\d+)"));
    const auto match = regex.match(u"ETB\u00a0250");
    ASSERT_TRUE(match);
    EXPECT_EQ(match.captured(regex.groupNumber(u"amount")), QStringLiteral("250"));
}

// In JavaScript [^] matches any unit and [] matches nothing. PCRE2 by default reads a ] in first
// place as a literal member of the class, so both need translating.
TEST(EcmaRegex, EmptyNegatedClassMatchesLineBreaks)
{
    const EcmaRegex regex = EcmaRegex::compile(QStringLiteral("a[^]b"));
    EXPECT_TRUE(regex.match(u"a\nb"));
    EXPECT_TRUE(regex.match(u"a\rb"));
    EXPECT_FALSE(EcmaRegex::compile(QStringLiteral("a[]b")).match(u"a\nb"));
}

TEST(EcmaRegex, TranslatedPatternCompilesWithJit)
{
    uint32_t jitSupported = 0;
    pcre2_config(PCRE2_CONFIG_JIT, &jitSupported);
    // Without JIT support pcre2_jit_compile returns an error for any pattern, which would say
    // nothing about the translation.
    if (!jitSupported)
        GTEST_SKIP() << "this PCRE2 build has no JIT";
    const EcmaRegex regex = EcmaRegex::compile(
        QStringLiteral("(?<amount>[\\d,]+(?:\\.\\d+)?)\\s+(?:ETB|ብር)(?:(x)|y)*(?<=\\d{1,3})\\1é"));
    const std::u16string pattern = regex.translatedPattern().toStdU16String();
    int error = 0;
    PCRE2_SIZE offset = 0;
    // PCRE2_MATCH_UNSET_BACKREF lets a back-reference to an unset group match empty, as JavaScript
    // does. PCRE2_UTF is left out, so each 16-bit unit counts as a character of its own.
    pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_DOTALL | PCRE2_CASELESS | PCRE2_MATCH_UNSET_BACKREF,
                                     &error, &offset, nullptr);
    // Has to be an ASSERT: the JIT call below needs a compiled pattern. The check after it is an
    // EXPECT, so the code is still freed when that one fails.
    ASSERT_NE(code, nullptr) << "error " << error << " at " << offset;
    EXPECT_EQ(pcre2_jit_compile(code, PCRE2_JIT_COMPLETE), 0);
    pcre2_code_free(code);
}

TEST(EcmaRegex, HiddenGroupsStayInvisible)
{
    // Iteration markers and back-reference helpers are engine groups of their own.
    const EcmaRegex regex =
        EcmaRegex::compile(QStringLiteral("(?:(?<digit>\\d)|(?<letter>[a-z]))+(x?)*\\k<digit>"));
    // captureCount() leaves out group 0 while groupCount() on the match includes it, hence 3 here
    // and 4 below.
    EXPECT_EQ(regex.captureCount(), 3);
    EXPECT_EQ(regex.groupNames(), QStringList({QStringLiteral("digit"), QStringLiteral("letter")}));
    EXPECT_EQ(regex.groupNumber(u"letter"), 2);
    EXPECT_EQ(regex.groupNumber(u"missing"), -1);
    // The greedy repeat first takes all five characters, leaving nothing for \k<digit>, then gives
    // back the last 2. The fourth round took b and cleared digit, so the back-reference matches
    // empty and the match ends at 1a2b. Had digit kept the 2 of the third round, the match would
    // have been 1a2b2.
    const auto match = regex.match(u"1a2b2");
    ASSERT_TRUE(match);
    EXPECT_EQ(match.groupCount(), 4);
    EXPECT_EQ(match.captured(0), QStringLiteral("1a2b"));
    EXPECT_FALSE(match.hasCaptured(1));
    EXPECT_EQ(match.captured(2), QStringLiteral("b"));
    EXPECT_FALSE(match.hasCaptured(3));
}

// On xc the match starts at 1: (a*) takes part and matches empty there, (b)? takes no part. The
// first gives an empty view that is not null and a real offset, the second a null view, nullopt
// and -1.
TEST(EcmaRegex, CapturedViewsTellUnsetFromEmpty)
{
    const EcmaRegex regex = EcmaRegex::compile(QStringLiteral("(a*)(b)?c"));
    const QString subject = QStringLiteral("xc");
    const auto match = regex.match(subject);
    ASSERT_TRUE(match);
    EXPECT_TRUE(match.hasCaptured(1));
    EXPECT_FALSE(match.capturedView(1).isNull());
    EXPECT_TRUE(match.capturedView(1).isEmpty());
    EXPECT_EQ(match.capturedStart(1), 1);
    EXPECT_TRUE(match.capturedView(2).isNull());
    EXPECT_EQ(match.captured(2), std::nullopt);
    EXPECT_EQ(match.capturedStart(2), -1);
    EXPECT_EQ(match.capturedEnd(2), -1);
}

// A search that would backtrack for ages gives up at the step limit on either engine instead of
// stalling, and says so; a plain miss and a long ordinary text do not.
TEST(EcmaRegex, PathologicalBacktrackingGivesUpAndSaysSo)
{
    using Status = EcmaMatchStatus;
    // 41 characters times 70, so 2,870 in all.
    const QString longMessage =
        QStringLiteral("Dear customer, ETB 1,250.00 was debited. ").repeated(70);
    // The stalling patterns can split the same text in a huge number of ways: 60 letters cut into
    // a and aa give about 2.5 trillion splits. The c after the b in that subject keeps a quick
    // test for a missing letter from settling the search early.
    const struct
    {
        const char *name;
        QString pattern;
        QString subject;
        Status onPcre;
        Status onExactMatcher;
    } cases[] = {
        {"nested quantifiers over a long text", QStringLiteral("^(\\d+)*$"),
         QString(5000, QLatin1Char('1')) + QLatin1Char('x'), Status::gaveUp, Status::gaveUp},
        // PCRE2 sees up front that no "b" follows; the backtracking matcher tries every way.
        {"nested groups before a letter that is missing", QStringLiteral("(?:a+)+b"),
         QString(40, QLatin1Char('a')), Status::noMatch, Status::gaveUp},
        {"nested groups stuck before a late letter", QStringLiteral("(?:a|aa)+c"),
         QString(60, QLatin1Char('a')) + QStringLiteral("bc"), Status::gaveUp, Status::gaveUp},
        // PCRE2 reads each a{1000} as one step and starts afresh at every position.
        {"a heavy step at every start of a long text", QStringLiteral("(?:a{1000}){1000}x"),
         QString(400'000, QLatin1Char('a')), Status::gaveUp, Status::gaveUp},
        {"a plain miss", QStringLiteral("paid (\\d+)"), QStringLiteral("received 12"),
         Status::noMatch, Status::noMatch},
        {"an ordinary rule over a 2,900-character message",
         QStringLiteral("credited with ETB\\s*(?<amount>[\\d,]+\\.\\d+)"), longMessage,
         Status::noMatch, Status::noMatch},
        {"a look-behind rule over a 2,900-character message",
         QStringLiteral("(?<=debited\\. )(?<amount>[\\d,]+\\.\\d+)x"), longMessage, Status::noMatch,
         Status::noMatch},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        for (const bool exact : {false, true}) {
            EcmaRegexOptions options;
            options.exactMatcherOnly = exact;
            const EcmaMatch match = EcmaRegex::compile(test.pattern, options).match(test.subject);
            EXPECT_EQ(match.status(), exact ? test.onExactMatcher : test.onPcre)
                << (exact ? "exact matcher" : "PCRE2");
            // Holds for a search that gave up as well as for a miss: neither exposes a partial
            // match.
            EXPECT_FALSE(match.hasCaptured(0));
        }
    }
}

TEST(EcmaRegex, MatchesFromSeveralThreadsAtOnce)
{
    // A pattern that uses callouts and per-thread records, on inputs with different answers.
    const EcmaRegex regex = EcmaRegex::compile(QStringLiteral("(?:(a)|(b)|c)+(\\w)\\3"));
    const std::vector<QString> subjects = {QStringLiteral("abcxx"), QStringLiteral("bacyy"),
                                           QStringLiteral("cabzz"), QStringLiteral("aaaww")};
    // Start and end of each group in turn, worked out on one thread first. For abcxx that is
    // 0,5,-1,-1,-1,-1,3,4: the last round took c, which leaves groups 1 and 2 unset.
    std::vector<std::vector<qsizetype>> expected;
    for (const QString &subject : subjects) {
        const auto match = regex.match(subject);
        ASSERT_TRUE(match);
        std::vector<qsizetype> offsets;
        for (int group = 0; group < match.groupCount(); ++group) {
            offsets.push_back(match.capturedStart(group));
            offsets.push_back(match.capturedEnd(group));
        }
        expected.push_back(offsets);
    }
    // One counter per thread, each written by its own thread alone, so no lock is needed; the
    // totals are read after the joins.
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        // thread is captured by value because the loop changes it while earlier threads run. The
        // rest is shared by reference and has to outlive the joins.
        threads.emplace_back([&, thread] {
            for (int round = 0; round < 2000; ++round) {
                // Shifts each thread by one subject, so in the same round the four work on
                // different texts, and each thread sees every subject 500 times. State shared
                // between matches would show up as another subject's offsets.
                const std::size_t index = std::size_t(thread + round) % subjects.size();
                const auto match = regex.match(subjects[index]);
                std::vector<qsizetype> offsets;
                // A failed match leaves the list empty, which never equals an expected one, so it
                // counts as a mismatch.
                for (int group = 0; match && group < match.groupCount(); ++group) {
                    offsets.push_back(match.capturedStart(group));
                    offsets.push_back(match.capturedEnd(group));
                }
                mismatches[std::size_t(thread)] += offsets == expected[index] ? 0 : 1;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

} // namespace
} // namespace korvis
