#pragma once
// What each Wine prefix's system.reg said of the game's key, kept between
// runs by the file's size and time: a prefix whose registry file has not
// changed is not read again.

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

class PrefixCache {
public:
    // The cache file `file`; nothing is read or written when it is empty.
    explicit PrefixCache(std::string file);

    // The answer kept for `registryFile` when its size and time are still
    // `size` and `time`.
    std::optional<PrefixAnswer> find(const std::string& registryFile, std::uint64_t size, std::int64_t time) const;

    // Keeps the answer for this run; only what a run kept is written.
    void keep(const std::string& registryFile, std::uint64_t size, std::int64_t time, PrefixAnswer answer);

    // Writes the answers kept to the file (by a rename, so a reader never
    // sees half of it) when they differ from what was read. A failure is
    // silent: the cache only saves time.
    void save() const;

private:
    struct Entry {
        std::uint64_t size = 0;
        std::int64_t time = 0;
        PrefixAnswer answer;
        bool operator==(const Entry& other) const
        {
            return size == other.size && time == other.time && answer.kind == other.answer.kind
                && answer.text == other.answer.text;
        }
    };

    std::string m_file;
    std::map<std::string, Entry> m_read;
    std::map<std::string, Entry> m_kept;
};

} // namespace discovery
