#include "app/demo_content.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include <QFile>
#include <QString>

#include "app/demo_database.h"

namespace korvis {

std::vector<DemoSample> demoSamples()
{
    QFile file(QStringLiteral(":/configuration/sample_messages.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw DemoDatabaseError("cannot read the sample messages: "
                                + file.errorString().toStdString());
    const QByteArray document = file.readAll();
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an array
    // and so ends in the error below.
    const auto samples = nlohmann::json::parse(document.begin(), document.end(), nullptr, false);
    if (!samples.is_array())
        throw DemoDatabaseError("the sample messages are not a JSON array");

    std::vector<DemoSample> result;
    for (const auto &sample : samples) {
        // The contains() checks must come first: operator[] on a const JSON object has undefined
        // behaviour for a missing key.
        if (!sample.is_object() || !sample.contains("sender") || !sample.contains("text")
            || !sample["sender"].is_string() || !sample["text"].is_string())
            throw DemoDatabaseError("a sample message lacks its sender or text");
        result.push_back({sample["sender"].get<std::string>(), sample["text"].get<std::string>()});
    }
    if (result.empty())
        throw DemoDatabaseError("there are no sample messages");
    return result;
}

namespace {

bool isDigit(char character)
{
    return character >= '0' && character <= '9';
}

// The number of digits from `index` on.
std::size_t digitRun(std::string_view text, std::size_t index)
{
    std::size_t end = index;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    return end - index;
}

void appendNumber(std::string &out, int value, std::size_t width)
{
    std::string digits = std::to_string(value);
    // The width is a minimum: 7 in width 2 gives "07", while 12 in width 1 stays "12", so a text
    // can grow.
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    out += digits;
}

// Day, month and year at `index`, separated alike: returns the characters it replaced, 0 when
// there is no date there.
std::size_t writeDate(std::string_view text, std::size_t index, const LocalTime &time,
                      std::string &out)
{
    const std::size_t dayWidth = digitRun(text, index);
    std::size_t at = index + dayWidth;
    if (dayWidth < 1 || dayWidth > 2 || at >= text.size())
        return 0;
    const char separator = text[at];
    if (separator != '/' && separator != '-' && separator != '.')
        return 0;
    const std::size_t monthWidth = digitRun(text, ++at);
    at += monthWidth;
    if (monthWidth < 1 || monthWidth > 2 || at >= text.size() || text[at] != separator)
        return 0;
    const std::size_t yearWidth = digitRun(text, ++at);
    if (yearWidth != 2 && yearWidth != 4)
        return 0;
    // Nothing is written before this point. For 5 March 2023, "1/12/24" becomes "5/03/23" and 7 is
    // returned, the length of the old date and not of the new one.
    appendNumber(out, time.day, dayWidth);
    out += separator;
    appendNumber(out, time.month, monthWidth);
    out += separator;
    appendNumber(out, yearWidth == 4 ? time.year : time.year % 100, yearWidth);
    return at + yearWidth - index;
}

// Hours and minutes (and seconds) at `index`, in 12-hour form when AM or PM follows.
std::size_t writeTime(std::string_view text, std::size_t index, const LocalTime &time,
                      std::string &out)
{
    const std::size_t hourWidth = digitRun(text, index);
    std::size_t at = index + hourWidth;
    if (hourWidth < 1 || hourWidth > 2 || at >= text.size() || text[at] != ':'
        || digitRun(text, at + 1) != 2)
        return 0;
    at += 3;
    const bool withSeconds = at < text.size() && text[at] == ':' && digitRun(text, at + 1) == 2;
    if (withSeconds)
        at += 3;
    std::size_t meridiemAt = at < text.size() && text[at] == ' ' ? at + 1 : at;
    // A letter after the marker rules it out, so "10:30 AMOUNT" keeps the 24-hour form. The cast
    // matters because isalpha() is undefined for negative char values, which UTF-8 bytes can be.
    const std::string_view rest = text.substr(std::min(meridiemAt, text.size()));
    const bool twelveHour =
        (rest.starts_with("AM") || rest.starts_with("PM"))
        && (rest.size() == 2 || !std::isalpha(static_cast<unsigned char>(rest[2])));

    // Hours 0 and 12 both become 12, and 14 becomes 2: at 14:30, "9:05 AM" turns into "2:30 PM".
    const int hour = twelveHour ? (time.hour % 12 == 0 ? 12 : time.hour % 12) : time.hour;
    appendNumber(out, hour, hourWidth);
    out += ':';
    appendNumber(out, time.minute, 2);
    if (withSeconds) {
        out += ':';
        appendNumber(out, time.second, 2);
    }
    if (!twelveHour)
        return at - index;
    out.append(text.substr(at, meridiemAt - at));
    out += time.hour < 12 ? "AM" : "PM";
    return meridiemAt + 2 - index;
}

} // namespace

// Splits the shifted seconds into days and second of day, then converts the days by 400-year eras
// of years that begin in March, which puts the leap day last. For appleDate 0 there are 11323 days
// and 10800 seconds, and the result is 2001-01-01 03:00:00.
LocalTime ethiopianTime(std::int64_t appleDate)
{
    constexpr std::int64_t unixSecondsAt2001 = 978307200;
    constexpr std::int64_t offsetSeconds = 3 * 3600;
    std::int64_t seconds = appleDate / 1000000000 + unixSecondsAt2001 + offsetSeconds;
    std::int64_t days = seconds / 86400;
    std::int64_t secondOfDay = seconds % 86400;
    // Division truncates toward zero, so a time before 1970 can leave a negative remainder: -1
    // second becomes day -1, second 86399.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    // Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
    days += 719468;
    // Days now count from 0000-03-01, and 400 years have 146097 days. Subtracting 146096 first
    // makes the division round down for negative days, which keeps dayOfEra within 0 to 146096.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Month 0 is March and 11 is February. January and February therefore belong to the next civil
    // year, which is why the year gains 1 for them below.
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    LocalTime time;
    time.day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    time.month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    time.year = int(yearOfEra + era * 400 + (time.month <= 2 ? 1 : 0));
    time.hour = int(secondOfDay / 3600);
    time.minute = int(secondOfDay / 60 % 60);
    time.second = int(secondOfDay % 60);
    return time;
}

std::string sampleVariant(std::string_view text, DemoRandom &random, const LocalTime &time)
{
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t index = 0;
    while (index < text.size()) {
        const bool numberStarts = isDigit(text[index]) && (index == 0 || !isDigit(text[index - 1]));
        if (numberStarts) {
            std::size_t replaced = writeDate(text, index, time, out);
            if (replaced == 0)
                replaced = writeTime(text, index, time, out);
            if (replaced != 0) {
                index += replaced;
                continue;
            }
            // A number is one unbroken digit run, so "1,250.00" is handled as "1", "250" and "00",
            // and the zero that starts "00" stays.
            const std::size_t length = digitRun(text, index);
            const std::string_view number = text.substr(index, length);
            const std::size_t end = index + length;
            // Rates ("15% VAT") and dial codes ("*127#") are fixed, and rules may spell them out.
            const bool rate = end < text.size() && text[end] == '%';
            const bool dialCode =
                index > 0 && text[index - 1] == '*' && end < text.size() && text[end] == '#';
            out += rate || dialCode ? std::string(number) : withRandomDigits(number, random);
            index = end;
            continue;
        }
        out += text[index++];
    }
    return out;
}

std::string withRandomDigits(std::string_view text, DemoRandom &random)
{
    std::string result(text);
    bool previousWasDigit = false;
    for (char &character : result) {
        const bool isDigit = character >= '0' && character <= '9';
        if (isDigit) {
            if (previousWasDigit)
                character = char('0' + random.below(10));
            else if (character != '0')
                character = char('1' + random.below(9));
        }
        previousWasDigit = isDigit;
    }
    return result;
}

const std::vector<std::string_view> &personalTexts()
{
    // The views point at string literals, so they stay valid for the whole run. The literal with
    // "500 birr" is split because a hex escape takes every hex digit that follows, so \xA0 would
    // otherwise swallow the 500.
    static const std::vector<std::string_view> texts = {
        "Selam! Are you home?",
        "Ok \xF0\x9F\x91\x8D",
        "I'll be there in 10 minutes",
        "Can you send me the account number?\nThanks",
        "Meeting moved to 3\xC2\xA0pm tomorrow",
        "\xE1\x8A\xA5\xE1\x88\xBA\xE1\x8D\xA3 \xE1\x8A\x90\xE1\x8C\x88 "
        "\xE1\x8A\xA5\xE1\x8A\x95\xE1\x8C\x88\xE1\x8A\x93\xE1\x8A\x9D",
        "Happy birthday!!! \xF0\x9F\x8E\x89\xF0\x9F\x8E\x82",
        "Don't forget the bread\nand milk\n",
        "Call me when you get this",
        "The rent is 12\xC2\xA0"
        "500 birr this month",
        "Sent you 500 birr on telebirr, check it",
        "Where are you?\n\nWe are waiting at the caf\xC3\xA9",
        "\xC2\xA0Yes\xC2\xA0",
        "Let me know when you land. Mum says hi and wants to know if you are coming for "
        "dinner on Sunday, she is making doro wat and needs to know how many people to expect.",
    };
    return texts;
}

std::string longBankNotice(std::string_view bankName)
{
    std::string notice = "Dear Customer, please read the updated terms and conditions of ";
    notice += bankName;
    notice += " Mobile Banking.\n";
    // The size is tested before a section is added, so the last one is whole and the notice ends
    // up longer than 70000 bytes.
    for (int section = 1; notice.size() <= 70000; ++section) {
        notice += "Section " + std::to_string(section)
                  + ". The customer is responsible for keeping the PIN and one-time passwords "
                    "secret and shall report any loss immediately. Transfers confirmed with a "
                    "valid PIN are final.\n";
    }
    return notice;
}

} // namespace korvis
