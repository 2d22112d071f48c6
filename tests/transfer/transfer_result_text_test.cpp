#include <gtest/gtest.h>

#include "transfer/qr_code.h"
#include "transfer/transfer_result_text.h"

using namespace korvis;
using namespace Qt::StringLiterals;

TEST(TransferResultText, ReadsWhatThePhoneSentWhateverItLeftOut)
{
    const std::pair<const char *, QString> cases[] = {
        {R"({"imported":12,"duplicates":3,"possibleDuplicatesSkipped":0,"categorized":10,"placedByHabit":2})",
         u"Imported 12 transaction(s). Skipped 3 already in Korvis. 10 arrived categorized, 2 put in the account you usually use."_s},
        {R"({"imported":5})",
         u"Imported 5 transaction(s). Skipped 0 already in Korvis. 0 arrived categorized."_s},
        {R"({"imported":null,"duplicates":1,"possibleDuplicatesSkipped":4,"categorized":0})",
         u"Imported 0 transaction(s). Skipped 1 already in Korvis and 4 possible duplicate(s). 0 arrived categorized."_s},
        {R"({"imported":1.0,"placedByHabit":"2"})",
         u"Imported 1.0 transaction(s). Skipped 0 already in Korvis. 0 arrived categorized."_s},
        {"[]", u"Imported 0 transaction(s). Skipped 0 already in Korvis. 0 arrived categorized."_s},
    };
    for (const auto &[posted, text] : cases)
        EXPECT_EQ(transferResultText(nlohmann::json::parse(posted)), text) << posted;
    EXPECT_EQ(transferResultText(std::nullopt),
              u"Imported 0 transaction(s). Skipped 0 already in Korvis. 0 arrived categorized."_s);
    EXPECT_EQ(transferResultLogLine(nlohmann::json::parse(R"({"imported":2,"duplicates":1})")),
              u"Phone imported 2, skipped 1 duplicate(s)."_s);
}

// The three finder patterns sit in the corners: the modules are laid out row by row, dark
// where the code is dark, which is what lets a drawing of it scan.
TEST(QrCode, LaysOutModulesWithFinderPatternsInThreeCorners)
{
    const QrCode code = QrCode::encode(
        u"korvis-import://v1?h=192.168.1.20%2C10.0.0.5&p=49152&t=VB-hFJo_H4vihw9dh3S5YocIxpxks7Rg"
        "&f=6f5e444d5b49078633b1ae68db2326386e589e9294835a69f9f1339a0ac2c51c"_s);
    ASSERT_GE(code.size(), 21);
    ASSERT_EQ((code.size() - 17) % 4, 0); // sizes of QR versions: 21, 25, 29, …
    const int last = code.size() - 1;
    for (const auto &[top, left] :
         {std::pair{0, 0}, std::pair{0, last - 6}, std::pair{last - 6, 0}}) {
        for (int offset = 0; offset < 7; ++offset) {
            EXPECT_TRUE(code.isDark(top, left + offset));     // outer ring, top edge
            EXPECT_TRUE(code.isDark(top + offset, left));     // left edge
            EXPECT_TRUE(code.isDark(top + 6, left + offset)); // bottom edge
        }
        EXPECT_FALSE(code.isDark(top + 1, left + 1)); // the light ring inside
        EXPECT_TRUE(code.isDark(top + 3, left + 3));  // the dark centre
    }
}
