/*
 * Builds, reads and compares JSON trees held in memory. The active alternative of a value's
 * variant gives its kind, and the accessors look for the alternative they want and fall back when
 * another is held. Objects are a list of members searched from the front, and insert keeps the
 * keys in it unique.
 */
#include "text/json_value.h"

namespace korvis {

JsonValue::JsonValue(JsonArray array)
    : m_value(std::make_shared<const JsonArray>(std::move(array)))
{}

JsonValue::JsonValue(JsonObject object)
    : m_value(std::make_shared<const JsonObject>(std::move(object)))
{}

JsonKind JsonValue::kind() const noexcept
{
    // The alternatives of m_value are declared in the order of JsonKind.
    return JsonKind(m_value.index());
}

bool JsonValue::toBool(bool fallback) const noexcept
{
    const bool *value = std::get_if<bool>(&m_value);
    return value ? *value : fallback;
}

qint64 JsonValue::toInteger(qint64 fallback) const noexcept
{
    // A double is not converted: a value of 3.0 answers the fallback, not 3.
    const qint64 *value = std::get_if<qint64>(&m_value);
    return value ? *value : fallback;
}

double JsonValue::toDouble(double fallback) const noexcept
{
    if (const double *value = std::get_if<double>(&m_value))
        return *value;
    if (const qint64 *value = std::get_if<qint64>(&m_value))
        return double(*value);
    return fallback;
}

QString JsonValue::toString() const
{
    const QString *value = std::get_if<QString>(&m_value);
    return value ? *value : QString();
}

const JsonArray *JsonValue::array() const noexcept
{
    // The pointer is borrowed: it lasts only while some JsonValue still shares this array.
    const auto *value = std::get_if<std::shared_ptr<const JsonArray>>(&m_value);
    return value ? value->get() : nullptr;
}

const JsonObject *JsonValue::object() const noexcept
{
    const auto *value = std::get_if<std::shared_ptr<const JsonObject>>(&m_value);
    return value ? value->get() : nullptr;
}

bool operator==(const JsonValue &left, const JsonValue &right)
{
    // Integer 1 and double 1.0 differ in kind, so they are unequal.
    if (left.kind() != right.kind())
        return false;
    // Comparing the variants directly would compare the shared pointers' addresses, so arrays and
    // objects are compared by content.
    switch (left.kind()) {
    case JsonKind::array:
        return *left.array() == *right.array();
    case JsonKind::object:
        return *left.object() == *right.object();
    default:
        return left.m_value == right.m_value;
    }
}

JsonObject::JsonObject(std::initializer_list<Member> members)
{
    m_members.reserve(members.size());
    // Goes through insert so that a repeated key keeps its first place and takes its last value:
    // a=1, b=2, a=3 gives a=3, b=2.
    for (const Member &member : members)
        insert(member.key, member.value);
}

void JsonObject::insert(QString key, JsonValue value)
{
    for (Member &member : m_members) {
        if (member.key == key) {
            member.value = std::move(value);
            return;
        }
    }
    m_members.push_back({std::move(key), std::move(value)});
}

const JsonValue *JsonObject::value(QStringView key) const noexcept
{
    for (const Member &member : m_members) {
        // A later insert may move the members and leave this pointer dangling.
        if (member.key == key)
            return &member.value;
    }
    return nullptr;
}

QStringList JsonObject::keys() const
{
    QStringList keys;
    keys.reserve(size());
    for (const Member &member : m_members)
        keys.append(member.key);
    return keys;
}

} // namespace korvis
