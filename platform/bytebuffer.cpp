/*
 * Holds one zero-filled block, taken from calloc or, for 2 MiB and more on Linux, from an
 * anonymous mmap. m_mapped records which, because munmap and free cannot stand in for each other.
 * Move assignment, destruction and refilling release the old block through clear().
 */
#include "platform/bytebuffer.h"

#include <cstdlib>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace platform {

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_mapped(std::exchange(other.m_mapped, false))
{
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept
{
    if (this != &other) {
        // Released before m_data is overwritten, or the old block would leak.
        clear();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapped = std::exchange(other.m_mapped, false);
    }
    return *this;
}

ByteBuffer::~ByteBuffer()
{
    clear();
}

void ByteBuffer::assignZeroed(std::size_t n)
{
    // The old block goes first, so both are not held at once; if the allocation then throws, the
    // buffer stays empty.
    clear();
    if (n == 0)
        return;
#if defined(__linux__)
    // Large images take fresh pages from the kernel, advised so that huge
    // pages can back them: a page fault per 2 MiB instead of per 4 KiB.
    constexpr std::size_t kLarge = 2u << 20;
    if (n >= kLarge) {
        void* mapped = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        ::madvise(mapped, n, MADV_HUGEPAGE);
        m_data = static_cast<std::uint8_t*>(mapped);
        m_size = n;
        m_mapped = true;
        return;
    }
#endif
    void* p = std::calloc(n, 1);
    if (p == nullptr)
        throw std::bad_alloc();
    m_data = static_cast<std::uint8_t*>(p);
    m_size = n;
}

void ByteBuffer::clear()
{
#if defined(__linux__)
    if (m_mapped) {
        ::munmap(m_data, m_size);
        m_data = nullptr;
        m_size = 0;
        m_mapped = false;
        return;
    }
#endif
    // An empty buffer gets here too; free(nullptr) does nothing.
    std::free(m_data);
    m_data = nullptr;
    m_size = 0;
}

} // namespace platform
