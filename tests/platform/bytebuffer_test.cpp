// The byte buffer that holds savegame images: zeroed pages from the system's
// allocator, handed over on move.

#include "platform/bytebuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

namespace {

TEST(ByteBuffer, AssignZeroedGivesZerosEveryTime)
{
    platform::ByteBuffer buf;
    EXPECT_TRUE(buf.empty());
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
    a.data()[9] = 7;
    platform::ByteBuffer b(std::move(a));
    // The source lets go of the bytes, or they would be freed twice.
    EXPECT_TRUE(a.empty()); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(a.data(), nullptr);
    ASSERT_EQ(b.size(), 10u);
    EXPECT_EQ(b.data()[9], 7);

    platform::ByteBuffer c;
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
#define DUSKMOOR_UNDER_ASAN 1
#endif
#endif

#ifndef DUSKMOOR_UNDER_ASAN
TEST(ByteBuffer, MemoryThatCannotBeHadThrowsBadAlloc)
{
    // (Not under AddressSanitizer, which ends the program on such a request.)
    platform::ByteBuffer buf;
    buf.assignZeroed(8);
    EXPECT_THROW(buf.assignZeroed(std::numeric_limits<std::size_t>::max()), std::bad_alloc);
    EXPECT_TRUE(buf.empty());
}
#endif

} // namespace
