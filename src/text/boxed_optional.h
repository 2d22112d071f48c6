#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace korvis {

// An optional value kept on the heap: one pointer where it is absent, instead of the whole
// value's space in every holder. It reads like std::optional<T> and copies deeply, so a copy
// is as independent as one of std::optional.
template<typename T> class BoxedOptional
{
public:
    BoxedOptional() = default;
    BoxedOptional(std::nullopt_t) {}
    BoxedOptional(const T &value)
        : m_value(std::make_unique<T>(value))
    {}
    BoxedOptional(T &&value)
        : m_value(std::make_unique<T>(std::move(value)))
    {}
    BoxedOptional(const std::optional<T> &value)
    {
        if (value)
            m_value = std::make_unique<T>(*value);
    }
    BoxedOptional(std::optional<T> &&value)
    {
        if (value)
            m_value = std::make_unique<T>(std::move(*value));
    }
    BoxedOptional(const BoxedOptional &other)
        : m_value(other ? std::make_unique<T>(*other) : nullptr)
    {}
    BoxedOptional(BoxedOptional &&) noexcept = default;
    BoxedOptional &operator=(const BoxedOptional &other)
    {
        if (this != &other)
            m_value = other ? std::make_unique<T>(*other) : nullptr;
        return *this;
    }
    BoxedOptional &operator=(BoxedOptional &&) noexcept = default;

    operator std::optional<T>() const
    {
        return m_value ? std::optional<T>(*m_value) : std::nullopt;
    }

    bool has_value() const { return m_value != nullptr; }
    explicit operator bool() const { return has_value(); }

    const T &operator*() const { return *m_value; }
    T &operator*() { return *m_value; }
    const T *operator->() const { return m_value.get(); }
    T *operator->() { return m_value.get(); }

    void reset() { m_value.reset(); }

private:
    std::unique_ptr<T> m_value;
};

} // namespace korvis
