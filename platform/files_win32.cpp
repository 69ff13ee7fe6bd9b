#include "platform/files.h"
#include "platform/win32support.h"

#include "platform/paths.h"
#include "platform/win32.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <thread>
#include <utility>

namespace platform {
namespace {

HANDLE asHandle(void* h)
{
    return static_cast<HANDLE>(h);
}

std::error_code lastError()
{
    return win32Error(::GetLastError());
}

// ReadFile and WriteFile at a 64-bit offset, in pieces well below their 32-bit count.
template <typename Call>
std::error_code transferAt(std::uint64_t offset, std::size_t size, Call call)
{
    std::size_t done = 0;
    while (done < size) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        OVERLAPPED at{};
        const std::uint64_t where = offset + done;
        at.Offset = static_cast<DWORD>(where & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(where >> 32);
        DWORD moved = 0;
        if (!call(done, chunk, &moved, &at)) {
            const DWORD error = ::GetLastError();
            return error == ERROR_HANDLE_EOF ? std::make_error_code(std::errc::io_error) : win32Error(error);
        }
        if (moved == 0)
            return std::make_error_code(std::errc::io_error);
        done += moved;
    }
    return {};
}

// The lock is one byte far beyond any savegame's end: Windows locks are
// binding on reads and writes of the range, and the game must still be able
// to read the savegame while an editor saves.
constexpr std::uint64_t kLockOffset = std::uint64_t{1} << 62;

} // namespace

File::File(File&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        close();
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

File::~File()
{
    close();
}

File File::openRead(const std::string& path, std::error_code& ec)
{
    File f;
    ec.clear();
    const std::wstring wide = widenPath(path, ec);
    if (ec)
        return f;
    // Opening a folder fails with "access denied" here; say what it is instead.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ec = std::make_error_code(std::errc::is_a_directory);
        return f;
    }
    // The game may hold the savegame open while the editor runs; sharing
    // deletion lets the save put a new file in its place meanwhile.
    const HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        ec = lastError();
        return f;
    }
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        ::CloseHandle(h);
        ec = FileErrc::notRegularFile;
        return f;
    }
    f.m_handle = h;
    return f;
}

File File::createNew(const std::string& path, const File* like, std::error_code& ec)
{
    File f;
    ec.clear();
    const std::wstring wide = widenPath(path, ec);
    if (ec)
        return f;
    // Windows gives a new file the folder's inherited permissions; the
    // savegame's own attributes (hidden, archive) are carried over.
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if (like != nullptr && like->isOpen()) {
        BY_HANDLE_FILE_INFORMATION info;
        if (::GetFileInformationByHandle(asHandle(like->m_handle), &info))
            attributes = info.dwFileAttributes
                         & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        if (attributes == 0)
            attributes = FILE_ATTRIBUTE_NORMAL;
    }
    const HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes,
                                   nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        ec = lastError();
        return f;
    }
    f.m_handle = h;
    return f;
}

bool File::isOpen() const
{
    return m_handle != nullptr;
}

std::uint64_t File::size(std::error_code& ec) const
{
    ec.clear();
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(asHandle(m_handle), &size)) {
        ec = lastError();
        return 0;
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

FileId File::id(std::error_code& ec) const
{
    ec.clear();
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(asHandle(m_handle), &info)) {
        ec = lastError();
        return {};
    }
    return {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

FileStamp File::stamp(std::error_code& ec) const
{
    ec.clear();
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO basic;
    if (!::GetFileInformationByHandle(asHandle(m_handle), &info)
        || !::GetFileInformationByHandleEx(asHandle(m_handle), FileBasicInfo, &basic, sizeof basic)) {
        ec = lastError();
        return {};
    }
    return {{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow},
            (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow, basic.LastWriteTime.QuadPart,
            basic.ChangeTime.QuadPart};
}

std::error_code File::readAt(std::uint64_t offset, std::span<std::uint8_t> bytes) const
{
    return transferAt(offset, bytes.size(), [&](std::size_t done, DWORD chunk, DWORD* moved, OVERLAPPED* at) {
        return ::ReadFile(asHandle(m_handle), bytes.data() + done, chunk, moved, at) != 0;
    });
}

std::error_code File::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    return transferAt(offset, bytes.size(), [&](std::size_t done, DWORD chunk, DWORD* moved, OVERLAPPED* at) {
        return ::WriteFile(asHandle(m_handle), bytes.data() + done, chunk, moved, at) != 0;
    });
}

std::error_code File::writePiecesAt(std::uint64_t offset, std::span<const std::span<const std::uint8_t>> pieces)
{
    // Windows gathers only page-aligned pages of unbuffered files: piece by piece.
    for (const std::span<const std::uint8_t> piece : pieces) {
        if (const std::error_code ec = writeAt(offset, piece))
            return ec;
        offset += piece.size();
    }
    return {};
}

std::error_code File::sync()
{
    if (!::FlushFileBuffers(asHandle(m_handle)))
        return lastError();
    return {};
}

std::error_code File::lockExclusive(int waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(kLockOffset & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(kLockOffset >> 32);
        if (::LockFileEx(asHandle(m_handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
            return {};
        const DWORD error = ::GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING)
            return win32Error(error);
        if (std::chrono::steady_clock::now() >= deadline)
            return FileErrc::lockTimeout;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void File::close()
{
    if (m_handle != nullptr)
        ::CloseHandle(asHandle(m_handle));
    m_handle = nullptr;
}

std::string linkTarget(const std::string& path)
{
    // Savegames are not reached through links on Windows.
    return path;
}

FileId idOf(const std::string& path, std::error_code& ec)
{
    File f = File::openRead(path, ec);
    if (ec)
        return {};
    return f.id(ec);
}

std::error_code checkWritable(const std::string& path)
{
    std::error_code ec;
    const std::wstring wide = widenPath(path, ec);
    if (ec)
        return ec;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastError();
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return FileErrc::readOnly;
    // Replacing the file needs the right to delete it, which a program that
    // holds it open without sharing deletion denies: said now, before
    // anything is written.
    const HANDLE h = ::CreateFileW(wide.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_ACCESS_DENIED ? std::error_code(FileErrc::inUse) : win32Error(error);
    }
    ::CloseHandle(h);
    return {};
}

namespace {

// The two paths of a call that takes two, in the W functions' form.
std::error_code widenBoth(const std::string& a, const std::string& b, std::wstring& wideA, std::wstring& wideB)
{
    std::error_code ec;
    wideA = widenPath(a, ec);
    if (!ec)
        wideB = widenPath(b, ec);
    return ec;
}

std::error_code moveFile(const std::string& from, const std::string& to, DWORD flags)
{
    std::wstring wideFrom, wideTo;
    if (const std::error_code ec = widenBoth(from, to, wideFrom, wideTo))
        return ec;
    if (!::MoveFileExW(wideFrom.c_str(), wideTo.c_str(), flags | MOVEFILE_WRITE_THROUGH))
        return lastError();
    return {};
}

} // namespace

// One rename that replaces, returning once it is on the disk.
std::error_code replaceFile(const std::string& from, const std::string& to)
{
    return moveFile(from, to, MOVEFILE_REPLACE_EXISTING);
}

std::error_code renameNew(const std::string& from, const std::string& to)
{
    return moveFile(from, to, 0);
}

std::error_code hardLink(const std::string& existing, const std::string& link)
{
    std::wstring wideExisting, wideLink;
    if (const std::error_code ec = widenBoth(existing, link, wideExisting, wideLink))
        return ec;
    if (!::CreateHardLinkW(wideLink.c_str(), wideExisting.c_str(), nullptr))
        return lastError();
    return {};
}

// Windows has no exchange of two names; the caller keeps the old file with
// replaceKeepingOld instead.
std::error_code exchangeFiles(const std::string&, const std::string&)
{
    return std::make_error_code(std::errc::function_not_supported);
}

std::error_code replaceKeepingOld(const std::string& from, const std::string& to, const std::string& aside)
{
    std::wstring wideFrom, wideTo, wideAside;
    std::error_code ec = widenBoth(from, to, wideFrom, wideTo);
    if (!ec)
        wideAside = widenPath(aside, ec);
    if (ec)
        return ec;
    // No REPLACEFILE_WRITE_THROUGH: Windows does not honour it; the caller
    // flushes the folder instead. Permissions that cannot be carried over
    // leave the new file with those its folder gives, as a plain rename
    // would: no reason to give up the look after the replace.
    if (::ReplaceFileW(wideTo.c_str(), wideFrom.c_str(), wideAside.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                       nullptr))
        return {};
    const DWORD error = ::GetLastError();
    switch (error) {
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
        // The old file went to `aside` but the new one could not follow it:
        // the old one goes back.
        if (!::MoveFileExW(wideAside.c_str(), wideTo.c_str(), MOVEFILE_WRITE_THROUGH))
            return win32Error(error);
        return win32Error(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
        // The old file could not be moved; with its permissions looked at
        // before, that is a program holding it open without sharing.
        return FileErrc::inUse;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
    case ERROR_INVALID_PARAMETER:
        // A file system (a share, an old one) that cannot; nothing moved.
        return std::make_error_code(std::errc::function_not_supported);
    default:
        return win32Error(error);
    }
}

// The folder's entries through a handle to the folder itself, which needs the
// right to write it.
std::error_code syncFolder(const std::string& path)
{
    std::filesystem::path folder = toPath(path).parent_path();
    if (folder.empty())
        folder = ".";
    std::error_code ec;
    const std::wstring wide = widenPath(fromPath(folder), ec);
    if (ec)
        return ec;
    const HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // A folder this process may not open to write (its rights, another
        // program's sharing): there is nothing more it can do.
        const DWORD error = ::GetLastError();
        if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)
            return {};
        return win32Error(error);
    }
    if (!::FlushFileBuffers(h)) {
        const DWORD error = ::GetLastError();
        // A file system that flushes no folder says so; what was moved stands.
        if (error != ERROR_INVALID_FUNCTION && error != ERROR_NOT_SUPPORTED && error != ERROR_ACCESS_DENIED)
            ec = win32Error(error);
    }
    ::CloseHandle(h);
    return ec;
}

std::error_code removeFile(const std::string& path)
{
    std::error_code ec;
    const std::wstring wide = widenPath(path, ec);
    if (ec)
        return ec;
    if (!::DeleteFileW(wide.c_str()))
        return lastError();
    return {};
}

} // namespace platform
