/*
 * Feeds hand-built byte blobs to AttributedBodyDecoder::text() and compares the result with an
 * expected string, or with none where nothing can be decoded. archive() puts a prefix, the marker
 * and the skipped bytes before a payload, so most cases spell out just the length tag and the text
 * bytes. The parameterised cases cover the forms of the tag, blobs cut short and malformed UTF-8;
 * a separate test covers a length that does not fit in two bytes.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "messages/attributed_body.h"
#include "test_database.h"

using namespace korvis;
using namespace Qt::StringLiterals;

namespace {

const QByteArray marker = "NSString"_ba;
const QByteArray skipped = "\x01\x94\x84\x01+"_ba; // five bytes the decoder never examines

// Each int is cast to char and keeps its low eight bits, so values above 0x7F and zero bytes can
// be listed as plain numbers.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (const int value : values)
        result.append(char(value));
    return result;
}

// An archive prefix, the marker, the five skipped bytes, then `rest`.
QByteArray archive(const QByteArray &rest)
{
    return "\x04\x0bstreamtyped\x81\xe8\x03\x84\x01@"_ba + marker + skipped + rest;
}

struct DecoderCase
{
    const char *name;
    QByteArray blob;
    std::optional<QString> expected;
};

// Names the case in test listings, which would otherwise show the struct's bytes.
void PrintTo(const DecoderCase &decoderCase, std::ostream *out)
{
    *out << decoderCase.name;
}

class AttributedBodyDecoderCases : public ::testing::TestWithParam<DecoderCase>
{};

TEST_P(AttributedBodyDecoderCases, DecodesOrGivesNone)
{
    const DecoderCase &testCase = GetParam();
    // Compares optionals, so an empty string does not pass where none is expected.
    EXPECT_EQ(AttributedBodyDecoder::text(testCase.blob), testCase.expected);
}

// 300 is 0x012C, which the two-byte cases write low byte first, as 2c 01.
const QByteArray text300(300, 'x');

// A tag up to 0x80 is itself the length; 0x81 puts the length in the next two bytes and 0x82 in
// the next four, low byte first, so 02 01 00 00 is 258. Lengths count bytes, not characters: 05
// covers "a" and a four-byte character. A length of zero or past the end gives none. Some literals
// are split because a hex escape takes in every hex digit after it: "\x03" joined to "a" would
// read as \x03a. The last argument names each test after its case, so the names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Blobs, AttributedBodyDecoderCases,
    ::testing::Values(
        DecoderCase{"Empty", {}, std::nullopt},
        DecoderCase{"NoMarker", "streamtyped\x05hello"_ba, std::nullopt},
        DecoderCase{"MarkerCutShort", "NSStrin"_ba + skipped + "\x05hello"_ba, std::nullopt},
        DecoderCase{"MarkerAtTheEnd", archive({}).chopped(5), std::nullopt},
        DecoderCase{"MarkerAndFiveBytesOnly", archive({}), std::nullopt},
        DecoderCase{"MarkerInTheLastFiveBytes", "abc"_ba + marker + "\x01\x94\x84"_ba,
                    std::nullopt},
        DecoderCase{"ShortTag", archive("\x05hello\x86\x84"_ba), u"hello"_s},
        DecoderCase{"ShortTagExactlyAtTheEnd", archive("\x05hello"_ba), u"hello"_s},
        DecoderCase{"ShortTagRunsPastTheEnd", archive("\x05hell"_ba), std::nullopt},
        DecoderCase{"ShortTagOfHighestValue", archive("\x80"_ba + QByteArray(128, 'a')),
                    QString(128, u'a')},
        DecoderCase{"ZeroTag", archive(bytes({0x00}) + "hello"_ba), std::nullopt},
        DecoderCase{"TwoByteLength", archive("\x81\x2c\x01"_ba + text300 + "\x86"_ba),
                    QString(300, u'x')},
        DecoderCase{"TwoByteLengthOneByteShort", archive("\x81\x2c\x01"_ba + text300.chopped(1)),
                    std::nullopt},
        DecoderCase{"TwoByteLengthCutOff", archive("\x81\x2c"_ba), std::nullopt},
        DecoderCase{"TwoByteLengthZero", archive(bytes({0x81, 0, 0}) + "abc"_ba), std::nullopt},
        // 0x00000102 little-endian; read big-endian it would run far past the end.
        DecoderCase{"FourByteLengthIsLittleEndian",
                    archive(bytes({0x82, 0x02, 0x01, 0x00, 0x00}) + QByteArray(258, 'y')),
                    QString(258, u'y')},
        DecoderCase{"FourByteLengthCutOff", archive(bytes({0x82, 0x02, 0x01, 0x00})), std::nullopt},
        DecoderCase{"FourByteLengthRunsPastTheEnd",
                    archive(bytes({0x82, 0x02, 0x01, 0x00, 0x00}) + QByteArray(257, 'y')),
                    std::nullopt},
        DecoderCase{"InvalidByteBecomesReplacement",
                    archive("\x03"
                            "a\xff"
                            "b"_ba),
                    u"a\uFFFDb"_s},
        DecoderCase{"TruncatedSequenceIsOneReplacement",
                    archive("\x03\xe2\x82"
                            "A"_ba),
                    u"\uFFFDA"_s},
        DecoderCase{"OverlongNulIsTwoReplacements", archive("\x02\xc0\x80"_ba), u"\uFFFD\uFFFD"_s},
        DecoderCase{"EncodedSurrogateIsReplaced", archive("\x03\xed\xa0\x80"_ba),
                    u"\uFFFD\uFFFD\uFFFD"_s},
        DecoderCase{"SequenceCutByTheLength",
                    archive("\x03"
                            "a\xf0\x9f"
                            "\x98\x80"_ba),
                    u"a\uFFFD"_s},
        DecoderCase{"FourByteCharacterBecomesASurrogatePair",
                    archive("\x05"
                            "a\xf0\x9f\x98\x80"_ba),
                    u"a\U0001F600"_s},
        DecoderCase{"AmharicAndNoBreakSpace", archive("\x08\xe1\x88\xb0\xc2\xa0\xe1\x88\x8d"_ba),
                    u"\u1230\u00A0\u120D"_s},
        DecoderCase{"EmbeddedNulRemoved", archive(bytes({0x05, 'a', 0, 'b', 0, 'c'})), u"abc"_s},
        DecoderCase{"OnlyNul", archive(bytes({0x03, 0, 0, 0})), std::nullopt},
        // The first marker decides; a usable string behind a later one is not looked for.
        DecoderCase{"OnlyTheFirstMarkerCounts",
                    archive(bytes({0x00})) + marker + skipped + "\x05hello"_ba, std::nullopt},
        DecoderCase{"TagTakenFromAfterTheSkippedBytes", "NSString\x05\x05\x05\x05\x05\x03xyz"_ba,
                    u"xyz"_s}),
    [](const ::testing::TestParamInfo<DecoderCase> &info) { return std::string(info.param.name); });

TEST(AttributedBodyDecoder, DecodesATextLongerThanSixtyFourKilobytes)
{
    const QByteArray text = QByteArray(70'000, 'z') + "\xe2\x82\xac"_ba; // ends with €
    const qsizetype length = text.size();
    // The length is 70,000 plus the three bytes of the euro sign: 70,003, or 0x11173, stored as 73
    // 11 01 00. A decoder that used just the low two bytes would see 0x1173 and stop after 4,467
    // bytes.
    const QByteArray blob = archive(
        bytes({0x82, int(length & 0xFF), int((length >> 8) & 0xFF), int((length >> 16) & 0xFF), 0})
        + text + "\x86\x84"_ba);
    const std::optional<QString> decoded = AttributedBodyDecoder::text(blob);
    // Stops the test here when there is no text, since the lines below dereference the optional.
    ASSERT_TRUE(decoded);
    // The three bytes of the euro sign become one UTF-16 unit, hence 70,001 for 70,003 bytes.
    EXPECT_EQ(decoded->size(), 70'001);
    EXPECT_EQ(decoded->back(), QChar(0x20AC));
}

} // namespace
