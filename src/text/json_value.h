#pragma once

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

namespace korvis {

class JsonArray;
class JsonObject;

enum class JsonKind { null, boolean, integer, number, string, array, object };

// Integer types that fit a qint64 without change; characters and bool are kept out so that
// they cannot turn into numbers by accident.
template<typename Type>
concept JsonInteger = std::integral<Type> && !
std::same_as<Type, bool> && !std::same_as<Type, char> && !std::same_as<Type, char8_t>
    && !std::same_as<Type, char16_t> && !std::same_as<Type, char32_t>
    && !std::same_as<Type, wchar_t> && (std::is_signed_v<Type> || sizeof(Type) < sizeof(qint64));

// One JSON value as the program writes it: null, true/false, a 64-bit integer, a double
// (written as number text), a string, an array or an object. Arrays and objects are held
// immutably and shared, so copying a value never copies a tree.
class JsonValue
{
public:
    JsonValue() noexcept = default;
    JsonValue(std::nullptr_t) noexcept {}
    JsonValue(bool value) noexcept
        : m_value(value)
    {}
    template<JsonInteger Integer>
    JsonValue(Integer value) noexcept
        : m_value(qint64(value))
    {}
    JsonValue(double value) noexcept
        : m_value(value)
    {}
    JsonValue(QString text) noexcept
        : m_value(std::move(text))
    {}
    JsonValue(QStringView text)
        : m_value(text.toString())
    {}
    JsonValue(const char16_t *text)
        : m_value(QString::fromUtf16(text))
    {}
    JsonValue(JsonArray array);
    JsonValue(JsonObject object);
    // A narrow string literal would otherwise silently become `true`; other pointers likewise.
    template<typename Pointee> JsonValue(const Pointee *) = delete;

    JsonKind kind() const noexcept;
    bool isNull() const noexcept { return kind() == JsonKind::null; }

    // Each accessor answers the fallback (or an empty string, or nullptr) for another kind;
    // toDouble also widens an integer.
    bool toBool(bool fallback = false) const noexcept;
    qint64 toInteger(qint64 fallback = 0) const noexcept;
    double toDouble(double fallback = 0) const noexcept;
    QString toString() const;
    const JsonArray *array() const noexcept;
    const JsonObject *object() const noexcept;

    // Structural equality; objects compare their members in order.
    friend bool operator==(const JsonValue &left, const JsonValue &right);

private:
    std::variant<std::nullptr_t, bool, qint64, double, QString, std::shared_ptr<const JsonArray>,
                 std::shared_ptr<const JsonObject>>
        m_value;
};

class JsonArray
{
public:
    JsonArray() = default;
    JsonArray(std::initializer_list<JsonValue> values)
        : m_values(values)
    {}

    void append(JsonValue value) { m_values.push_back(std::move(value)); }
    void reserve(qsizetype size) { m_values.reserve(size_t(size)); }

    qsizetype size() const noexcept { return qsizetype(m_values.size()); }
    bool isEmpty() const noexcept { return m_values.empty(); }
    const JsonValue &at(qsizetype index) const { return m_values[size_t(index)]; }
    auto begin() const noexcept { return m_values.begin(); }
    auto end() const noexcept { return m_values.end(); }

    friend bool operator==(const JsonArray &, const JsonArray &) = default;

private:
    std::vector<JsonValue> m_values;
};

// Members keep the order in which their keys were first inserted; whether they are written in
// that order or sorted is the writer's choice (see JsonKeyOrder).
class JsonObject
{
public:
    struct Member
    {
        QString key;
        JsonValue value;
        friend bool operator==(const Member &, const Member &) = default;
    };

    JsonObject() = default;
    JsonObject(std::initializer_list<Member> members);

    // Replaces the value of an existing key in place, otherwise appends.
    void insert(QString key, JsonValue value);
    void reserve(qsizetype size) { m_members.reserve(size_t(size)); }

    // nullptr when the key is absent.
    const JsonValue *value(QStringView key) const noexcept;
    bool contains(QStringView key) const noexcept { return value(key) != nullptr; }
    QStringList keys() const;

    qsizetype size() const noexcept { return qsizetype(m_members.size()); }
    bool isEmpty() const noexcept { return m_members.empty(); }
    auto begin() const noexcept { return m_members.begin(); }
    auto end() const noexcept { return m_members.end(); }

    friend bool operator==(const JsonObject &, const JsonObject &) = default;

private:
    std::vector<Member> m_members;
};

} // namespace korvis
