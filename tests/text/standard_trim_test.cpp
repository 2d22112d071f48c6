#include <cstdio>
#include <ios>

#include <gtest/gtest.h>

#include <QString>
#include <QStringView>

#include "../support/qt_printing.h"
#include "text/standard_trim.h"

namespace korvis {
namespace {

// Every code unit from 0 to U+FFFF is checked against the trim set written out by hand, so a
// missing or extra member anywhere in the range shows up by its number.
TEST(StandardTrimTest, SpaceSetIsExactlyTheTrimSet)
{
    const auto inSet = [](char32_t unit) {
        return (unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || unit == 0x85 || unit == 0xA0
               || unit == 0x1680 || (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028
               || unit == 0x2029 || unit == 0x202F || unit == 0x205F || unit == 0x3000
               || unit == 0xFEFF;
    };
    for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
        EXPECT_EQ(isStandardSpace(char16_t(unit)), inSet(unit))
            << "U+" << std::hex << unsigned(unit);
    }
}

struct TrimCase
{
    const char16_t *input;
    const char16_t *expected;
};

// The input in test listings, each code unit outside printable ASCII as \uXXXX, instead of
// the struct's bytes.
void PrintTo(const TrimCase &trimCase, std::ostream *out)
{
    *out << '"';
    for (const char16_t *unit = trimCase.input; *unit; ++unit) {
        if (*unit >= 0x20 && *unit < 0x7F) {
            *out << char(*unit);
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04X", unsigned(*unit));
        *out << escaped;
    }
    *out << '"';
}

class StandardTrimCases : public testing::TestWithParam<TrimCase>
{};

TEST_P(StandardTrimCases, RemovesOnlyOuterSpaces)
{
    const QString input = QString::fromUtf16(GetParam().input);
    const QString expected = QString::fromUtf16(GetParam().expected);
    EXPECT_EQ(standardTrim(QStringView(input)).toString(), expected);
    EXPECT_EQ(standardTrim(input), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StandardTrimCases,
    testing::Values(TrimCase{u"", u""}, TrimCase{u" \t\r\n\v\f", u""}, TrimCase{u"plain", u"plain"},
                    TrimCase{u"  Paid 1,500.00 ETB\n", u"Paid 1,500.00 ETB"},
                    // Inner spaces and line breaks are text, not trim.
                    TrimCase{u"\u00A0a \n b\u3000", u"a \n b"},
                    TrimCase{u"\uFEFF\u200A\u2028x\u2029\u202F\u205F\u1680\u0085", u"x"},
                    // Zero-width space and the separators next to the set are not spaces.
                    TrimCase{u"\u200Bx\u200B", u"\u200Bx\u200B"},
                    TrimCase{u"\u180Ex\u2060", u"\u180Ex\u2060"},
                    // A surrogate pair at either end stays whole.
                    TrimCase{u" \U0001F600 ", u"\U0001F600"}));

TEST(StandardTrimTest, OwnedStringIsSharedWhenNothingIsRemoved)
{
    const QString text = QString::fromUtf16(u"no spaces");
    EXPECT_EQ(standardTrim(text).constData(), text.constData());
}

TEST(StandardTrimTest, ViewPointsIntoTheOriginal)
{
    const QString text = QStringLiteral("  inner  ");
    const QStringView trimmed = standardTrim(QStringView(text));
    EXPECT_EQ(trimmed.data(), text.data() + 2);
    EXPECT_EQ(trimmed.size(), 5);
}

} // namespace
} // namespace korvis
