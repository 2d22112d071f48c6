#include <gtest/gtest.h>

#include <QString>
#include <QStringView>

#include "../support/qt_printing.h"
#include "text/shared_part.h"

namespace korvis {
namespace {

using namespace Qt::StringLiterals;

// A text with a buffer of its own, as one read from a database has (a literal has none).
QString withBuffer(QString text)
{
    text.detach();
    return text;
}

// Whether `text` is held in the buffer of `whole`, rather than in one of its own.
bool liesWithin(const QString &text, const QString &whole)
{
    return !whole.isNull() && text.constData() >= whole.constData()
           && text.constData() + text.size() <= whole.constData() + whole.size();
}

TEST(SharedPartTest, SharesOnlyWhatLiesWithinTheWhole)
{
    const QString whole = withBuffer(u"Paid ETB 120.00 to Abebe, ref FT2401"_s);
    const QString elsewhere = u"Abebe"_s;
    const QString literal = u"Paid ETB 120.00"_s;
    // A text that is itself a part: the buffer runs on past its end, but the text does not.
    const QString longer = withBuffer(u"FT2401 on 1 May"_s);
    const QString reference = sharedPart(longer, QStringView(longer).left(6));
    struct Case
    {
        const char *name;
        const QString &source;
        QStringView part;
        QString expected;
        bool shared;
    };
    const Case cases[] = {
        {"middle", whole, QStringView(whole).mid(19, 5), u"Abebe"_s, true},
        {"whole", whole, whole, whole, true},
        {"empty at the end", whole, QStringView(whole).mid(whole.size()), u""_s, true},
        {"another text", whole, elsewhere, u"Abebe"_s, false},
        {"within a part", reference, QStringView(longer).mid(2, 3), u"240"_s, true},
        {"past the end of a part", reference, QStringView(longer).mid(2, 6), u"2401 o"_s, false},
        {"no buffer", literal, QStringView(literal).left(4), u"Paid"_s, false},
        {"null whole", QString(), elsewhere, u"Abebe"_s, false},
    };
    for (const Case &test : cases) {
        const QString part = sharedPart(test.source, test.part);
        EXPECT_EQ(part, test.expected) << test.name;
        EXPECT_FALSE(part.isNull()) << test.name;
        EXPECT_EQ(liesWithin(part, test.source), test.shared) << test.name;
    }
}

TEST(SharedPartTest, NullPartStaysNull)
{
    const QString whole = withBuffer(u"text"_s);
    EXPECT_TRUE(sharedPart(whole, QStringView()).isNull());
}

// The part keeps the buffer alive on its own, and a change to either side leaves the other as
// it was.
TEST(SharedPartTest, OutlivesTheWholeAndDetachesOnChange)
{
    QString whole = withBuffer(u"ref FT2401 balance 5,000.00"_s);
    QString reference = sharedPart(whole, QStringView(whole).mid(4, 6));
    QString kept = reference;
    whole = QString();
    EXPECT_EQ(reference, u"FT2401"_s);

    reference.append(u"-B"_s);
    EXPECT_EQ(reference, u"FT2401-B"_s);
    EXPECT_EQ(kept, u"FT2401"_s);

    QString source = withBuffer(u"account 1000123456"_s);
    const QString account = sharedPart(source, QStringView(source).right(4));
    source.replace(u"3456"_s, u"0000"_s);
    EXPECT_EQ(account, u"3456"_s);
    EXPECT_EQ(source, u"account 1000120000"_s);
}

} // namespace
} // namespace korvis
