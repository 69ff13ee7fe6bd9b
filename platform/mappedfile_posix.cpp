/*
 * Reads, writes, maps and lengthens an existing file through one descriptor, and creates new files
 * whole. FileHandle owns the descriptor and MappedView the mapping that map() hands it, so either
 * may be released first. Failures come back as error codes holding errno values. Calls that can
 * make a file longer by writing or reserving first have SIGXFSZ ignored, so that a size limit
 * reaches them as an error.
 */
#include "platform/mappedfile.h"

#include <cerrno>
#include <cstdint>
#include <limits>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

// Call it straight after the failed call: another library call in between may overwrite errno.
std::error_code lastError()
{
    return {errno, std::generic_category()};
}

// A file size limit must show as EFBIG from the call that hits it, not as a
// signal that kills the program in the middle of a save.
void ignoreFileSizeSignal()
{
    // The signal setting holds for the whole process, so setting it once is enough.
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

} // namespace

bool fileExists(const std::string& path)
{
    struct stat st{};
    // stat follows links, so a link whose target is gone counts as no file, as does a path that
    // cannot be looked up.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::error_code MappedView::flush()
{
    if (m_data != nullptr && ::msync(m_data, m_size, MS_SYNC) != 0)
        return lastError();
    return {};
}

void MappedView::unmap()
{
    if (m_data != nullptr)
        ::munmap(m_data, m_size);
    // Clearing both members makes a second unmap, or the destructor after one, do nothing.
    m_data = nullptr;
    m_size = 0;
}

FileHandle::FileHandle(FileHandle&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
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
    struct stat st{};
    // A failing stat is passed over, since the open below reports its own error for the path.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        ec = std::make_error_code(std::errc::is_a_directory);
        return f;
    }
    f.m_fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (f.m_fd < 0)
        ec = lastError();
    return f;
}

bool FileHandle::isOpen() const
{
    return m_fd >= 0;
}

std::uint64_t FileHandle::size(std::error_code& ec) const
{
    ec.clear();
    struct stat st{};
    if (::fstat(m_fd, &st) != 0) {
        ec = lastError();
        return 0;
    }
    return static_cast<std::uint64_t>(st.st_size);
}

std::error_code FileHandle::reserve(std::uint64_t n)
{
    ignoreFileSizeSignal();
    std::error_code ec;
    const std::uint64_t old = size(ec);
    if (ec)
        return ec;
    if (n <= old)
        return {};
    if (n > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return std::make_error_code(std::errc::file_too_large);
    // posix_fallocate returns its error number and does not set errno, so rc goes into the result,
    // untouched by the ftruncate in between.
    const int rc = ::posix_fallocate(m_fd, 0, static_cast<off_t>(n));
    if (rc == 0)
        return {};
    // Leave the file as long as it was; blocks allocated on the way are freed.
    (void)::ftruncate(m_fd, static_cast<off_t>(old));
    return {rc, std::generic_category()};
}

MappedView FileHandle::map(std::uint64_t n, std::error_code& ec, Growth growth)
{
    MappedView view;
    ec.clear();
    // Beyond these limits the casts below would cut n short or turn it negative.
    if (n == 0 || n > SIZE_MAX || n > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return view;
    }
    const std::uint64_t current = size(ec);
    if (ec)
        return view;
    if (current < n && growth == Growth::Refuse) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return view;
    }
    if (current < n) {
        ignoreFileSizeSignal();
        // This sets only the length and allocates no blocks. On a full disk a write through the
        // view could then end in SIGBUS, which calling reserve first avoids.
        if (::ftruncate(m_fd, static_cast<off_t>(n)) != 0) {
            ec = lastError();
            return view;
        }
    }
    // MAP_SHARED carries writes to the file itself, and the mapping stays valid after the
    // descriptor is closed.
    void* p = ::mmap(nullptr, static_cast<std::size_t>(n), PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (p == MAP_FAILED) {
        ec = lastError();
        return view;
    }
    view.m_data = static_cast<std::uint8_t*>(p);
    view.m_size = static_cast<std::size_t>(n);
    return view;
}

std::error_code FileHandle::readAt(std::uint64_t offset, std::span<std::uint8_t> bytes) const
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // pread may return less than asked: if 100 bytes from offset 40 bring 60, the next round
        // asks for 40 from offset 100.
        const ssize_t r = ::pread(m_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return lastError();
        if (r == 0)
            return std::make_error_code(std::errc::io_error);
        done += static_cast<std::size_t>(r);
    }
    return {};
}

std::error_code FileHandle::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    ignoreFileSizeSignal();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::pwrite(m_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            return lastError();
        // No progress without an error would otherwise loop forever.
        if (w == 0)
            return std::make_error_code(std::errc::io_error);
        done += static_cast<std::size_t>(w);
    }
    return {};
}

std::error_code FileHandle::resize(std::uint64_t n)
{
    if (n > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return std::make_error_code(std::errc::file_too_large);
    if (::ftruncate(m_fd, static_cast<off_t>(n)) != 0)
        return lastError();
    return {};
}

std::error_code FileHandle::sync()
{
    if (::fsync(m_fd) != 0)
        return lastError();
    return {};
}

void FileHandle::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::error_code writeNewFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    ignoreFileSizeSignal();
    // O_EXCL makes an existing path fail here, before the unlink below, so only a file created by
    // this call is ever removed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return lastError();
    std::error_code ec;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            ec = lastError();
            break;
        }
        done += static_cast<std::size_t>(w);
    }
    if (!ec && ::fsync(fd) != 0)
        ec = lastError();
    // The descriptor is closed even after a failure, but an earlier error is kept as the one
    // reported.
    if (::close(fd) != 0 && !ec)
        ec = lastError();
    if (ec)
        ::unlink(path.c_str());
    return ec;
}

} // namespace platform
