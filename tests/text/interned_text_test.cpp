#include <gtest/gtest.h>

#include <QString>

#include "../support/qt_printing.h"
#include "text/interned_text.h"
#include "text/shared_part.h"

using namespace korvis;
using namespace Qt::StringLiterals;

namespace {

// Equal texts made apart share one entry, which is what lets a comparison read addresses.
TEST(InternedText, EqualTextsShareOneEntryAndOthersDoNot)
{
    const QString built = u"DEB"_s + u"IT"_s;
    const InternedText first(u"DEBIT"_s);
    const InternedText second(built);
    EXPECT_EQ(&first.text(), &second.text());
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, u"DEBIT"_s);
    EXPECT_FALSE(first == InternedText(u"debit"_s));
    EXPECT_FALSE(first == InternedText(u"CREDIT"_s));
}

// Files write null for an absent text and "" for an empty one, so the two stay apart.
TEST(InternedText, KeepsNullApartFromEmpty)
{
    const InternedText null;
    const InternedText alsoNull{QString()};
    const InternedText empty(u""_s);
    EXPECT_TRUE(null.text().isNull());
    EXPECT_EQ(null, alsoNull);
    EXPECT_FALSE(empty.text().isNull());
    EXPECT_TRUE(empty.text().isEmpty());
    EXPECT_FALSE(null == empty);
}

// The table holds a copy of its own: a text that is a piece of a larger buffer does not keep
// that buffer alive for the rest of the program.
TEST(InternedText, HoldsACopyOfItsOwn)
{
    QString whole = u"Rule: salary received"_s;
    whole.detach();
    const QString piece = sharedPart(whole, QStringView(whole).sliced(6));
    ASSERT_EQ(piece.constData(), whole.constData() + 6);
    const InternedText interned(piece);
    EXPECT_EQ(interned, u"salary received"_s);
    EXPECT_NE(interned.text().constData(), piece.constData());
}

} // namespace
