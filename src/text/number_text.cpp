/*
 * Turns a double into text by taking the shortest round-trip digits from std::to_chars, stripping
 * them to a bare digit string and a decimal exponent, and laying them out again in plain or
 * exponent form. One internal routine fills a caller's stack buffer without a terminating zero and
 * returns the length. The two public functions differ only in where they put those characters.
 */
#include "text/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace korvis {

namespace {

// Longest results: "-0.00000" plus 17 digits, or "-" 17 digits "e-308" with the point.
constexpr int maximumLength = 32;

// Writes the text of `value` into `buffer` and returns its length.
int writeNumberText(double value, char *buffer)
{
    if (std::isnan(value)) {
        std::memcpy(buffer, "NaN", 3);
        return 3;
    }
    if (std::isinf(value)) {
        if (value < 0) {
            std::memcpy(buffer, "-Infinity", 9);
            return 9;
        }
        std::memcpy(buffer, "Infinity", 8);
        return 8;
    }
    // Catches -0.0 too, which compares equal to zero. Further down it would miss the `value < 0`
    // branch and to_chars would put its "-" among the digits.
    if (value == 0) {
        std::memcpy(buffer, "0.0", 3);
        return 3;
    }

    char *cursor = buffer;
    if (value < 0) {
        *cursor++ = '-';
        value = -value;
    }

    // Scientific form of the shortest round-trip digits: "d[.ddd]e(+|-)XX".
    char scientific[maximumLength];
    // With no precision given, to_chars writes the fewest digits that read back as the same
    // double. It adds no terminating zero, so `result.ptr` bounds the search below.
    const auto result =
        std::to_chars(scientific, scientific + maximumLength, value, std::chars_format::scientific);
    const char *exponentMark =
        static_cast<const char *>(std::memchr(scientific, 'e', result.ptr - scientific));

    char digits[20];
    int digitCount = 0;
    for (const char *scan = scientific; scan < exponentMark; ++scan) {
        if (*scan != '.')
            digits[digitCount++] = *scan;
    }
    int exponent = 0;
    // Skips the "e" and the sign, because from_chars does not accept a "+".
    std::from_chars(exponentMark + 2, result.ptr, exponent);
    if (exponentMark[1] == '-')
        exponent = -exponent;

    // The value is 0.d1d2...dk times ten to the power `pointPosition`.
    const int pointPosition = exponent + 1;
    // 1e21 has pointPosition 22 and 1e-7 has -6, so both take exponent form; 1e-6 has -5 and stays
    // plain.
    if (pointPosition > 21 || pointPosition < -5) {
        *cursor++ = digits[0];
        if (digitCount > 1) {
            *cursor++ = '.';
            std::memcpy(cursor, digits + 1, digitCount - 1);
            cursor += digitCount - 1;
        }
        *cursor++ = 'e';
        *cursor++ = exponent < 0 ? '-' : '+';
        // Written without padding, so the "e-07" of to_chars becomes "e-7".
        cursor =
            std::to_chars(cursor, buffer + maximumLength, exponent < 0 ? -exponent : exponent).ptr;
    } else if (pointPosition <= 0) {
        // 0.00015 has the digits "15" and pointPosition -3: "0.", three zeros, then "15".
        std::memcpy(cursor, "0.", 2);
        cursor += 2;
        std::memset(cursor, '0', -pointPosition);
        cursor += -pointPosition;
        std::memcpy(cursor, digits, digitCount);
        cursor += digitCount;
    } else if (pointPosition >= digitCount) {
        // 1500 has the digits "15" and pointPosition 4: "15", two zeros, then ".0".
        std::memcpy(cursor, digits, digitCount);
        cursor += digitCount;
        std::memset(cursor, '0', pointPosition - digitCount);
        cursor += pointPosition - digitCount;
        std::memcpy(cursor, ".0", 2);
        cursor += 2;
    } else {
        // 12.5 has the digits "125" and pointPosition 2, giving "12", the point and "5".
        std::memcpy(cursor, digits, pointPosition);
        cursor += pointPosition;
        *cursor++ = '.';
        std::memcpy(cursor, digits + pointPosition, digitCount - pointPosition);
        cursor += digitCount - pointPosition;
    }
    return int(cursor - buffer);
}

} // namespace

QString numberText(double value)
{
    char buffer[maximumLength];
    const int length = writeNumberText(value, buffer);
    return QString::fromLatin1(buffer, length);
}

void appendNumberText(QByteArray &utf8, double value)
{
    char buffer[maximumLength];
    const int length = writeNumberText(value, buffer);
    utf8.append(buffer, length);
}

} // namespace korvis
