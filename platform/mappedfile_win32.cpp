/*
 * Gives access to files on Windows through mapped views and through reads and writes at 64-bit
 * offsets. A FileHandle owns one Windows handle, null while closed, and map() returns a MappedView
 * that holds only an address and a size. To store edits made through a view, call flush() on it
 * and then sync() on the file, as the first does not wait for the disk. Opening, sizing and
 * transfers report failure as std::error_code. writeNewFile() stands apart and works on a handle
 * of its own.
 */
#include "platform/mappedfile.h"
#include "platform/win32support.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace platform {
namespace {

HANDLE asHandle(void* h)
{
    return static_cast<HANDLE>(h);
}

// Call this straight after the call that failed, since a later Windows call on the same thread may
// overwrite the code.
std::error_code lastError()
{
    return win32Error(::GetLastError());
}

// Moves the end of the file to n; the file pointer is ours alone, as every
// other access goes through a mapping.
bool setLength(HANDLE h, std::uint64_t n)
{
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(n);
    // SetEndOfFile cuts or extends the file at the file pointer, so the seek must come first and
    // succeed.
    return ::SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(h);
}

} // namespace

// False for a folder, and also when the path cannot be converted or its attributes cannot be read.
bool fileExists(const std::string& path)
{
    std::error_code ec;
    const std::wstring wide = widen(path, ec);
    if (ec)
        return false;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::error_code MappedView::flush()
{
    // Hands the dirty pages to the file system; FileHandle::sync() then
    // forces them to the disk.
    if (m_data != nullptr && !::FlushViewOfFile(m_data, m_size))
        return lastError();
    return {};
}

void MappedView::unmap()
{
    // The null test and the resets below let unmap() be called again without effect.
    if (m_data != nullptr)
        ::UnmapViewOfFile(m_data);
    m_data = nullptr;
    m_size = 0;
}

FileHandle::FileHandle(FileHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        // The handle held so far is closed before it is overwritten, otherwise it would leak.
        close();
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

FileHandle::~FileHandle()
{
    close();
}

FileHandle FileHandle::openReadWrite(const std::string& path, std::error_code& ec)
{
    FileHandle f;
    ec.clear();
    const std::wstring wide = widen(path, ec);
    if (ec)
        return f;
    // Opening a folder fails with "access denied" here; say what it is instead.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, the folder bit too, so without the first test a
    // missing file would be reported as a folder. A missing file goes on to CreateFileW, whose
    // error is returned.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ec = std::make_error_code(std::errc::is_a_directory);
        return f;
    }
    // The game may hold the savegame open while the editor runs.
    const HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW signals failure with INVALID_HANDLE_VALUE, not null. It is not stored, because
    // isOpen() and close() take any non-null handle as open.
    if (h == INVALID_HANDLE_VALUE) {
        ec = lastError();
        return f;
    }
    f.m_handle = h;
    return f;
}

bool FileHandle::isOpen() const
{
    return m_handle != nullptr;
}

// A result of 0 is also what an empty file gives, so callers must look at ec to tell a failure.
std::uint64_t FileHandle::size(std::error_code& ec) const
{
    ec.clear();
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(asHandle(m_handle), &size)) {
        ec = lastError();
        return 0;
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::error_code FileHandle::reserve(std::uint64_t n)
{
    std::error_code ec;
    const std::uint64_t old = size(ec);
    if (ec)
        return ec;
    // Only grows the file: with 100 bytes present, reserve(60) succeeds and leaves all 100.
    if (n <= old)
        return {};
    if (n > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max()))
        return std::make_error_code(std::errc::file_too_large);
    // A file that is not sparse gets its clusters when its end moves, so a
    // full disk shows here and not as a fault while writing through the view.
    if (setLength(asHandle(m_handle), n))
        return {};
    // The error is saved first, because moving the end back to the old length may replace it. That
    // step is a best effort and its own result is ignored.
    ec = lastError();
    (void)setLength(asHandle(m_handle), old);
    return ec;
}

MappedView FileHandle::map(std::uint64_t n, std::error_code& ec, Growth growth)
{
    MappedView view;
    ec.clear();
    // Zero is refused because CreateFileMappingW would take it as the file's present size. The
    // SIZE_MAX test matters in a 32-bit build, where the casts to SIZE_T and size_t below would
    // cut off the upper half of n.
    if (n == 0 || n > SIZE_MAX || n > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return view;
    }
    const std::uint64_t current = size(ec);
    if (ec)
        return view;
    // For a file of 100 bytes and n = 4096, Refuse ends here with the file unchanged, while any
    // other growth lets the mapping extend it to 4096 bytes.
    if (current < n && growth == Growth::Refuse) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return view;
    }
    // A mapping of maximum size n makes a shorter file n bytes long.
    const HANDLE mapping = ::CreateFileMappingW(asHandle(m_handle), nullptr, PAGE_READWRITE,
                                                static_cast<DWORD>(n >> 32), static_cast<DWORD>(n & 0xFFFFFFFFu),
                                                nullptr);
    if (mapping == nullptr) {
        ec = lastError();
        return view;
    }
    void* p = ::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, static_cast<SIZE_T>(n));
    // Read now, as CloseHandle below may change the last error.
    if (p == nullptr)
        ec = lastError();
    // The view keeps the mapping alive; the handle is not needed any more.
    ::CloseHandle(mapping);
    if (p == nullptr)
        return view;
    view.m_data = static_cast<std::uint8_t*>(p);
    view.m_size = static_cast<std::size_t>(n);
    return view;
}

// Sets the exact length, cutting or extending; 0 empties the file. Windows refuses to cut off a
// part that is still mapped, so unmap views first.
std::error_code FileHandle::resize(std::uint64_t n)
{
    if (n > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max()))
        return std::make_error_code(std::errc::file_too_large);
    if (!setLength(asHandle(m_handle), n))
        return lastError();
    return {};
}

namespace {

// ReadFile and WriteFile at a 64-bit offset, in pieces well below their 32-bit count.
template <typename Call>
std::error_code transferAt(std::uint64_t offset, std::size_t size, Call call)
{
    std::size_t done = 0;
    while (done < size) {
        // Bytes left, capped at 1 GiB: a size of 2.5 GiB goes in pieces of 1, 1 and 0.5 GiB. A
        // call that moves less than asked is continued from where it stopped.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        OVERLAPPED at{};
        const std::uint64_t where = offset + done;
        // The offset is passed as two 32-bit halves: 0x100000010 gives Offset 0x10 and OffsetHigh
        // 1.
        at.Offset = static_cast<DWORD>(where & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(where >> 32);
        DWORD moved = 0;
        if (!call(done, chunk, &moved, &at)) {
            const DWORD error = ::GetLastError();
            // The caller asked for a full range, so meeting the end of the file before it is
            // filled counts as an input/output error.
            return error == ERROR_HANDLE_EOF ? std::make_error_code(std::errc::io_error) : win32Error(error);
        }
        // Success without progress would otherwise repeat this loop forever.
        if (moved == 0)
            return std::make_error_code(std::errc::io_error);
        done += moved;
    }
    return {};
}

} // namespace

std::error_code FileHandle::readAt(std::uint64_t offset, std::span<std::uint8_t> bytes) const
{
    return transferAt(offset, bytes.size(), [&](std::size_t done, DWORD chunk, DWORD* moved, OVERLAPPED* at) {
        return ::ReadFile(asHandle(m_handle), bytes.data() + done, chunk, moved, at) != 0;
    });
}

std::error_code FileHandle::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    return transferAt(offset, bytes.size(), [&](std::size_t done, DWORD chunk, DWORD* moved, OVERLAPPED* at) {
        return ::WriteFile(asHandle(m_handle), bytes.data() + done, chunk, moved, at) != 0;
    });
}

std::error_code FileHandle::sync()
{
    if (!::FlushFileBuffers(asHandle(m_handle)))
        return lastError();
    return {};
}

void FileHandle::close()
{
    if (m_handle != nullptr)
        ::CloseHandle(asHandle(m_handle));
    m_handle = nullptr;
}

std::error_code writeNewFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    std::error_code ec;
    const std::wstring wide = widen(path, ec);
    if (ec)
        return ec;
    // CREATE_NEW fails if the name is taken, and that return comes before the DeleteFileW below,
    // so a file that was already there is neither overwritten nor deleted.
    const HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return lastError();
    std::size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile takes a 32-bit count; write in pieces well below it.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(h, bytes.data() + done, chunk, &written, nullptr)) {
            ec = lastError();
            break;
        }
        if (written == 0) {
            ec = std::make_error_code(std::errc::io_error);
            break;
        }
        done += written;
    }
    if (!ec && !::FlushFileBuffers(h))
        ec = lastError();
    // CloseHandle stands first in the condition so that it runs even after an error; ec keeps the
    // earliest failure.
    if (!::CloseHandle(h) && !ec)
        ec = lastError();
    // The incomplete file goes only after the close, since the handle was opened without sharing
    // and would block the deletion.
    if (ec)
        ::DeleteFileW(wide.c_str());
    return ec;
}

} // namespace platform
