#include <bit>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "parsing/parser_text.h"
#include "text/text_arena.h"

using namespace korvis;
using namespace korvis::parser_text;
using namespace Qt::StringLiterals;

TEST(ParserNumber, CleansSeparatorsAndOneTrailingCharacter)
{
    const std::pair<std::optional<QString>, std::optional<QString>> cases[] = {
        {u"1,234.50"_s, u"1234.50"_s},
        {u"1,234.50."_s, u"1234.50"_s},
        {u"1,234.50),"_s, u"1234.50"_s},
        {u"100."_s, u"100"_s},
        {u"500.00ETB"_s, u"500.00ET"_s},
        {u"."_s, u""_s},
        {u"\u00a0 1,500.00 \t"_s, u"1500.00"_s},
        {u"12..."_s, u"12"_s},
        {u"12\n"_s, u"12"_s}, // the line break is not a space: it is the one character removed
        {u""_s, u""_s},
        {u","_s, u""_s},
        {std::nullopt, std::nullopt},
    };
    // The same with the cleaned texts kept in an arena. A null text would read as no number
    // at all, so an empty one must stay empty.
    TextArena arena;
    for (TextArena *numbers : {static_cast<TextArena *>(nullptr), &arena}) {
        for (const auto &[text, expected] : cases) {
            const std::optional<QStringView> view =
                text ? std::optional<QStringView>(*text) : std::nullopt;
            const std::optional<QString> cleaned = number(view, QString(), numbers);
            EXPECT_EQ(cleaned, expected) << (text ? text->toStdString() : "none");
            if (cleaned && expected) {
                EXPECT_EQ(cleaned->isNull(), expected->isNull()) << text->toStdString();
            }
        }
    }
}

TEST(ParserToDouble, ParsesDecimalTextOnly)
{
    const std::pair<QString, std::optional<double>> cases[] = {
        {u"1500"_s, 1500.0},
        {u"1234.50"_s, 1234.5},
        {u" 12.5 "_s, 12.5},
        {u"-3"_s, -3.0},
        {u"+3"_s, 3.0},
        {u".5"_s, 0.5},
        {u"5."_s, 5.0},
        {u"1e3"_s, 1000.0},
        {u"2.5E-1"_s, 0.25},
        {u""_s, std::nullopt},
        {u"."_s, std::nullopt},
        {u"500.00ET"_s, std::nullopt},
        {u"1.2.3"_s, std::nullopt},
        {u"1e"_s, std::nullopt},
        {u"0x10"_s, std::nullopt},
        {u"NaN"_s, std::nullopt},
        {u"Infinity"_s, std::nullopt},
        {u"1e400"_s, std::nullopt},
        {u"١٢"_s, std::nullopt}, // Arabic-Indic digits are not ASCII digits
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(toDouble(QStringView(text)), expected) << text.toStdString();
    EXPECT_EQ(toDouble(std::nullopt), std::nullopt);
}

// Amounts take a shorter way than other decimal texts; both must give the correctly rounded
// value, bit for bit, including where a decimal lies between two doubles and for the longest
// texts that still take it (15 digits) and the shortest that no longer do (16).
TEST(ParserToDouble, ShortAmountsAreCorrectlyRounded)
{
    std::vector<std::string> texts = {"0.1",
                                      "0.3",
                                      "-0",
                                      "-0.0",
                                      "1234.56",
                                      "999999999999999",
                                      "99999999999999.9",
                                      ".000000000000001",
                                      "0.30000000000000",
                                      "9007199254740993",
                                      "1234567890.123456",
                                      "00000000000001.5"};
    std::uint64_t state = 88172645463325252ull;
    for (int index = 0; index < 20000; ++index) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::string digits = std::to_string(state % 10'000'000'000'000'000ull);
        digits.resize(1 + state % 17 % digits.size());
        const std::size_t point = (state >> 20) % (digits.size() + 1);
        texts.push_back(digits.substr(0, point) + "." + digits.substr(point));
    }
    for (const std::string &text : texts) {
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        const std::optional<double> value = toDouble(QString::fromStdString(text));
        ASSERT_TRUE(value) << text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*value), std::bit_cast<std::uint64_t>(expected))
            << text;
    }
}

TEST(ParserFlow, DebitWinsOverCredit)
{
    const std::pair<QString, std::optional<QString>> cases[] = {
        {u"Debited"_s, u"DEBIT"_s},      {u"CREDITED"_s, u"CREDIT"_s},
        {u"Credit/Debit"_s, u"DEBIT"_s}, {u"transfer"_s, std::nullopt},
        {u""_s, std::nullopt},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(flow(QStringView(text)), expected) << text.toStdString();
    EXPECT_EQ(flow(std::nullopt), std::nullopt);
}

TEST(ParserTrimSpaces, RemovesUnicodeSpacesButNotLineBreaks)
{
    const std::pair<QString, QString> cases[] = {
        {u"\u00a0Abebe Kebede\u202f"_s, u"Abebe Kebede"_s},
        {u"\t\u3000 Jane \u2003"_s, u"Jane"_s},
        {u"Jane\n"_s, u"Jane\n"_s},
        {u"\nJane"_s, u"\nJane"_s},
        {u"\ufeffJane"_s, u"\ufeffJane"_s},
        {u"   "_s, u""_s},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(trimSpaces(text).toString(), expected) << text.toStdString();
}

TEST(ParserLoosePayer, FindsTheFirstAcceptablePayer)
{
    const std::pair<QString, std::optional<QString>> cases[] = {
        {u"You have received ETB 500 from Jane Roe on 01/02"_s, u"Jane Roe"_s},
        {u"Received 500 FROM  ABEBE KEBEDE  ref FT1"_s, u"ABEBE KEBEDE"_s},
        // The first expression finds only the excluded payer; the second one answers.
        {u"Moved 500 from your account to savings by Sara Tesfaye on 1 May"_s, u"Sara Tesfaye"_s},
        {u"Cash in with agent Lucy Shop at Bole"_s, u"Lucy Shop"_s},
        // "on" is not bounded by word ends: it cuts the payer before "only".
        {u"Got ETB 20 from Dawit only today"_s, u"Dawit"_s},
        {u"Paid from your telebirr to Kebede on 3/4"_s, std::nullopt},
        // Not multi-line and no dot-all: the payer cannot run over a line break.
        {u"received from Jane\nRoe on Monday"_s, std::nullopt},
        {u"Your balance is 12"_s, std::nullopt},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(loosePayer(text), expected) << text.toStdString();
}
