#include "platform/bytebuffer.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace platform {

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept
{
    if (this != &other) {
        clear();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

ByteBuffer::~ByteBuffer()
{
    clear();
}

void ByteBuffer::assignZeroed(std::size_t n)
{
    clear();
    if (n == 0)
        return;
    void* p = std::calloc(n, 1);
    if (p == nullptr)
        throw std::bad_alloc();
    m_data = static_cast<std::uint8_t*>(p);
    m_size = n;
}

void ByteBuffer::clear()
{
    std::free(m_data);
    m_data = nullptr;
    m_size = 0;
}

} // namespace platform
