/*
 * Checks the text that numberText gives a double: the shortest digits that read back as the same
 * value, written plainly from 1e-6 up to but not including 1e21 and with an exponent beyond those
 * bounds. Tables of values and exact texts feed one parameterised test, and a randomised test
 * checks the general rules over far more values. The last test covers the variant that appends to
 * a buffer.
 */
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "../support/qt_printing.h"
#include "text/number_text.h"

namespace korvis {
namespace {

struct NumberCase
{
    double value;
    const char *expected;
};

// GoogleTest finds this through the namespace of NumberCase, so the two have to stay together;
// without it a failure would show the struct's bytes.
void PrintTo(const NumberCase &numberCase, std::ostream *out)
{
    *out << numberCase.expected;
}

class NumberTextCases : public testing::TestWithParam<NumberCase>
{};

TEST_P(NumberTextCases, WritesShortestTextInTheAppLayout)
{
    EXPECT_EQ(numberText(GetParam().value), QString::fromLatin1(GetParam().expected));
}

// Whole values get ".0", and zeros fill the places that the shortest digits leave open. The
// largest double below 1e21 is exactly 999999999999999868928, but sixteen nines identify it, so
// five zeros follow them.
INSTANTIATE_TEST_SUITE_P(
    PlainNotation, NumberTextCases,
    testing::Values(NumberCase{1500, "1500.0"}, NumberCase{0.5, "0.5"},
                    NumberCase{1234.56, "1234.56"}, NumberCase{1234.5, "1234.5"},
                    NumberCase{0.1, "0.1"}, NumberCase{0.1 + 0.2, "0.30000000000000004"},
                    NumberCase{1, "1.0"}, NumberCase{10, "10.0"}, NumberCase{12.5, "12.5"},
                    // The smallest magnitude still written plainly.
                    NumberCase{1e-6, "0.000001"}, NumberCase{0.000001234, "0.000001234"},
                    NumberCase{1e-5, "0.00001"},
                    // Integers beyond 2^53 show the digits of the double they became.
                    NumberCase{9007199254740993.0, "9007199254740992.0"},
                    NumberCase{123456789012345678.0, "123456789012345680.0"},
                    NumberCase{1e20, "100000000000000000000.0"},
                    // The largest double below 1e21.
                    NumberCase{999999999999999900000.0, "999999999999999900000.0"}));

// The exponent has a sign and no padding, and a single digit gets no ".0" before it.
INSTANTIATE_TEST_SUITE_P(ExponentNotation, NumberTextCases,
                         testing::Values(NumberCase{1e21, "1e+21"}, NumberCase{1.5e21, "1.5e+21"},
                                         NumberCase{1e-7, "1e-7"}, NumberCase{1.5e-7, "1.5e-7"},
                                         NumberCase{9.99e-7, "9.99e-7"},
                                         NumberCase{1.2345e300, "1.2345e+300"},
                                         NumberCase{DBL_MAX, "1.7976931348623157e+308"},
                                         NumberCase{DBL_MIN, "2.2250738585072014e-308"},
                                         NumberCase{5e-324, "5e-324"}));

// The magnitude alone picks the layout, so negative values switch at the same bounds. Negative
// zero loses its sign.
INSTANTIATE_TEST_SUITE_P(Signs, NumberTextCases,
                         testing::Values(NumberCase{0.0, "0.0"}, NumberCase{-0.0, "0.0"},
                                         NumberCase{-1500, "-1500.0"}, NumberCase{-0.5, "-0.5"},
                                         NumberCase{-1e-6, "-0.000001"},
                                         NumberCase{-1.5e-7, "-1.5e-7"},
                                         NumberCase{-1e21, "-1e+21"},
                                         NumberCase{-DBL_MAX, "-1.7976931348623157e+308"},
                                         NumberCase{-5e-324, "-5e-324"}));

INSTANTIATE_TEST_SUITE_P(
    NonFinite, NumberTextCases,
    testing::Values(NumberCase{std::numeric_limits<double>::quiet_NaN(), "NaN"},
                    NumberCase{std::numeric_limits<double>::infinity(), "Infinity"},
                    NumberCase{-std::numeric_limits<double>::infinity(), "-Infinity"}));

// Random bit patterns cover every exponent, where the layout switches and the point moves;
// whatever the layout, the text must read back as the very same double.
TEST(NumberTextTest, EveryFiniteValueReadsBackExactly)
{
    // The fixed seed repeats the same bit patterns on every run.
    std::mt19937_64 random(20240305);
    // Half the rounds near the layout boundaries, which raw bit patterns seldom reach.
    std::uniform_real_distribution<double> decimalExponent(-30, 30);
    for (int round = 0; round < 200000; ++round) {
        double value = 0;
        if (round % 2 == 0) {
            const std::uint64_t bits = random();
            std::memcpy(&value, &bits, sizeof value);
        } else {
            value = std::pow(10.0, decimalExponent(random));
        }
        // Only the raw bit patterns can give NaN or infinity. NaN is unequal even to itself, so
        // the comparison below would fail.
        if (!std::isfinite(value))
            continue;
        const QByteArray text = numberText(value).toLatin1();
        // The decimal point follows the C locale: under one with a comma, strtod would read 12.5
        // as 12.
        const double readBack = std::strtod(text.constData(), nullptr);
        // Exact equality, with no tolerance; the first mismatch ends the test instead of flooding
        // the log.
        ASSERT_EQ(readBack, value) << text.constData();
        const bool plain = std::fabs(value) >= 1e-6 && std::fabs(value) < 1e21;
        ASSERT_EQ(text.contains('e'), !plain) << text.constData();
        if (plain) {
            ASSERT_TRUE(text.contains('.')) << text.constData();
        }
    }
}

TEST(NumberTextTest, AppendKeepsWhatIsAlreadyInTheBuffer)
{
    QByteArray buffer = "amount=";
    appendNumberText(buffer, 1500);
    buffer.append(';');
    appendNumberText(buffer, -1.5e-7);
    EXPECT_EQ(buffer.toStdString(), "amount=1500.0;-1.5e-7");
}

} // namespace
} // namespace korvis
