#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/demo_random.h"

namespace korvis {

// A shipped sample message, UTF-8.
struct DemoSample
{
    std::string sender;
    std::string text;
};

// The realistic bank SMS compiled into the program (":/configuration/sample_messages.json").
// Throws DemoDatabaseError when the document cannot be read.
std::vector<DemoSample> demoSamples();

// A wall-clock time, as written inside message texts.
struct LocalTime
{
    int year = 2001;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// A Messages date (nanoseconds since 2001-01-01 UTC) on Ethiopian clocks (UTC+3, no daylight
// saving), computed without the machine's time zone so the same seed gives the same texts
// everywhere.
LocalTime ethiopianTime(std::int64_t appleDate);

// `text` with every ASCII digit replaced by a random one. The first digit of a number stays
// non-zero when it was (and zero when it was), so amounts, balances and references vary while
// the wording, and so the rule that matches it, stays the same.
std::string withRandomDigits(std::string_view text, DemoRandom &random);

// A bank message made from a sample: dates (day/month/year with "/", "-" or ".") and times
// ("HH:MM", "HH:MM:SS", with or without AM/PM) become `time` in the same layout, so they stay
// valid and agree with the message's own date; percentages and dial codes ("*127#") stay as
// they are; every other digit is random as above.
std::string sampleVariant(std::string_view text, DemoRandom &random, const LocalTime &time);

// Things people write to each other, with line breaks, no-break spaces and non-Latin scripts.
const std::vector<std::string_view> &personalTexts();

// A bank notice longer than 65535 bytes, numbered sections of terms and conditions.
std::string longBankNotice(std::string_view bankName);

} // namespace korvis
