// The checked arithmetic and index helpers, the slot array and the error
// texts.

#include "base/checked.h"
#include "base/errors.h"
#include "base/slotarray.h"
#include "tests/fixtures/language.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using base::OverflowError;
using base::RangeError;

template <typename T>
constexpr T kMax = std::numeric_limits<T>::max();
// For the integer types used here min() is the lowest value, which is 0 for the unsigned ones.
template <typename T>
constexpr T kMin = std::numeric_limits<T>::min();

TEST(Checked, ErrorsCarryTheTextsThePlayerSees)
{
    struct Case {
        base::Language language;
        const char* range;
        const char* overflow;
        const char* conversion;
        const char* registryType;
    };
    const Case cases[] = {
        {base::Language::German, "Fehler bei Bereichsprüfung", "Integerüberlauf", "'.' ist kein gültiger Gleitkommawert",
         "Ungültiger Datentyp für 'INSTALL_PATH'"},
        {base::Language::English, "Range check error", "Integer overflow", "'.' is not a valid floating point value",
         "Invalid data type for 'INSTALL_PATH'"},
    };
    for (const Case& c : cases) {
        // Built anew in each pass, so that the errors below are created while this row's language
        // is in force.
        const fixtures::ScopedLanguage language(c.language);
        EXPECT_STREQ(RangeError().what(), c.range);
        EXPECT_STREQ(OverflowError().what(), c.overflow);
        // The texts are compared by content, within the statement that creates the error, so the
        // pointer from what() is not used after its object is gone.
        EXPECT_STREQ(base::ConversionError(".").what(), c.conversion);
        EXPECT_STREQ(base::RegistryTypeError("INSTALL_PATH").what(), c.registryType);
    }
    // One handler catches them all.
    EXPECT_THROW(throw RangeError(), base::Error);
    // EXPECT_THROW also accepts a class derived from the one named, so this checks that a handler
    // for std::runtime_error catches the project's own errors.
    EXPECT_THROW(throw OverflowError(), std::runtime_error);
}

TEST(Checked, ArithmeticWithinRange)
{
    EXPECT_EQ(base::checkedAdd<std::int32_t>(kMax<std::int32_t> - 1, 1), kMax<std::int32_t>);
    EXPECT_EQ(base::checkedAdd<std::int32_t>(kMin<std::int32_t>, 0), kMin<std::int32_t>);
    EXPECT_EQ(base::checkedAdd<std::uint32_t>(kMax<std::uint32_t> - 5, 5), kMax<std::uint32_t>);
    // 46340 is the largest number whose square fits: 46341 squared is 2147488281, above the
    // maximum of 2147483647.
    EXPECT_EQ(base::checkedMul<std::int32_t>(46340, 46340), 2147395600);
    EXPECT_EQ(base::checkedMul<std::int32_t>(27, 54), 1458);
    EXPECT_EQ(base::checkedMul<std::int64_t>(-1, kMax<std::int64_t>), -kMax<std::int64_t>);
}

TEST(Checked, ArithmeticOverflowThrows)
{
    EXPECT_THROW(base::checkedAdd<std::int32_t>(kMax<std::int32_t>, 1), OverflowError);
    EXPECT_THROW(base::checkedAdd<std::int32_t>(kMin<std::int32_t>, -1), OverflowError);
    // Unsigned arithmetic wraps to 0 here without any error in C++, but the checked form must
    // report it like a signed overflow.
    EXPECT_THROW(base::checkedAdd<std::uint32_t>(kMax<std::uint32_t>, 1), OverflowError);
    EXPECT_THROW(base::checkedAdd<std::size_t>(kMax<std::size_t>, 1), OverflowError);
    // The product is 2^31, one past the maximum. In the next line a factor of -65536 with 32768
    // would still give the minimum exactly, so it takes 32769 to overflow.
    EXPECT_THROW(base::checkedMul<std::int32_t>(65536, 32768), OverflowError);
    EXPECT_THROW(base::checkedMul<std::int32_t>(-65536, 32769), OverflowError);
    // The minimum has no positive counterpart: the result would be 2^63, one more than the type
    // can hold.
    EXPECT_THROW(base::checkedMul<std::int64_t>(kMin<std::int64_t>, -1), OverflowError);
}

TEST(Checked, NarrowingStores)
{
    EXPECT_EQ(base::narrow<std::uint8_t>(255), 255);
    EXPECT_EQ(base::narrow<std::uint8_t>(0), 0);
    EXPECT_EQ(base::narrow<std::uint16_t>(65535), 65535);
    // The source type is wider than the target, but what counts is the value, so both limits of
    // the target must pass unchanged.
    EXPECT_EQ(base::narrow<std::int32_t>(std::int64_t{kMin<std::int32_t>}), kMin<std::int32_t>);
    EXPECT_EQ(base::narrow<std::uint32_t>(std::int64_t{kMax<std::uint32_t>}), kMax<std::uint32_t>);

    EXPECT_THROW(base::narrow<std::uint8_t>(256), RangeError);
    EXPECT_THROW(base::narrow<std::uint8_t>(-1), RangeError);
    EXPECT_THROW(base::narrow<std::uint16_t>(65536), RangeError);
    // Source and target have the same width here. 2147483648 would turn negative if its bits were
    // just copied, so a check by size alone is not enough.
    EXPECT_THROW(base::narrow<std::int32_t>(std::uint32_t{0x80000000u}), RangeError);
    EXPECT_THROW(base::narrow<std::int32_t>(std::int64_t{kMin<std::int32_t>} - 1), RangeError);
    EXPECT_THROW(base::narrow<std::uint32_t>(std::int64_t{-1}), RangeError);
    // A plain conversion would turn -1 into the largest size_t, so the sign has to be looked at
    // before converting.
    EXPECT_THROW(base::narrow<std::size_t>(-1), RangeError);
    EXPECT_THROW(base::narrow<std::int32_t>(kMax<std::uint64_t>), RangeError);
}

TEST(Checked, IndexIntoAnArray)
{
    // With a count of 3 the valid indexes are 0 to 2. The count itself is already out of range,
    // and a count of 0 leaves no valid index.
    EXPECT_EQ(base::checkedIndex(0, 3), 0u);
    EXPECT_EQ(base::checkedIndex(2, 3), 2u);
    EXPECT_EQ(base::checkedIndex(std::int64_t{2}, 3), 2u);
    EXPECT_THROW(base::checkedIndex(3, 3), RangeError);
    EXPECT_THROW(base::checkedIndex(-1, 3), RangeError);
    EXPECT_THROW(base::checkedIndex(kMin<std::int64_t>, 3), RangeError);
    EXPECT_THROW(base::checkedIndex(0, 0), RangeError);
    // Where size_t has 64 bits the index equals the count, and with a smaller size_t it lies above
    // it, so it is out of range either way.
    EXPECT_THROW(base::checkedIndex(kMax<std::uint64_t>, kMax<std::size_t>), RangeError);
}

// The overflow tests used where the compiler has no intrinsics (MSVC), against
// the exact result in a wider type, for every pair of 8-bit operands.
template <typename Narrow, typename Wide>
void expectFallbackAgreesWithWideArithmetic()
{
    int wrong = 0;
    // The counters have the wide type so that they can step past the narrow maximum and end the
    // loops. A uint8_t counter would wrap from 255 to 0 and run for ever.
    for (Wide a = kMin<Narrow>; a <= kMax<Narrow>; ++a) {
        for (Wide b = kMin<Narrow>; b <= kMax<Narrow>; ++b) {
            // Wide must hold every sum and product exactly. With 8-bit operands the largest
            // product is 255 * 255 = 65025, well within int.
            const bool addOver = !std::in_range<Narrow>(a + b);
            const bool mulOver = !std::in_range<Narrow>(a * b);
            const auto na = static_cast<Narrow>(a);
            const auto nb = static_cast<Narrow>(b);
            if (base::detail::addOverflows(na, nb) != addOver || base::detail::mulOverflows(na, nb) != mulOver) {
                // Only the first five wrong pairs are printed, since a broken test could fail for
                // thousands of the 65536. The check after the loops reports the total.
                if (++wrong <= 5)
                    ADD_FAILURE() << "a " << a << " b " << b;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(Checked, PortableOverflowTestsAgreeWithWideArithmetic)
{
    // The signed and unsigned types both need a run, as negative operands bring a lower limit and
    // sign combinations that unsigned ones lack.
    expectFallbackAgreesWithWideArithmetic<std::int8_t, int>();
    expectFallbackAgreesWithWideArithmetic<std::uint8_t, int>();
}

// The same fallback at the limits of the wide types the editor computes in,
// where no wider type exists to check against.
TEST(Checked, PortableOverflowTestsAtTheLimits)
{
    // The expected results are written out by hand, as the exact sum or product may not fit the
    // widest type at hand.
    const struct {
        std::int64_t a;
        std::int64_t b;
        bool addOver;
        bool mulOver;
    } signedCases[] = {
        {kMax<std::int64_t>, 0, false, false},
        {kMax<std::int64_t>, 1, true, false},
        {kMin<std::int64_t>, -1, true, true},
        {kMin<std::int64_t>, 1, false, false},
        {kMin<std::int64_t>, 0, false, false},
        {-1, kMax<std::int64_t>, false, false},
        {-1, kMin<std::int64_t>, true, true},
        {std::int64_t{1} << 32, (std::int64_t{1} << 31) - 1, false, false},
        {std::int64_t{1} << 32, std::int64_t{1} << 31, false, true},         // 2^63, one past the maximum
        {std::int64_t{1} << 32, -(std::int64_t{1} << 31), false, false},     // -2^63, the minimum itself
        {std::int64_t{1} << 32, std::int64_t{1} << 32, false, true},
        {-(std::int64_t{1} << 32), std::int64_t{1} << 32, false, true},
        {3037000500, 3037000500, false, true},   // just over the square root of the maximum
        {3037000499, -3037000499, false, false}, // just under it
    };
    for (const auto& c : signedCases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        EXPECT_EQ(base::detail::addOverflows(c.a, c.b), c.addOver);
        EXPECT_EQ(base::detail::mulOverflows(c.a, c.b), c.mulOver);
        // The product is the same either way round, but a test that divides by one operand may
        // take another path when they are swapped.
        EXPECT_EQ(base::detail::mulOverflows(c.b, c.a), c.mulOver);
        // The intrinsics (or the fallback) behind checkedAdd/checkedMul agree.
        if (c.addOver)
            EXPECT_THROW(base::checkedAdd(c.a, c.b), OverflowError);
        else
            EXPECT_EQ(base::checkedAdd(c.a, c.b), c.a + c.b);
        // The plain product is computed only in rows that do not overflow, because signed overflow
        // is undefined behaviour. The sum above is guarded in the same way.
        if (c.mulOver)
            EXPECT_THROW(base::checkedMul(c.a, c.b), OverflowError);
        else
            EXPECT_EQ(base::checkedMul(c.a, c.b), c.a * c.b);
    }

    // The maximum times 2 overflows as does the sum. 2^32 times 2^32 is 2^64, one past the
    // maximum, while 2^32 times 2^32 - 1 still fits.
    const struct {
        std::uint64_t a;
        std::uint64_t b;
        bool addOver;
        bool mulOver;
    } unsignedCases[] = {
        {kMax<std::uint64_t>, 0, false, false},
        {kMax<std::uint64_t>, 1, true, false},
        {kMax<std::uint64_t>, 2, true, true},
        {0, kMax<std::uint64_t>, false, false},
        {std::uint64_t{1} << 32, std::uint64_t{1} << 31, false, false},
        {std::uint64_t{1} << 32, std::uint64_t{1} << 32, false, true},
        {4294967296, 4294967295, false, false},
    };
    for (const auto& c : unsignedCases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        EXPECT_EQ(base::detail::addOverflows(c.a, c.b), c.addOver);
        EXPECT_EQ(base::detail::mulOverflows(c.a, c.b), c.mulOver);
        EXPECT_EQ(base::detail::mulOverflows(c.b, c.a), c.mulOver);
        // For these rows the addition is tried with swapped operands as well.
        EXPECT_EQ(base::detail::addOverflows(c.b, c.a), c.addOver);
    }
}

TEST(SlotArray, IndexedFromOneToN)
{
    base::SlotArray<int, 6> slots;
    for (int slot = 1; slot <= 6; ++slot)
        slots[slot] = slot * 10;
    // Reading through a const reference picks the const index operator, so both forms are tested,
    // here and in the range checks below.
    const auto& view = slots;
    EXPECT_EQ(view[1], 10);
    EXPECT_EQ(view[6], 60);
    // Iteration starts with slot 1 and covers exactly the six slots, with no unused element for an
    // index 0.
    EXPECT_EQ(*slots.begin(), 10);
    EXPECT_EQ(std::count_if(view.begin(), view.end(), [](int v) { return v != 0; }), 6);

    // 0 and 7 lie just outside the slots. For the lowest int, subtracting 1 to get a zero-based
    // index would itself overflow if done in int before a check.
    for (int bad : {0, 7, -1, kMin<int>, kMax<int>}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW((void)slots[bad], RangeError);
        EXPECT_THROW((void)view[bad], RangeError);
    }

    base::SlotArray<int, 6> other;
    // Equality goes by contents: the new array differs from 10 to 60, and becomes equal once the
    // same values are written to it.
    EXPECT_NE(other, slots);
    for (int slot = 1; slot <= 6; ++slot)
        other[slot] = slot * 10;
    EXPECT_EQ(other, slots);
}

} // namespace
