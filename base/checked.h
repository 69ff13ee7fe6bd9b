#pragma once
// Checked index and arithmetic helpers: every index, narrowing store and
// position/size sum goes through these, never through ad hoc tests.

#include "base/errors.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

namespace base {

namespace detail {

// The overflow tests without compiler intrinsics (MSVC has none): each
// compares against the limits before the operation, so nothing overflows.
template <std::integral T>
constexpr bool addOverflows(T a, T b)
{
    if constexpr (std::is_signed_v<T>)
        return b > 0 ? a > std::numeric_limits<T>::max() - b : a < std::numeric_limits<T>::min() - b;
    else
        return a > std::numeric_limits<T>::max() - b;
}

template <std::integral T>
constexpr bool mulOverflows(T a, T b)
{
    constexpr T kMax = std::numeric_limits<T>::max();
    constexpr T kMin = std::numeric_limits<T>::min();
    if constexpr (std::is_signed_v<T>) {
        if (a > 0)
            return b > 0 ? a > kMax / b : b < kMin / a;
        if (b > 0)
            return a < kMin / b;
        return a != 0 && b < kMax / a;
    } else {
        return a != 0 && b > kMax / a;
    }
}

} // namespace detail

template <std::integral T>
T checkedAdd(T a, T b)
{
#if defined(__GNUC__) || defined(__clang__)
    T r;
    if (__builtin_add_overflow(a, b, &r))
        throw OverflowError();
    return r;
#else
    if (detail::addOverflows(a, b))
        throw OverflowError();
    return static_cast<T>(a + b);
#endif
}

template <std::integral T>
T checkedMul(T a, T b)
{
#if defined(__GNUC__) || defined(__clang__)
    T r;
    if (__builtin_mul_overflow(a, b, &r))
        throw OverflowError();
    return r;
#else
    if (detail::mulOverflows(a, b))
        throw OverflowError();
    return static_cast<T>(a * b);
#endif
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

} // namespace base
