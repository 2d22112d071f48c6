#include <string>

#include <gtest/gtest.h>

#include <QString>

#include "messages/sender_filter.h"

using namespace korvis;
using namespace Qt::StringLiterals;

namespace {

struct SenderCase
{
    // Becomes the last part of the test's name, so it must be unique in the table, non-empty and
    // made of ASCII letters and digits.
    const char *name;
    QString sender;
    bool personal;
};

// Names the case in test listings, which would otherwise show the struct's bytes.
void PrintTo(const SenderCase &senderCase, std::ostream *out)
{
    *out << senderCase.name;
}

class PersonalNumberCases : public ::testing::TestWithParam<SenderCase>
{};

TEST_P(PersonalNumberCases, TellsPeopleFromSenderIds)
{
    // The sender is added to the failure message because the comparison alone would show just two
    // booleans.
    EXPECT_EQ(SenderFilter::isPersonalNumber(GetParam().sender), GetParam().personal)
        << GetParam().sender.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Senders, PersonalNumberCases,
    ::testing::Values(
        SenderCase{"CountryCodeWithBracketsSpacesHyphens", u"+1 (415) 555-0123"_s, true},
        SenderCase{"EthiopianMobile", u"+251911223344"_s, true},
        SenderCase{"EthiopianMobileGrouped", u"+251 91 122 3344"_s, true},
        SenderCase{"LocalFormatWithFullStops", u"0911.22.33.44"_s, true},
        SenderCase{"ExactlySevenDigits", u"5550123"_s, true},
        SenderCase{"SixDigits", u"555012"_s, false},
        SenderCase{"FourDigitShortCode", u"8994"_s, false},
        SenderCase{"ThreeDigitShortCode", u"127"_s, false},
        SenderCase{"LetterSenderId", u"CBE"_s, false},
        SenderCase{"LetterSenderIdWithSpace", u"Awash Bank"_s, false},
        SenderCase{"DigitsWithALetter", u"CBE1234567"_s, false},
        SenderCase{"TwoLeadingPlusSigns", u"++15550123"_s, false},
        SenderCase{"PlusAtTheEnd", u"2519112233+"_s, false},
        SenderCase{"PlusAfterSeparatorsStillLeads", u"(+251) 911-223344"_s, true},
        SenderCase{"PlusOnly", u"+"_s, false}, SenderCase{"SeparatorsOnly", u" - ( ) . "_s, false},
        SenderCase{"Empty", u""_s, false}, SenderCase{"Blank", u"  \t "_s, false},
        SenderCase{"SurroundingNoBreakSpacesTrimmed", u"\u00A0+251911223344\u00A0"_s, true},
        SenderCase{"InnerNoBreakSpaceIsNotASeparator", u"+251\u00A0911223344"_s, false},
        SenderCase{"FullWidthDigitsAreNotAscii", u"\uFF15\uFF15\uFF15\uFF10\uFF11\uFF12\uFF13"_s,
                   false},
        SenderCase{"EmailAddress", u"tigist@icloud.com"_s, false},
        // iOS's SMS filter appends the folder's tag to the sender's id; a person's number stays
        // a person's whatever folder it is filed in.
        SenderCase{"TaggedMobile", u"+251912712345(smsft)"_s, true},
        SenderCase{"TaggedMobileGroupedBeforeTheTag", u"+251 91 271 2345 (smsft)"_s, true},
        SenderCase{"TaggedMobileInASubfolder", u"+251912712345(smsft_fi)"_s, true},
        SenderCase{"TaggedMobileFiltered", u"0912712345(filtered)"_s, true},
        SenderCase{"TaggedLetterSenderId", u"CBE(smsft)"_s, false},
        SenderCase{"TaggedShortCode", u"53849(smsft_fi)"_s, false},
        SenderCase{"TagOnly", u"(smsft)"_s, false},
        SenderCase{"BracketedAreaCodeIsNoTag", u"+251 (91) 123 4567"_s, true},
        SenderCase{"UpperCaseBracketIsNoTag", u"+251912712345(SMSFT)"_s, false}),
    [](const ::testing::TestParamInfo<SenderCase> &info) { return std::string(info.param.name); });

} // namespace
