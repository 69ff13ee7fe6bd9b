#pragma once
// What each Wine prefix's system.reg said of the game's key, kept between
// runs by the file's identity: a prefix whose registry file has not changed
// is not read again.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace discovery {

struct PrefixAnswer {
    enum class Kind { noMention, noKey, noValue, text, typeError };
    Kind kind = Kind::noMention;
    std::string text; // INSTALL_PATH for Kind::text, the message for Kind::typeError
};

// Which file, and which version of it: its device and inode, size, and the
// times of its last change of content and of anything (the change time,
// which no program can set back, so that a file changed with its
// modification time reset is still read again).
struct PrefixFileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0; // nanoseconds since 1970
    std::int64_t changed = 0;  // nanoseconds since 1970
    bool operator==(const PrefixFileId&) const = default;
};

class PrefixCache {
public:
    // The cache file `file`; nothing is read or written when it is empty.
    // A link is not followed.
    explicit PrefixCache(std::string file);

    // The answer kept for `registryFile` when it is still the file `id`.
    std::optional<PrefixAnswer> find(const std::string& registryFile, const PrefixFileId& id) const;

    // Keeps the answer for this run; only what a run kept is written.
    void keep(const std::string& registryFile, const PrefixFileId& id, PrefixAnswer answer);

    // Writes the answers kept to the file when they differ from what was
    // read: into a new file (never through a link) in a folder of this
    // user's own (made with mode 0700), renamed over the old one, so that a
    // reader never sees half of it. Nothing, or why the cache was not
    // written where its folder is not this user's alone; other failures
    // are silent: the cache only saves time.
    std::optional<std::string> save() const;

private:
    struct Entry {
        PrefixFileId id;
        PrefixAnswer answer;
        bool operator==(const Entry& other) const
        {
            return id == other.id && answer.kind == other.answer.kind && answer.text == other.answer.text;
        }
    };

    std::string m_file;
    std::map<std::string, Entry> m_read;
    std::map<std::string, Entry> m_kept;
};

} // namespace discovery
