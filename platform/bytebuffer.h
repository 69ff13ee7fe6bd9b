#pragma once
// A byte array for whole savegame images. Kept behind one small class so that
// large images can be given memory that suits them.

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ~ByteBuffer();

    // Drops the old content and makes the buffer n bytes long, all zero.
    // Throws std::bad_alloc when the memory cannot be had.
    void assignZeroed(std::size_t n);
    void clear();

    std::uint8_t* data() { return m_data; }
    const std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::span<std::uint8_t> bytes() { return {m_data, m_size}; }
    std::span<const std::uint8_t> bytes() const { return {m_data, m_size}; }

private:
    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_mapped = false; // from the system's page allocator rather than the heap
};

} // namespace platform
