/*
 * Checks the typed reading of property lists and the checks on their shape. The first tests
 * serialize one dictionary in both forms and look values up through PropertyNode, where a missing
 * or mistyped value gives an empty result instead of an error. The others hand PropertyList::parse
 * broken or extreme bytes and expect a null root, with shape() telling why. Binary lists for those
 * cases are put together object by object with the helpers of hostile_lists.h.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>

#include "backup/property_list.h"
#include "backup_fixture.h"
#include "hostile_lists.h"

using namespace korvis::backup;
using namespace korvis::backup::testing;
using namespace Qt::StringLiterals;

namespace {

// One dictionary with a value of every type a backup uses, in either form.
QByteArray everyType(bool xml)
{
    const OwnedPlist root(plist_new_dict());
    plist_dict_set_item(root.get(), "text", plist_new_string("Abebe\xe2\x80\x99s iPhone"));
    plist_dict_set_item(root.get(), "yes", plist_new_bool(1));
    // Larger than 4,294,967,295, so a reader that cuts integers to 32 bits would fail.
    plist_dict_set_item(root.get(), "number", plist_new_uint(10'000'000'000ull));
    // The length is given because the data starts with a zero byte.
    plist_dict_set_item(root.get(), "bytes", plist_new_data("\x00\x01\xff", 3));
    // Seconds since the start of 2001 in UTC, the epoch of property lists, not 1970. 700,000,000
    // of them lead to 2023-03-08 20:26:40, the date expected below.
    plist_dict_set_item(root.get(), "when", plist_new_date(700'000'000, 0));
    // XML property lists have no element for a UID; libplist writes it as a dictionary with a
    // CF$UID key. The look-up must give 7 from either form.
    plist_dict_set_item(root.get(), "link", plist_new_uid(7));
    plist_t list = plist_new_array();
    plist_array_append_item(list, plist_new_string("$null"));
    plist_t inner = plist_new_dict();
    plist_dict_set_item(inner, "deep", plist_new_uint(3));
    plist_array_append_item(list, inner);
    // Hands `list`, and `inner` within it, over to the root, so freeing the root frees them too.
    // They must not be freed on their own.
    plist_dict_set_item(root.get(), "list", list);
    return serializePlist(root.get(), xml);
}

TEST(PropertyList, TypedLookUpsInBothForms)
{
    for (const bool xml : {false, true}) {
        const PropertyList list = PropertyList::parse(everyType(xml));
        const PropertyNode root = list.root();
        ASSERT_TRUE(root.isDictionary()) << xml;
        EXPECT_EQ(root["text"].string(), u"Abebe\u2019s iPhone"_s);
        EXPECT_EQ(root["yes"].boolean(), true);
        EXPECT_EQ(root["number"].integer(), 10'000'000'000ull);
        EXPECT_EQ(root["bytes"].data(), "\x00\x01\xff"_ba);
        EXPECT_EQ(root["when"].date(),
                  QDateTime::fromString(u"2023-03-08T20:26:40Z"_s, Qt::ISODate));
        EXPECT_EQ(root["link"].uid(), 7u) << xml;
        EXPECT_EQ(root["list"].arraySize(), 2);
        EXPECT_EQ(root["list"].at(1)["deep"].integer(), 3u);
    }
}

TEST(PropertyList, AbsentOrOtherTypesGiveNothing)
{
    // No value is converted: a boolean is not read as 1, nor a UID as an integer. Look-ups can be
    // chained without checks, since a look-up in a string or outside an array gives a null node.
    const PropertyList list = PropertyList::parse(everyType(false));
    const PropertyNode root = list.root();
    EXPECT_EQ(root["missing"].string(), std::nullopt);
    EXPECT_EQ(root["text"].data(), std::nullopt);
    EXPECT_EQ(root["number"].boolean(), std::nullopt);
    EXPECT_EQ(root["yes"].integer(), std::nullopt);
    EXPECT_EQ(root["bytes"].string(), std::nullopt);
    EXPECT_EQ(root["link"].integer(), std::nullopt);
    EXPECT_EQ(root["number"].uid(), std::nullopt);
    EXPECT_EQ(root["text"].date(), std::nullopt);
    EXPECT_TRUE(root["text"]["deeper"].isNull());
    EXPECT_TRUE(root["list"].at(2).isNull());
    EXPECT_TRUE(root["list"].at(-1).isNull());
    EXPECT_EQ(root["text"].arraySize(), 0);
}

TEST(PropertyList, BytesThatAreNotOne)
{
    // Nothing at all, a right signature before nonsense, XML and binary cut off midway, and
    // patterned bytes. None may throw, and look-ups on the null root must still work.
    for (const QByteArray &bytes :
         {QByteArray(), "bplist00garbage"_ba, "<?xml version=\"1.0\"?><plist><dict><key>a"_ba,
          everyType(false).left(40), patternBytes(300, 9)}) {
        const PropertyList list = PropertyList::parse(bytes);
        EXPECT_TRUE(list.root().isNull()) << bytes.toHex().toStdString();
        EXPECT_EQ(list.root()["text"].string(), std::nullopt);
    }
}

// Object 0 reaches a ten-level subtree first at depth 2, then again at the bottom of a chain of
// 58 arrays: the subtree is walked once, but its height counts where it is deepest.
QByteArray sharedSubtreeReachedDeep()
{
    // Object 0 is at depth 1, so its first reference puts object 59 at depth 2 and the last
    // object, 68, at depth 11. Through objects 1 to 58 the same object 59 lies at depth 60 and
    // object 68 at 69, past the limit of 64. A check that kept only the first depth it saw would
    // accept the list.
    QList<QByteArray> objects{binaryArray({59, 1})};
    for (quint16 index = 1; index < 58; ++index)
        objects.append(binaryArray({quint16(index + 1)}));
    objects.append(binaryArray({59}));
    for (quint16 index = 59; index < 68; ++index)
        objects.append(binaryArray({quint16(index + 1)}));
    objects.append(binaryArray({}));
    return binaryList(objects);
}

struct ShapeCase
{
    const char *name;
    QByteArray bytes;
    // Passed to parse for each case, as the limit for a file record differs from that for a whole
    // file, and one case sets just 64 bytes.
    qint64 sizeLimit;
    PropertyListShape shape;
};

TEST(PropertyList, RefusesWhatLibplistCannotParseSafely)
{
    const qint64 list = propertyListFileLimit;
    // Depth 64 passes and 65 does not, counting the plist element in XML. Sharing an object is
    // allowed as long as the copied-out size stays within the limit, but a cycle is notAList. In
    // the offset table case the 59-byte list loses its last 40 bytes, which are the 32-byte
    // trailer and two offsets, to filler of the same length.
    const ShapeCase cases[] = {
        {"binary, every type", everyType(false), list, PropertyListShape::bounded},
        {"XML, every type", everyType(true), list, PropertyListShape::bounded},
        {"XML at the depth limit", nestedXmlList(64), list, PropertyListShape::bounded},
        {"XML past it", nestedXmlList(65), list, PropertyListShape::tooDeep},
        {"XML far past it", nestedXmlList(20'000), list, PropertyListShape::tooDeep},
        {"binary at the depth limit", nestedBinaryList(64), list, PropertyListShape::bounded},
        {"binary past it", nestedBinaryList(65), list, PropertyListShape::tooDeep},
        {"binary far past it", nestedBinaryList(20'000), list, PropertyListShape::tooDeep},
        {"a shared subtree reached deep", sharedSubtreeReachedDeep(), list,
         PropertyListShape::tooDeep},
        {"an object shared once", binaryList({binaryArray({1, 1}), binaryArray({})}), list,
         PropertyListShape::bounded},
        {"2^20 copies of 64 bytes", sharingBinaryList(21, 64), fileRecordLimit,
         PropertyListShape::tooLarge},
        {"more bytes than the limit", everyType(false), 64, PropertyListShape::tooLarge},
        {"an array holding itself", binaryList({binaryArray({0})}), list,
         PropertyListShape::notAList},
        {"a cycle of two", binaryList({binaryArray({1}), binaryArray({0})}), list,
         PropertyListShape::notAList},
        {"a reference past the objects", binaryList({binaryArray({5})}), list,
         PropertyListShape::notAList},
        {"a count past the object table", binaryList({"\xaf\x11\x7f\xff"_ba}), list,
         PropertyListShape::notAList},
        {"an offset table past the end", nestedBinaryList(3).chopped(40) + QByteArray(40, '\x7f'),
         list, PropertyListShape::notAList},
        {"a close hidden in a comment", "<plist><array><!-- </array> --></array></plist>"_ba, list,
         PropertyListShape::notAList},
        {"a close that matches nothing", "<plist><array></dict></plist>"_ba, list,
         PropertyListShape::notAList},
    };
    for (const ShapeCase &shapeCase : cases) {
        const PropertyList parsed = PropertyList::parse(shapeCase.bytes, shapeCase.sizeLimit);
        EXPECT_EQ(parsed.shape(), shapeCase.shape) << shapeCase.name;
        // The root is null exactly when the shape is not bounded, so a refused list never hands
        // out values.
        EXPECT_EQ(parsed.root().isNull(), shapeCase.shape != PropertyListShape::bounded)
            << shapeCase.name;
    }
}

} // namespace
