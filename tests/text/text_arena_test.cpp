#include <vector>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "../support/qt_printing.h"
#include "text/text_arena.h"

using namespace korvis;
using namespace Qt::StringLiterals;

namespace {

// Whether `text` lies in the arena's buffer right after `previous`, past its terminating zero.
bool follows(const QString &text, const QString &previous)
{
    return text.constData() == previous.constData() + previous.size() + 1;
}

} // namespace

// Every text comes back as QString::fromUtf8 decodes it on its own, without its NUL characters
// and with a leading byte order mark kept, even when the one before it ends in the middle of a
// sequence; each is terminated by a zero and follows the one before it in the same buffer.
TEST(TextArenaTest, DecodesEachTextAsFromUtf8AloneIntoOneBuffer)
{
    const QByteArray cases[] = {
        "Dear customer, ETB 1,500.00 debited"_ba,
        "\xe1\x8b\xa8\xe1\x8a\xa2\xe1\x89\xb5\xe1\x8b\xae\xe1\x8c\xb5\xe1\x8b\xab"_ba, // Amharic
        "pay \xf0\x9f\x92\xb8 now"_ba,            // a character outside the BMP: a surrogate pair
        "\xef\xbb\xbfleading byte order mark"_ba, // kept: it is part of the stored text
        "inner \xef\xbb\xbf byte order mark"_ba,
        "invalid \xff byte and overlong \xc0\xaf slash"_ba,
        "an encoded surrogate \xed\xa0\x80 stays invalid"_ba,
        "cut off at the end \xe1\x88"_ba,
        "\x8b\xa8 continuation bytes at the start"_ba,
        QByteArray("with\0NUL\0inside", 15),
    };
    TextArena arena;
    std::vector<QString> texts;
    for (const QByteArray &utf8 : cases)
        texts.push_back(arena.add(QByteArrayView(utf8)));
    for (std::size_t index = 0; index < texts.size(); ++index) {
        const QString &text = texts[index];
        const QString stored = cases[index].startsWith("\xef\xbb\xbf")
                                   ? u'\xfeff' + QString::fromUtf8(cases[index].mid(3))
                                   : QString::fromUtf8(cases[index]);
        EXPECT_EQ(text, QString(stored).remove(QChar(0))) << index;
        EXPECT_EQ(text.utf16()[text.size()], 0) << index;
        if (index > 0) {
            EXPECT_TRUE(follows(text, texts[index - 1])) << index;
        }
    }
}

TEST(TextArenaTest, EmptyTextsTakeNoRoom)
{
    TextArena arena;
    const QString first = arena.add(QByteArrayView("bank SMS"));
    EXPECT_TRUE(arena.add(QByteArrayView()).isNull());
    EXPECT_TRUE(arena.add(QByteArrayView(QByteArray(3, '\0'))).isNull());
    EXPECT_TRUE(arena.add(QStringView()).isNull());
    const QString given = arena.add(QStringView(u"from an attributed body"));
    EXPECT_EQ(given, u"from an attributed body"_s);
    EXPECT_TRUE(follows(given, first));
}

// A text that does not fit in what is left of a buffer starts a new one, one longer than a
// buffer gets one of its own; the texts keep their buffers after the arena is gone, and a change
// to one of them leaves the others as they were.
TEST(TextArenaTest, TextsOutliveTheArenaAndStayApart)
{
    std::vector<QString> texts;
    QString huge;
    {
        TextArena arena;
        // Half a mebibyte of units fills the first buffer and then some.
        for (int index = 0; index < 3000; ++index)
            texts.push_back(arena.add(QByteArray(200, char('a' + index % 26))));
        huge = arena.add(QByteArray(1 << 20, 'z'));
        texts.push_back(arena.add(QByteArrayView("after the long one")));
    }
    for (int index = 0; index < 3000; ++index)
        ASSERT_EQ(texts[std::size_t(index)], QString(200, QChar('a' + index % 26))) << index;
    EXPECT_EQ(huge, QString(1 << 20, u'z'));
    EXPECT_EQ(texts.back(), u"after the long one"_s);

    texts[0].append(u"!"_s);
    EXPECT_EQ(texts[0], QString(200, u'a') + u'!');
    EXPECT_EQ(texts[1], QString(200, u'b'));
}
