/*
 * Passes over a file through one buffer of at most 4 MiB. readInPieces runs the loop and hands
 * each piece to a callback; holdsExactly supplies one that walks the expected spans alongside and
 * stops at the first difference.
 */
#include "platform/filepieces.h"

#include "platform/bytebuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace platform {

std::error_code readInPieces(const File& file, std::uint64_t size,
                             const std::function<bool(std::uint64_t at, std::span<const std::uint8_t> piece)>& use)
{
    constexpr std::uint64_t kPiece = std::uint64_t{4} << 20;
    ByteBuffer piece;
    try {
        piece.assignZeroed(static_cast<std::size_t>(std::min(kPiece, std::max<std::uint64_t>(size, 1))));
    } catch (const std::bad_alloc&) {
        return std::make_error_code(std::errc::not_enough_memory);
    }
    for (std::uint64_t at = 0; at < size; at += piece.size()) {
        // The last piece may be shorter: 9 MiB is read as 4, 4 and 1.
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), size - at));
        if (const std::error_code ec = file.readAt(at, {piece.data(), n}))
            return ec;
        if (!use(at, {piece.data(), n}))
            break;
    }
    return {};
}

std::error_code holdsExactly(const File& file, std::span<const std::span<const std::uint8_t>> pieces, bool& same)
{
    same = false;
    std::uint64_t total = 0;
    for (const auto& p : pieces)
        total += p.size();
    std::error_code ec;
    // Equal totals keep next within pieces in the loop below; another length leaves same false
    // without an error.
    if (file.size(ec) != total || ec)
        return ec;
    // Where the file's piece lies among the expected ones.
    std::size_t next = 0;
    std::size_t within = 0;
    bool differs = false;
    ec = readInPieces(file, total, [&](std::uint64_t, std::span<const std::uint8_t> piece) {
        while (!piece.empty() && !differs) {
            // Loops because empty spans may follow one another. For spans of 3 and 5 bytes, an
            // 8-byte piece is compared as 3, then 5.
            while (within == pieces[next].size()) {
                ++next;
                within = 0;
            }
            const std::size_t n = std::min(piece.size(), pieces[next].size() - within);
            differs = std::memcmp(piece.data(), pieces[next].data() + within, n) != 0;
            piece = piece.subspan(n);
            within += n;
        }
        return !differs;
    });
    same = !ec && !differs;
    return ec;
}

} // namespace platform
