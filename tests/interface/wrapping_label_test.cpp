/*
 * Checks that heightForWidth() of a WrappingLabel equals that of a plain word-wrapped QLabel with
 * the same content. plainLabel() builds the reference, and each test puts the same changes or
 * widths to both labels. The reference is measured live because the heights depend on the fonts in
 * use, so fixed numbers would not hold everywhere.
 */
#include <functional>

#include <gtest/gtest.h>

#include <QLabel>

#include "../support/widget_application.h"
#include "interface/kit/wrapping_label.h"

using namespace korvis::ui;
using namespace Qt::StringLiterals;

namespace {

const QString paragraph = u"Read the bank SMS from your iPhone’s local backup, parse them with "
                          "Korvis’ own rules, and check them before they reach your phone."_s;

// The label that a WrappingLabel stands in for.
std::unique_ptr<QLabel> plainLabel()
{
    auto label = std::make_unique<QLabel>(paragraph);
    // Without word wrap the height would not follow from the width, and the comparison would mean
    // nothing.
    label->setWordWrap(true);
    return label;
}

} // namespace

// A height kept from before a change would cut the text short or leave a gap under it.
TEST(WrappingLabel, AnswersForTheLabelAsItIsAfterEachChange)
{
    korvis::testing::ensureWidgetApplication();
    constexpr int width = 200;
    const struct
    {
        const char *change;
        std::function<void(QLabel &)> apply;
    } changes[] = {
        {"longer text", [](QLabel &label) { label.setText(paragraph + u' ' + paragraph); }},
        {"larger font",
         [](QLabel &label) {
             QFont font = label.font();
             font.setPixelSize(24);
             label.setFont(font);
         }},
        {"margins", [](QLabel &label) { label.setContentsMargins(0, 16, 0, 16); }},
        {"indent", [](QLabel &label) { label.setIndent(120); }},
        {"rich text",
         [](QLabel &label) {
             label.setTextFormat(Qt::RichText);
             label.setText(u"<div style=\"line-height:200%\">"_s + paragraph + u"</div>"_s);
         }},
    };
    for (const auto &change : changes) {
        SCOPED_TRACE(change.change);
        WrappingLabel label(paragraph);
        // Asked before the change so that the label has a height it could wrongly keep.
        const int before = label.heightForWidth(width);
        change.apply(label);
        const std::unique_ptr<QLabel> expected = plainLabel();
        change.apply(*expected);
        // Proves that the change matters at this width; otherwise an outdated height would pass
        // the next check.
        EXPECT_NE(expected->heightForWidth(width), before);
        EXPECT_EQ(label.heightForWidth(width), expected->heightForWidth(width));
    }
}

// More widths than it keeps, asked twice over: each answer is still QLabel's own.
TEST(WrappingLabel, AnswersEveryWidthAsQLabelDoes)
{
    korvis::testing::ensureWidgetApplication();
    WrappingLabel label(paragraph);
    const std::unique_ptr<QLabel> expected = plainLabel();
    // The second round asks again for the 18 widths, 60 to 400, already answered in the first.
    for (int round = 0; round < 2; ++round) {
        for (int width = 60; width <= 400; width += 20)
            EXPECT_EQ(label.heightForWidth(width), expected->heightForWidth(width)) << width;
    }
}
