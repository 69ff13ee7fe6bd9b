#pragma once
// Checked index and arithmetic helpers: every index, narrowing store and
// position/size sum goes through these, never through ad hoc tests.

#include "platform/errors.h"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

namespace platform {

template <std::integral T>
T checkedAdd(T a, T b)
{
    T r;
    if (__builtin_add_overflow(a, b, &r))
        throw OverflowError();
    return r;
}

template <std::integral T>
T checkedSub(T a, T b)
{
    T r;
    if (__builtin_sub_overflow(a, b, &r))
        throw OverflowError();
    return r;
}

template <std::integral T>
T checkedMul(T a, T b)
{
    T r;
    if (__builtin_mul_overflow(a, b, &r))
        throw OverflowError();
    return r;
}

// A store into a narrower (or differently signed) integer.
template <std::integral To, std::integral From>
To narrow(From v)
{
    if (!std::in_range<To>(v))
        throw RangeError();
    return static_cast<To>(v);
}

// An index into an array of `size` elements.
template <std::integral I>
std::size_t checkedIndex(I index, std::size_t size)
{
    if (!std::in_range<std::size_t>(index) || static_cast<std::size_t>(index) >= size)
        throw RangeError();
    return static_cast<std::size_t>(index);
}

// The half-open range [first, first + count) within an array of `size`.
template <std::integral I>
void checkRange(I first, std::size_t count, std::size_t size)
{
    if (!std::in_range<std::size_t>(first) || static_cast<std::size_t>(first) > size
        || count > size - static_cast<std::size_t>(first))
        throw RangeError();
}

// An array indexed from 1 (character slots), every index range-checked.
template <typename T, int N>
class SlotArray {
public:
    T& operator[](int slot) { return m_items[index(slot)]; }
    const T& operator[](int slot) const { return m_items[index(slot)]; }
    static constexpr int size() { return N; }
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }
    bool operator==(const SlotArray&) const = default;

private:
    static std::size_t index(int slot)
    {
        if (slot < 1 || slot > N)
            throw RangeError();
        return static_cast<std::size_t>(slot - 1);
    }
    std::array<T, N> m_items{};
};

} // namespace platform
