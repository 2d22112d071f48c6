#include <string>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "app/archived_text.h"
#include "messages/attributed_body.h"

using namespace korvis;

namespace {

// What the decoder reads back from the archive, and the length tag the archive chose.
TEST(ArchivedText, TheDecoderReadsBackEveryLengthForm)
{
    const struct
    {
        std::size_t length;
        int tag; // -1: the length itself
    } cases[] = {{1, -1},       {127, -1},     {128, 0x81},  {300, 0x81},
                 {65535, 0x81}, {65536, 0x82}, {70001, 0x82}};
    for (const auto &testCase : cases) {
        std::string text;
        while (text.size() < testCase.length)
            text += char('a' + text.size() % 26);
        const QByteArray archive = archivedText(text);

        // Skips the 8 letters of the class name and the 5 bytes after them to land on the length
        // byte: a text of 127 has 127 there, one of 128 has 0x81.
        const qsizetype tagIndex = archive.indexOf("NSString") + 8 + 5;
        const int tag = static_cast<unsigned char>(archive[tagIndex]);
        EXPECT_EQ(tag, testCase.tag < 0 ? int(testCase.length) : testCase.tag) << testCase.length;
        EXPECT_EQ(AttributedBodyDecoder::text(archive), QString::fromStdString(text))
            << testCase.length;
    }
}

TEST(ArchivedText, KeepsNonLatinTextAndLineBreaks)
{
    const std::string text = "\xe1\x88\xb0\xe1\x88\x8b\xe1\x88\x9d\n\xc2\xa0"
                             "ETB 1,500.00 \xf0\x9f\x8e\x89";
    EXPECT_EQ(AttributedBodyDecoder::text(archivedText(text)), QString::fromStdString(text));
}

} // namespace
