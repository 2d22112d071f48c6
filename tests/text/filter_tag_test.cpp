#include <gtest/gtest.h>

#include <QString>

#include "../support/qt_printing.h"
#include "text/filter_tag.h"

using namespace korvis;
using namespace Qt::StringLiterals;

namespace {

// The shapes iOS's SMS filter writes, and the bracketed texts that only look like them.
TEST(FilterTag, SplitsOnlyATrailingLowercaseTag)
{
    const struct
    {
        QString sender;
        QString address;
        QString tag;
    } cases[] = {
        {u"CBE(smsft)"_s, u"CBE"_s, u"smsft"_s},
        {u"AWASHBANK(filtered)"_s, u"AWASHBANK"_s, u"filtered"_s},
        {u"53849(smsft_fi)"_s, u"53849"_s, u"smsft_fi"_s},
        {u"56249(smsfp)"_s, u"56249"_s, u"smsfp"_s},
        {u"+251912712345(smsft)"_s, u"+251912712345"_s, u"smsft"_s},
        {u" +251 91 271 2345 (smsft) \u00A0"_s, u"+251 91 271 2345"_s, u"smsft"_s},
        {u"(smsft)"_s, u""_s, u"smsft"_s},
        {u"CBE(a1_)"_s, u"CBE"_s, u"a1_"_s},
        // Not tags: a phone number's brackets, upper case, a leading digit or underscore, an
        // empty pair, a bracket that does not end the sender, characters outside ASCII.
        {u"+251 (91) 123 4567"_s, u"+251 (91) 123 4567"_s, u""_s},
        {u"CBE(SMSFT)"_s, u"CBE(SMSFT)"_s, u""_s},
        {u"CBE(1ft)"_s, u"CBE(1ft)"_s, u""_s},
        {u"CBE(_ft)"_s, u"CBE(_ft)"_s, u""_s},
        {u"CBE()"_s, u"CBE()"_s, u""_s},
        {u"CBE(smsft)x"_s, u"CBE(smsft)x"_s, u""_s},
        {u"CBE(sms ft)"_s, u"CBE(sms ft)"_s, u""_s},
        {u"CBE(smsfé)"_s, u"CBE(smsfé)"_s, u""_s},
        {u"smsft)"_s, u"smsft)"_s, u""_s},
        {u")"_s, u")"_s, u""_s},
        {u""_s, u""_s, u""_s},
    };
    for (const auto &testCase : cases) {
        const TaggedSender split = splitFilterTag(testCase.sender);
        EXPECT_EQ(split.address.toString(), testCase.address) << testCase.sender.toStdString();
        EXPECT_EQ(split.tag.toString(), testCase.tag) << testCase.sender.toStdString();
    }
}

TEST(FilterTag, NamesTheFoldersOfTheMessagesApp)
{
    EXPECT_EQ(filterFolderName(u"smsft"), u"Transactions"_s);
    EXPECT_EQ(filterFolderName(u"smsfp"), u"Promotions"_s);
    EXPECT_EQ(filterFolderName(u"smsft_fi"), u"smsft_fi"_s);
    EXPECT_EQ(filterFolderName(u"filtered"), u"filtered"_s);
}

} // namespace
