#include "platform/filepieces.h"

#include "platform/bytebuffer.h"

#include <algorithm>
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
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), size - at));
        if (const std::error_code ec = file.readAt(at, {piece.data(), n}))
            return ec;
        if (!use(at, {piece.data(), n}))
            break;
    }
    return {};
}

} // namespace platform
