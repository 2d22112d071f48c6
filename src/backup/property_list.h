#pragma once

#include <memory>
#include <optional>

#include <plist/plist.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include "backup/property_list_bounds.h"

namespace korvis::backup {

// One value inside a property list, borrowed from the PropertyList that owns it. A null node
// stands for a value that is absent; every look-up on it, and every look-up of the wrong type,
// gives nothing, so that a caller checks a chain of look-ups once at its end.
class PropertyNode
{
public:
    PropertyNode() = default;
    explicit PropertyNode(plist_t node)
        : m_node(node)
    {}

    bool isNull() const { return m_node == nullptr; }
    bool isDictionary() const;
    bool isArray() const;

    // A dictionary's value for `key`.
    PropertyNode operator[](const char *key) const;
    // An array's element at `index`.
    PropertyNode at(qsizetype index) const;
    qsizetype arraySize() const;

    std::optional<QString> string() const;
    std::optional<bool> boolean() const;
    std::optional<quint64> integer() const;
    std::optional<QByteArray> data() const;
    std::optional<QDateTime> date() const;
    // An archived object graph's reference to another object (an index into `$objects`).
    std::optional<quint64> uid() const;

private:
    plist_t m_node = nullptr;
};

// A parsed property list, binary or XML, freed with its owner.
class PropertyList
{
public:
    // The property list in `bytes`; one whose root is null when they are not one, or when they
    // are more than `sizeLimit` bytes or nest too deeply for libplist to be handed them.
    static PropertyList parse(QByteArrayView bytes, qint64 sizeLimit = propertyListFileLimit);

    PropertyNode root() const { return PropertyNode(m_root.get()); }
    // Why the root is null: notAList, tooLarge or tooDeep; bounded when there is one.
    PropertyListShape shape() const { return m_shape; }

private:
    struct Free
    {
        void operator()(void *node) const noexcept { plist_free(node); }
    };

    std::unique_ptr<void, Free> m_root;
    PropertyListShape m_shape = PropertyListShape::notAList;
};

// Property list dates count seconds from 2001-01-01 UTC.
inline constexpr qint64 propertyListEpoch = 978'307'200;

} // namespace korvis::backup
