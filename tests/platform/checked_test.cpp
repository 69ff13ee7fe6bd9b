// The checked arithmetic and index helpers, the slot array, the error texts,
// and the byte buffer for savegame images.

#include "platform/bytebuffer.h"
#include "platform/checked.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <utility>

namespace {

using platform::OverflowError;
using platform::RangeError;

// Limits by type, so each boundary case below can be written as an offset from kMax or kMin. For
// the unsigned types kMin is 0, while numeric_limits::min() for a floating type would be the
// smallest positive value, so keep these to integers.
template <typename T>
constexpr T kMax = std::numeric_limits<T>::max();
template <typename T>
constexpr T kMin = std::numeric_limits<T>::min();

// EXPECT_STREQ compares the bytes, so the umlauts match only while this source and the one that
// defines the texts are compiled with the same encoding.
TEST(Checked, ErrorsCarryTheTextsThePlayerSees)
{
    const RangeError range;
    const OverflowError overflow;
    EXPECT_STREQ(range.what(), "Fehler bei Bereichsprüfung");
    EXPECT_STREQ(overflow.what(), "Integerüberlauf");
    // One handler catches them all.
    EXPECT_THROW(throw RangeError(), platform::Error);
    EXPECT_THROW(throw OverflowError(), std::runtime_error);
}

// Results that land on a limit or just inside it must pass, so a check that is one too strict
// fails here.
TEST(Checked, ArithmeticWithinRange)
{
    EXPECT_EQ(platform::checkedAdd<std::int32_t>(kMax<std::int32_t> - 1, 1), kMax<std::int32_t>);
    EXPECT_EQ(platform::checkedAdd<std::int32_t>(kMin<std::int32_t>, 0), kMin<std::int32_t>);
    EXPECT_EQ(platform::checkedAdd<std::uint32_t>(kMax<std::uint32_t> - 5, 5), kMax<std::uint32_t>);
    EXPECT_EQ(platform::checkedSub<std::int32_t>(5, 7), -2);
    EXPECT_EQ(platform::checkedSub<std::uint32_t>(7, 7), 0u);
    // 46340 is the largest int32 whose square fits: 46341 * 46341 is 2147488281, above 2147483647.
    EXPECT_EQ(platform::checkedMul<std::int32_t>(46340, 46340), 2147395600);
    EXPECT_EQ(platform::checkedMul<std::int32_t>(27, 54), 1458);
    EXPECT_EQ(platform::checkedMul<std::int64_t>(-1, kMax<std::int64_t>), -kMax<std::int64_t>);
}

// Each case misses its type by little, and the unsigned ones matter as much as the signed: plain
// unsigned arithmetic wraps silently, turning 0 - 1 into the maximum.
TEST(Checked, ArithmeticOverflowThrows)
{
    EXPECT_THROW(platform::checkedAdd<std::int32_t>(kMax<std::int32_t>, 1), OverflowError);
    EXPECT_THROW(platform::checkedAdd<std::int32_t>(kMin<std::int32_t>, -1), OverflowError);
    EXPECT_THROW(platform::checkedAdd<std::uint32_t>(kMax<std::uint32_t>, 1), OverflowError);
    EXPECT_THROW(platform::checkedAdd<std::size_t>(kMax<std::size_t>, 1), OverflowError);
    EXPECT_THROW(platform::checkedSub<std::uint32_t>(0, 1), OverflowError);
    EXPECT_THROW(platform::checkedSub<std::int32_t>(kMin<std::int32_t>, 1), OverflowError);
    // The negative range reaches one further than the positive, so 0 - (-2147483648) is
    // 2147483648, one too many.
    EXPECT_THROW(platform::checkedSub<std::int32_t>(0, kMin<std::int32_t>), OverflowError);
    // 65536 * 32768 is exactly 2^31, one past the maximum. The negative case needs 32769, because
    // -65536 * 32768 is the minimum and still fits.
    EXPECT_THROW(platform::checkedMul<std::int32_t>(65536, 32768), OverflowError);
    EXPECT_THROW(platform::checkedMul<std::int32_t>(-65536, 32769), OverflowError);
    EXPECT_THROW(platform::checkedMul<std::int64_t>(kMin<std::int64_t>, -1), OverflowError);
}

TEST(Checked, NarrowingStores)
{
    EXPECT_EQ(platform::narrow<std::uint8_t>(255), 255);
    EXPECT_EQ(platform::narrow<std::uint8_t>(0), 0);
    EXPECT_EQ(platform::narrow<std::uint16_t>(65535), 65535);
    EXPECT_EQ(platform::narrow<std::int32_t>(std::int64_t{kMin<std::int32_t>}), kMin<std::int32_t>);
    EXPECT_EQ(platform::narrow<std::uint32_t>(std::int64_t{kMax<std::uint32_t>}), kMax<std::uint32_t>);

    EXPECT_THROW(platform::narrow<std::uint8_t>(256), RangeError);
    EXPECT_THROW(platform::narrow<std::uint8_t>(-1), RangeError);
    EXPECT_THROW(platform::narrow<std::uint16_t>(65536), RangeError);
    // Source and target are equally wide here, so comparing sizes is not enough: 2147483648 has to
    // be refused by value, where a plain cast would make it negative.
    EXPECT_THROW(platform::narrow<std::int32_t>(std::uint32_t{0x80000000u}), RangeError);
    EXPECT_THROW(platform::narrow<std::int32_t>(std::int64_t{kMin<std::int32_t>} - 1), RangeError);
    EXPECT_THROW(platform::narrow<std::uint32_t>(std::int64_t{-1}), RangeError);
    // Converted before it is checked, -1 would become the largest size_t and pass as in range.
    EXPECT_THROW(platform::narrow<std::size_t>(-1), RangeError);
    EXPECT_THROW(platform::narrow<std::int32_t>(kMax<std::uint64_t>), RangeError);
}

TEST(Checked, IndexIntoAnArray)
{
    EXPECT_EQ(platform::checkedIndex(0, 3), 0u);
    EXPECT_EQ(platform::checkedIndex(2, 3), 2u);
    EXPECT_EQ(platform::checkedIndex(std::int64_t{2}, 3), 2u);
    EXPECT_THROW(platform::checkedIndex(3, 3), RangeError);
    EXPECT_THROW(platform::checkedIndex(-1, 3), RangeError);
    EXPECT_THROW(platform::checkedIndex(kMin<std::int64_t>, 3), RangeError);
    EXPECT_THROW(platform::checkedIndex(0, 0), RangeError);
    // Where size_t has 64 bits the index equals the size, the same one-past-the-end case as 3 of
    // 3, at the top of the range.
    EXPECT_THROW(platform::checkedIndex(kMax<std::uint64_t>, kMax<std::size_t>), RangeError);
}

TEST(Checked, RangeWithinAnArray)
{
    // A range may start at the end only if it is empty, and an empty one still needs a start from
    // 0 to size: {3, 0, 3} passes, {4, 0, 3} and {-1, 0, 3} do not. In the last row the sum
    // exceeds int64 but fits a 64-bit size_t, so adding in signed arithmetic would go wrong.
    const struct {
        std::int64_t first;
        std::size_t count;
        std::size_t size;
        bool ok;
    } cases[] = {
        {0, 0, 0, true},   {0, 3, 3, true},   {3, 0, 3, true}, // an empty range at the end
        {1, 2, 3, true},   {4, 0, 3, false},  {2, 2, 3, false}, {0, 4, 3, false},
        {-1, 1, 3, false}, {-1, 0, 3, false},
        {1, kMax<std::size_t>, 3, false}, // first + count wraps round
        {kMax<std::int64_t>, 1, kMax<std::size_t>, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "first " << c.first << " count " << c.count << " size " << c.size);
        if (c.ok)
            EXPECT_NO_THROW(platform::checkRange(c.first, c.count, c.size));
        else
            EXPECT_THROW(platform::checkRange(c.first, c.count, c.size), RangeError);
    }
}

TEST(SlotArray, IndexedFromOneToN)
{
    platform::SlotArray<int, 6> slots;
    for (int slot = 1; slot <= 6; ++slot)
        slots[slot] = slot * 10;
    const auto& view = slots;
    EXPECT_EQ(view[1], 10);
    EXPECT_EQ(view[6], 60);
    // Iteration starts at slot 1's value, so no spare element for index 0 sits in front.
    EXPECT_EQ(*slots.begin(), 10);
    EXPECT_EQ(std::count_if(view.begin(), view.end(), [](int v) { return v != 0; }), 6);

    // 0 and 7 are the neighbours of the valid slots. kMin<int> catches an index shifted down by
    // one before it is checked, since that subtraction itself overflows.
    for (int bad : {0, 7, -1, kMin<int>, kMax<int>}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW((void)slots[bad], RangeError);
        EXPECT_THROW((void)view[bad], RangeError);
    }

    platform::SlotArray<int, 6> other;
    EXPECT_NE(other, slots);
    for (int slot = 1; slot <= 6; ++slot)
        other[slot] = slot * 10;
    EXPECT_EQ(other, slots);
}

// ---------------------------------------------------------------- byte buffer

TEST(ByteBuffer, AssignZeroedGivesZerosEveryTime)
{
    platform::ByteBuffer buf;
    EXPECT_TRUE(buf.empty());
    // The repeated 112 asks for the size already held, then the buffer grows and finally shrinks
    // to 3. With the 0xAB left by the round before, storage reused without clearing shows up.
    for (const std::size_t n : {std::size_t{112}, std::size_t{112}, std::size_t{5000}, std::size_t{1} << 20, std::size_t{3}}) {
        SCOPED_TRACE(n);
        buf.assignZeroed(n);
        ASSERT_EQ(buf.size(), n);
        ASSERT_NE(buf.data(), nullptr);
        EXPECT_TRUE(std::all_of(buf.bytes().begin(), buf.bytes().end(), [](std::uint8_t b) { return b == 0; }));
        std::fill(buf.bytes().begin(), buf.bytes().end(), std::uint8_t{0xAB}); // dirty it for the next round
    }
    buf.assignZeroed(0);
    EXPECT_TRUE(buf.empty());
    EXPECT_EQ(buf.data(), nullptr);
    EXPECT_TRUE(buf.bytes().empty());
}

TEST(ByteBuffer, MoveHandsTheBytesOver)
{
    platform::ByteBuffer a;
    a.assignZeroed(10);
    // The last byte is marked, so the checks after each move cover the far end of the contents as
    // well as the size.
    a.data()[9] = 7;
    platform::ByteBuffer b(std::move(a));
    // The source lets go of the bytes, or they would be freed twice.
    EXPECT_TRUE(a.empty()); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(a.data(), nullptr);
    ASSERT_EQ(b.size(), 10u);
    EXPECT_EQ(b.data()[9], 7);

    platform::ByteBuffer c;
    // The target already holds 4 bytes, so the assignment has to replace contents, not just fill
    // an empty buffer.
    c.assignZeroed(4);
    c = std::move(b);
    ASSERT_EQ(c.size(), 10u);
    EXPECT_EQ(c.data()[9], 7);
    c.clear();
    EXPECT_TRUE(c.empty());
}

#if defined(__SANITIZE_ADDRESS__)
#define DUSKMOOR_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test for __has_feature stands on its own line because a compiler without it could not parse
// the call, even behind a defined() in the same condition.
#define DUSKMOOR_UNDER_ASAN 1
#endif
#endif

#ifndef DUSKMOOR_UNDER_ASAN
TEST(ByteBuffer, MemoryThatCannotBeHadThrowsBadAlloc)
{
    // (Not under AddressSanitizer, which ends the program on such a request.)
    platform::ByteBuffer buf;
    // Holding 8 bytes first gives the last check its meaning: a failed request leaves the buffer
    // empty, not with its former contents, so callers cannot count on the old bytes after
    // bad_alloc.
    buf.assignZeroed(8);
    EXPECT_THROW(buf.assignZeroed(kMax<std::size_t>), std::bad_alloc);
    EXPECT_TRUE(buf.empty());
}
#endif

} // namespace
