#pragma once
// Access to the savegame as one mapped byte range. The file is opened for
// reading and writing while other programs may read and write it too; the
// mapping outlives the file handle. POSIX and Win32 implement this interface.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <system_error>
#include <utility>

namespace platform {

bool fileExists(const std::string& path);

// A view of the first size() bytes of a file, readable and writable.
class MappedView {
public:
    MappedView() = default;
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;
    MappedView(MappedView&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
    {
    }
    MappedView& operator=(MappedView&& other) noexcept
    {
        if (this != &other) {
            unmap();
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
        }
        return *this;
    }
    ~MappedView() { unmap(); }

    std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    std::span<std::uint8_t> bytes() const { return {m_data, m_size}; }
    explicit operator bool() const { return m_data != nullptr; }

    // Writes the changed pages of the view back to the file.
    std::error_code flush();
    void unmap();

private:
    friend class FileHandle;
    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};

// An open file, read-write, shared for reading and writing.
class FileHandle {
public:
    FileHandle() = default;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    ~FileHandle();

    // Opens an existing file; never creates one.
    static FileHandle openReadWrite(const std::string& path, std::error_code& ec);

    bool isOpen() const;
    std::uint64_t size(std::error_code& ec) const;

    // Makes the file at least n bytes long with its space allocated, so that
    // writing the first n bytes through a view cannot run out of disk. A file
    // whose size does not change if this fails.
    std::error_code reserve(std::uint64_t n);

    enum class Growth { Refuse, Allow };
    // Maps the first n bytes for reading and writing. A shorter file is made n
    // bytes long with Growth::Allow and refused otherwise. Fails for n == 0
    // (an empty file cannot be mapped).
    MappedView map(std::uint64_t n, std::error_code& ec, Growth growth = Growth::Refuse);

    // Reads exactly bytes.size() bytes from `offset` on: the whole file as one
    // byte range in one call, without mapping it page by page. A file that
    // ends sooner gives io_error.
    std::error_code readAt(std::uint64_t offset, std::span<std::uint8_t> bytes) const;

    // Writes all of `bytes` from `offset` on.
    std::error_code writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);

    // Sets the file's length; used to take back a growth that was not written.
    std::error_code resize(std::uint64_t n);

    // Forces the file's data to the disk.
    std::error_code sync();

    void close();

private:
#ifdef _WIN32
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

// Creates `path`, which must not exist yet, holding `bytes`, and forces it to
// the disk. On failure nothing is left at `path`.
std::error_code writeNewFile(const std::string& path, std::span<const std::uint8_t> bytes);

} // namespace platform
