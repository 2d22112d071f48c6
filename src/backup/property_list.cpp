#include "backup/property_list.h"

#include <algorithm>
#include <limits>

namespace korvis::backup {

namespace {

// The null test comes first, so an absent node matches no type and each reader built on this gives
// nothing for it.
bool hasType(plist_t node, plist_type type)
{
    return node && plist_get_node_type(node) == type;
}

} // namespace

bool PropertyNode::isDictionary() const
{
    return hasType(m_node, PLIST_DICT);
}

bool PropertyNode::isArray() const
{
    return hasType(m_node, PLIST_ARRAY);
}

// A missing key also gives a null node, so look-ups can be chained without checks in between.
PropertyNode PropertyNode::operator[](const char *key) const
{
    return PropertyNode(isDictionary() ? plist_dict_get_item(m_node, key) : nullptr);
}

PropertyNode PropertyNode::at(qsizetype index) const
{
    // The range is checked before the cast to uint32_t, which would turn -1 into a huge index. A
    // node that is not an array has size 0, so each index fails here.
    if (index < 0 || index >= arraySize())
        return PropertyNode();
    return PropertyNode(plist_array_get_item(m_node, uint32_t(index)));
}

qsizetype PropertyNode::arraySize() const
{
    return isArray() ? qsizetype(plist_array_get_size(m_node)) : 0;
}

std::optional<QString> PropertyNode::string() const
{
    if (!hasType(m_node, PLIST_STRING))
        return std::nullopt;
    uint64_t length = 0;
    // The pointer leads into the node's own storage and is not freed here; fromUtf8 makes the
    // copy.
    const char *text = plist_get_string_ptr(m_node, &length);
    return QString::fromUtf8(text, qsizetype(length));
}

std::optional<bool> PropertyNode::boolean() const
{
    if (!hasType(m_node, PLIST_BOOLEAN))
        return std::nullopt;
    uint8_t value = 0;
    plist_get_bool_val(m_node, &value);
    return value != 0;
}

std::optional<quint64> PropertyNode::integer() const
{
    if (!hasType(m_node, PLIST_UINT))
        return std::nullopt;
    uint64_t value = 0;
    plist_get_uint_val(m_node, &value);
    return value;
}

std::optional<QByteArray> PropertyNode::data() const
{
    if (!hasType(m_node, PLIST_DATA))
        return std::nullopt;
    uint64_t length = 0;
    const char *bytes = plist_get_data_ptr(m_node, &length);
    // A length beyond qsizetype would turn negative in the cast below.
    if (length > uint64_t(std::numeric_limits<qsizetype>::max()))
        return std::nullopt;
    return QByteArray(bytes, qsizetype(length));
}

std::optional<QDateTime> PropertyNode::date() const
{
    if (!hasType(m_node, PLIST_DATE))
        return std::nullopt;
    int32_t seconds = 0;
    int32_t microseconds = 0;
    plist_get_date_val(m_node, &seconds, &microseconds);
    // The 64-bit epoch widens the sum before the multiplication. For 1 second and 500000
    // microseconds it gives 978307201500 ms, half a second past 00:00:01 UTC on 2001-01-01.
    return QDateTime::fromMSecsSinceEpoch((propertyListEpoch + seconds) * 1000
                                          + microseconds / 1000);
}

// Accepts both forms of a reference. A one-entry dictionary with some other key gives nothing, as
// the look-up then yields a null node.
std::optional<quint64> PropertyNode::uid() const
{
    // XML has no UID type: an archive written as XML keeps each one as {CF$UID: n}, which
    // libplist reads back as that dictionary.
    if (isDictionary() && plist_dict_get_size(m_node) == 1)
        return (*this)["CF$UID"].integer();
    if (!hasType(m_node, PLIST_UID))
        return std::nullopt;
    uint64_t value = 0;
    plist_get_uid_val(m_node, &value);
    return value;
}

PropertyList PropertyList::parse(QByteArrayView bytes, qint64 sizeLimit)
{
    PropertyList list;
    // libplist takes a 32-bit length; no property list of a backup comes near it.
    list.m_shape =
        propertyListShape(bytes, std::min(sizeLimit, qint64(std::numeric_limits<uint32_t>::max())));
    if (list.m_shape != PropertyListShape::bounded)
        return list;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), uint32_t(bytes.size()), &root);
    list.m_root.reset(root);
    if (!root)
        list.m_shape = PropertyListShape::notAList;
    return list;
}

} // namespace korvis::backup
