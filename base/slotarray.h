/*
 * Lets slots count from 1 over a zero-based std::array. Both subscript operators go through
 * index(), which throws RangeError for a slot outside 1 to N before the array is touched;
 * iteration runs over the array directly.
 */
#pragma once
// An array indexed from 1 (character slots), every index range-checked.

#include "base/errors.h"

#include <array>
#include <cstddef>

namespace base {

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
    // The braces value-initialise the elements, so numbers start at 0.
    std::array<T, N> m_items{};
};

} // namespace base
