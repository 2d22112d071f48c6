#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

#include <QDateTime>
#include <QString>

namespace korvis {

// An optional value in the space of the value alone: one representation of T that no present
// value takes stands for none, where std::optional would add a flag and its padding (8 bytes on
// a QString, a double). A million messages hold several of these each. It reads like
// std::optional<T>; its value is only ever replaced whole, so that no edit in place can turn a
// present value into the representation of none.
//
// `Absence` supplies that representation: none(), isNone(value), and present(value), which
// maps the one present value that would look like none onto an equal one that does not.
template<typename T, typename Absence> class CompactOptional
{
public:
    using value_type = T;

    CompactOptional() = default;
    CompactOptional(std::nullopt_t) {}
    CompactOptional(const std::optional<T> &value)
        : m_value(value ? Absence::present(*value) : Absence::none())
    {}
    CompactOptional(std::optional<T> &&value)
        : m_value(value ? Absence::present(std::move(*value)) : Absence::none())
    {}
    template<typename U = T>
        requires std::constructible_from<T, U &&>
                 && (!std::same_as<std::remove_cvref_t<U>, CompactOptional>)
                 && (!std::same_as<std::remove_cvref_t<U>, std::nullopt_t>)
                 && (!std::same_as<std::remove_cvref_t<U>, std::optional<T>>)
    CompactOptional(U &&value)
        : m_value(Absence::present(T(std::forward<U>(value))))
    {}

    operator std::optional<T>() const
    {
        return has_value() ? std::optional<T>(m_value) : std::nullopt;
    }

    bool has_value() const { return !Absence::isNone(m_value); }
    explicit operator bool() const { return has_value(); }

    const T &operator*() const { return m_value; }
    const T *operator->() const { return &m_value; }
    const T &value() const
    {
        if (!has_value())
            throw std::bad_optional_access();
        return m_value;
    }
    template<typename U> T value_or(U &&fallback) const
    {
        return has_value() ? m_value : T(std::forward<U>(fallback));
    }

    void reset() { m_value = Absence::none(); }

    friend bool operator==(const CompactOptional &left, const CompactOptional &right)
    {
        return left.has_value() == right.has_value() && (!left || *left == *right);
    }
    friend bool operator==(const CompactOptional &left, std::nullopt_t) { return !left; }
    friend bool operator==(const CompactOptional &left, const T &right)
    {
        return left && *left == right;
    }
    friend bool operator==(const CompactOptional &left, const std::optional<T> &right)
    {
        return left.has_value() == right.has_value() && (!left || *left == *right);
    }

private:
    T m_value = Absence::none();
};

// A null QString is none; a present empty text is kept as a non-null empty one, so "absent"
// and "empty" stay apart (files write null for the one and "" for the other).
struct NullTextIsNone
{
    static QString none() { return {}; }
    static bool isNone(const QString &value) { return value.isNull(); }
    static QString present(QString value)
    {
        if (value.isNull())
            value = QStringLiteral("");
        return value;
    }
};

// One quiet NaN with a payload of its own is none: parsing and arithmetic only ever make the
// default NaN, and a present value that happens to carry this payload is kept as another NaN.
struct MarkedNanIsNone
{
    static constexpr std::uint64_t noneBits = 0x7ffc'0000'6e6f'6e65; // "none"
    static double none() { return std::bit_cast<double>(noneBits); }
    static bool isNone(double value) { return std::bit_cast<std::uint64_t>(value) == noneBits; }
    static double present(double value)
    {
        return isNone(value) ? std::bit_cast<double>(std::uint64_t(0x7ff8'0000'0000'0000)) : value;
    }
};

// The lowest integer is none. Unlike a text or an amount it has no equal twin to stand in for
// it, so no source may give it: the bank catalog refuses it as an id, and no Messages date
// converts to a time that far back.
struct LowestIntegerIsNone
{
    static constexpr qint64 none() { return std::numeric_limits<qint64>::min(); }
    static bool isNone(qint64 value) { return value == none(); }
    static qint64 present(qint64 value)
    {
        Q_ASSERT(!isNone(value));
        return value;
    }
};

// An invalid time is none. A present one is always valid: times come from a message's
// arrival, and an invalid time says nothing that none does not.
struct InvalidTimeIsNone
{
    static QDateTime none() { return {}; }
    static bool isNone(const QDateTime &value) { return !value.isValid(); }
    static QDateTime present(QDateTime value) { return value; }
};

using OptionalText = CompactOptional<QString, NullTextIsNone>;
using OptionalAmount = CompactOptional<double, MarkedNanIsNone>;
using OptionalId = CompactOptional<qint64, LowestIntegerIsNone>;
using OptionalMilliseconds = CompactOptional<qint64, LowestIntegerIsNone>;
using OptionalTime = CompactOptional<QDateTime, InvalidTimeIsNone>;

} // namespace korvis
