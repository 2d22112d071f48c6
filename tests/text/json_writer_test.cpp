/*
 * Compares the JSON text that JsonWriter makes from JsonValue trees with whole expected strings
 * instead of parsing it back, so one changed byte in spacing, escaping, key order or number layout
 * fails a test. Most checks go through two small helpers that return the written bytes as a
 * std::string; the string and buffer tests call the writer's append functions directly. The tables
 * start with single scalars and strings, then come objects, and last a nested document written
 * both compactly and indented. The tests share no state and can run in any order.
 */
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>

#include "text/json_value.h"
#include "text/json_writer.h"

namespace korvis {
namespace {

// Literals that must not quietly become booleans or numbers.
static_assert(!std::is_constructible_v<JsonValue, const char *>);
// A pointer converts to bool by a standard conversion, so without this bar a stray address could
// be written as true.
static_assert(!std::is_constructible_v<JsonValue, const void *>);
// Half the unsigned 64-bit range lies above the largest qint64, 9223372036854775807, so the caller
// has to convert such a value and decide what happens when it does not fit. A std::uint32_t fits
// whole and is accepted, as the 4000000000 row below shows.
static_assert(!std::is_constructible_v<JsonValue, std::uint64_t>);

// The default order belongs to this helper, so a test about insertion order has to name it. The
// result holds raw UTF-8, which the tests compare byte by byte with narrow literals.
std::string compact(const JsonValue &value, JsonKeyOrder order = JsonKeyOrder::codeUnits)
{
    return JsonWriter::compact(value, order).toStdString();
}

std::string indented(const JsonValue &value, JsonKeyOrder order = JsonKeyOrder::codeUnits)
{
    return JsonWriter::indented(value, order).toStdString();
}

// Builds text from raw code units, the only way to get unpaired surrogates into a QString.
QString units(std::initializer_list<char16_t> codeUnits)
{
    QString text;
    // Units go in one at a time with no check that surrogates pair up. The list carries its own
    // length, so a 0x0000 unit is kept where a terminated string would end.
    for (char16_t unit : codeUnits)
        text.append(QChar(unit));
    return text;
}

// Checks the kind as well as the text, since the text alone does not tell it: a NaN has the kind
// number but is written as null, just like a real null.
TEST(JsonWriterTest, ScalarsAndTheirKinds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The integer rows reach both ends of qint64, so a detour through double would show: the
    // maximum, ending in 807, would round to 9223372036854775808.
    const struct
    {
        // Each row is converted implicitly from a plain C++ value, so the table also checks which
        // kind a type selects: 0 gives an integer, 1500.0 a number and false a boolean.
        JsonValue value;
        JsonKind kind;
        std::string expected;
    } cases[] = {
        {JsonValue(), JsonKind::null, "null"},
        {nullptr, JsonKind::null, "null"},
        {true, JsonKind::boolean, "true"},
        {false, JsonKind::boolean, "false"},
        {0, JsonKind::integer, "0"},
        {-42, JsonKind::integer, "-42"},
        {std::int64_t(1) << 53, JsonKind::integer, "9007199254740992"},
        {std::numeric_limits<qint64>::max(), JsonKind::integer, "9223372036854775807"},
        {std::numeric_limits<qint64>::min(), JsonKind::integer, "-9223372036854775808"},
        {std::uint32_t(4000000000u), JsonKind::integer, "4000000000"},
        // Doubles are number text, so a whole amount keeps its ".0".
        {1500.0, JsonKind::number, "1500.0"},
        {12.5, JsonKind::number, "12.5"},
        {-0.0, JsonKind::number, "0.0"},
        {1e21, JsonKind::number, "1e+21"},
        {1.5e-7, JsonKind::number, "1.5e-7"},
        // JSON has no text for these; null keeps the document readable.
        {nan, JsonKind::number, "null"},
        {infinity, JsonKind::number, "null"},
        {-infinity, JsonKind::number, "null"},
        {u"", JsonKind::string, "\"\""},
        {QStringLiteral("korvis.sms-history"), JsonKind::string, "\"korvis.sms-history\""},
        {QStringView(u"view"), JsonKind::string, "\"view\""},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.expected);
        EXPECT_EQ(testCase.value.kind(), testCase.kind);
        EXPECT_EQ(compact(testCase.value), testCase.expected);
        // A scalar has nothing to indent, so both layouts must agree, with no line break at the
        // end.
        EXPECT_EQ(indented(testCase.value), testCase.expected);
    }
}

struct StringCase
{
    // Names the row in a failure message, because the text itself may hold control characters or
    // lone surrogates that do not print.
    const char *name;
    QString text;
    std::string expected; // the JSON literal, quotes included
};

TEST(JsonWriterTest, StringEscapingAndUtf8)
{
    const StringCase cases[] = {
        {"plain ASCII", QStringLiteral("Paid 1,500.00 ETB"), "\"Paid 1,500.00 ETB\""},
        {"quotation mark", QStringLiteral("say \"hi\""), R"("say \"hi\"")"},
        {"reverse solidus", QStringLiteral("a\\b"), R"("a\\b")"},
        {"solidus stays", QStringLiteral("a/b"), R"("a/b")"},
        {"short escapes", QStringLiteral("\b\t\n\f\r"), R"("\b\t\n\f\r")"},
        {"NUL", units({0x0000}), R"("\u0000")"},
        {"vertical tab", units({0x000B}), R"("\u000b")"},
        {"last control", units({0x001F}), R"("\u001f")"},
        {"escape character", units({0x001B, u'x'}), R"("\u001bx")"},
        {"DEL stays", units({0x007F}), "\"\x7F\""},
        {"two-byte edges", units({0x0080, 0x07FF}), "\"\xC2\x80\xDF\xBF\""},
        {"three-byte edges", units({0x0800, 0xFFFF}), "\"\xE0\xA0\x80\xEF\xBF\xBF\""},
        {"Latin accents", QString::fromUtf16(u"Café"), "\"Café\""},
        {"Ethiopic", QString::fromUtf16(u"ብር 1,500 ተከፍሏል"), "\"ብር 1,500 ተከፍሏል\""},
        {"Cyrillic and Arabic", QString::fromUtf16(u"Счёт مبلغ"), "\"Счёт مبلغ\""},
        {"line separators stay raw", units({0x2028, 0x2029}), "\"\xE2\x80\xA8\xE2\x80\xA9\""},
        {"surrogate pair", QString::fromUtf16(u"\U0001F600"), "\"\xF0\x9F\x98\x80\""},
        {"highest code point", units({0xDBFF, 0xDFFF}), "\"\xF4\x8F\xBF\xBF\""},
        {"lone high", units({0xD83D}), R"("\ud83d")"},
        {"lone low", units({0xDE00}), R"("\ude00")"},
        {"high then text", units({0xD83D, u'x'}), R"("\ud83dx")"},
        {"pair reversed", units({0xDE00, 0xD83D}), R"("\ude00\ud83d")"},
        {"two highs then a low", units({0xD83D, 0xD83D, 0xDE00}), "\"\\ud83d\xF0\x9F\x98\x80\""},
        {"pair then lone low", units({0xD83D, 0xDE00, 0xDE00}), "\"\xF0\x9F\x98\x80\\ude00\""},
    };
    for (const StringCase &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QByteArray utf8;
        // The quotation marks come from appendString itself, so the buffer must hold the complete
        // literal.
        JsonWriter::appendString(utf8, testCase.text);
        EXPECT_EQ(utf8.toStdString(), testCase.expected);
        // Keys go through the same escaping.
        const JsonObject object{{testCase.text, true}};
        EXPECT_EQ(compact(object), "{" + testCase.expected + ":true}");
    }
}

// Sorting the finished UTF-8 keys would give another order: U+1F600 starts with byte F0 and U+E000
// with EE, so the emoji would move from before U+E000 to the very end.
TEST(JsonWriterTest, KeysSortByUtf16CodeUnits)
{
    JsonObject record;
    // Built in the order an import line is assembled, not the order it is written.
    record.insert(QStringLiteral("amount"), QStringLiteral("1500.0"));
    record.insert(QStringLiteral("type"), QStringLiteral("DEBIT"));
    record.insert(QStringLiteral("bankId"), 3);
    record.insert(QStringLiteral("reference"), QStringLiteral("FT24"));
    record.insert(QStringLiteral("balance"), QStringLiteral("20.00"));
    record.insert(QStringLiteral("Zeta"), 1);
    record.insert(QStringLiteral("am"), 2);
    // A null QString is accepted as a key and written as "". It sorts first, since an empty text
    // is a prefix of every other.
    record.insert(QString(), 0);
    record.insert(QString::fromUtf16(u"\u00E9"), 4);
    record.insert(QString::fromUtf16(u"\uFFFF"), 5);
    record.insert(QString::fromUtf16(u"\U0001F600"), 6);
    record.insert(QString::fromUtf16(u"\uE000"), 7);

    // Upper case before lower case, a prefix before its extensions, "balance" before "bankId",
    // and a surrogate pair (D83D DE00) before private-use U+E000 and U+FFFF, although its code
    // point is larger.
    EXPECT_EQ(compact(record, JsonKeyOrder::codeUnits),
              "{\"\":0,\"Zeta\":1,\"am\":2,\"amount\":\"1500.0\",\"balance\":\"20.00\","
              "\"bankId\":3,\"reference\":\"FT24\",\"type\":\"DEBIT\",\"\xC3\xA9\":4,"
              "\"\xF0\x9F\x98\x80\":6,\"\xEE\x80\x80\":7,\"\xEF\xBF\xBF\":5}");

    // This second write of the same object also shows that the sorted write above left the stored
    // order alone.
    EXPECT_EQ(compact(record, JsonKeyOrder::inserted),
              "{\"amount\":\"1500.0\",\"type\":\"DEBIT\",\"bankId\":3,\"reference\":\"FT24\","
              "\"balance\":\"20.00\",\"Zeta\":1,\"am\":2,\"\":0,\"\xC3\xA9\":4,"
              "\"\xEF\xBF\xBF\":5,\"\xF0\x9F\x98\x80\":6,\"\xEE\x80\x80\":7}");
}

// The replaced key keeps its first place and the size stays 2. The check needs insertion order:
// sorted output puts bankId first in either case and would hide a key that had moved to the end.
TEST(JsonWriterTest, InsertingAnExistingKeyReplacesItInPlace)
{
    JsonObject object{{QStringLiteral("status"), QStringLiteral("unmatched")},
                      {QStringLiteral("bankId"), 3}};
    object.insert(QStringLiteral("status"), QStringLiteral("matched"));
    EXPECT_EQ(object.size(), 2);
    EXPECT_EQ(compact(object, JsonKeyOrder::inserted), R"({"status":"matched","bankId":3})");
    // A missing key gives a null pointer, so this has to stop the test before the next line
    // dereferences the result.
    ASSERT_NE(object.value(u"bankId"), nullptr);
    EXPECT_EQ(object.value(u"bankId")->toInteger(), 3);
    EXPECT_EQ(object.value(u"missing"), nullptr);
}

// A bundle-shaped document: nested objects and arrays, empty containers, every value kind.
JsonValue nestedDocument()
{
    // Every object here that has several members lists them out of sorted order, so the two key
    // orders give different text at each level. The amount is a double and must keep its ".0"
    // beside the integer bankId.
    JsonObject mac{{QStringLiteral("status"), QStringLiteral("matched")},
                   {QStringLiteral("bankId"), 2},
                   {QStringLiteral("amount"), 1500.0}};
    JsonObject message{{QStringLiteral("id"), QStringLiteral("17")},
                       {QStringLiteral("body"), QStringLiteral("Paid\n1,500")},
                       {QStringLiteral("mac"), mac}};
    return JsonObject{{QStringLiteral("format"), QStringLiteral("korvis.sms-history")},
                      {QStringLiteral("version"), 1},
                      {QStringLiteral("messages"), JsonArray{message, JsonArray{}}},
                      {QStringLiteral("empty"), JsonObject{}},
                      {QStringLiteral("flags"), JsonArray{true, nullptr, JsonArray{-0.5}}}};
}

// The line break inside the body must come out as an escape, which keeps the compact document on
// one line. Sorting moves object members only; array elements stay where they were, the message
// before the empty array.
TEST(JsonWriterTest, CompactNestingHasNoWhiteSpace)
{
    EXPECT_EQ(compact(nestedDocument(), JsonKeyOrder::inserted),
              "{\"format\":\"korvis.sms-history\",\"version\":1,\"messages\":[{\"id\":\"17\","
              "\"body\":\"Paid\\n1,500\",\"mac\":{\"status\":\"matched\",\"bankId\":2,"
              "\"amount\":1500.0}},[]],\"empty\":{},\"flags\":[true,null,[-0.5]]}");
    // Sorting reaches nested objects too.
    EXPECT_EQ(compact(nestedDocument(), JsonKeyOrder::codeUnits),
              "{\"empty\":{},\"flags\":[true,null,[-0.5]],\"format\":\"korvis.sms-history\","
              "\"messages\":[{\"body\":\"Paid\\n1,500\",\"id\":\"17\",\"mac\":{\"amount\":1500.0,"
              "\"bankId\":2,\"status\":\"matched\"}},[]],\"version\":1}");
}

// Each member or element takes a line of its own, and a closing bracket returns to the indentation
// of the line that opened it. Empty containers stay closed on one line. The lone -0.5 sits three
// levels deep, in an array within flags within the root, hence its six spaces.
TEST(JsonWriterTest, IndentedNestingUsesTwoSpacesPerLevel)
{
    EXPECT_EQ(indented(nestedDocument(), JsonKeyOrder::codeUnits),
              "{\n"
              "  \"empty\": {},\n"
              "  \"flags\": [\n"
              "    true,\n"
              "    null,\n"
              "    [\n"
              "      -0.5\n"
              "    ]\n"
              "  ],\n"
              "  \"format\": \"korvis.sms-history\",\n"
              "  \"messages\": [\n"
              "    {\n"
              "      \"body\": \"Paid\\n1,500\",\n"
              "      \"id\": \"17\",\n"
              "      \"mac\": {\n"
              "        \"amount\": 1500.0,\n"
              "        \"bankId\": 2,\n"
              "        \"status\": \"matched\"\n"
              "      }\n"
              "    },\n"
              "    []\n"
              "  ],\n"
              "  \"version\": 1\n"
              "}");
    EXPECT_EQ(indented(JsonObject{}), "{}");
    EXPECT_EQ(indented(JsonArray{}), "[]");
}

// The writer adds at the end of the buffer and puts no separator there, so the caller has to
// append the line break after each object.
TEST(JsonWriterTest, AppendBuildsLinesInOneBuffer)
{
    QByteArray lines;
    const JsonObject first{{QStringLiteral("type"), QStringLiteral("CREDIT")},
                           {QStringLiteral("amount"), QStringLiteral("5.0")}};
    const JsonObject second{{QStringLiteral("b"), 2}, {QStringLiteral("a"), 1}};
    JsonWriter::appendCompact(lines, first, JsonKeyOrder::codeUnits);
    lines.append('\n');
    // Passes a JsonValue where the call above passes a JsonObject; both must be written the same
    // way.
    JsonWriter::appendCompact(lines, JsonValue(second), JsonKeyOrder::codeUnits);
    lines.append('\n');
    EXPECT_EQ(lines.toStdString(), "{\"amount\":\"5.0\",\"type\":\"CREDIT\"}\n{\"a\":1,\"b\":2}\n");
}

} // namespace
} // namespace korvis
