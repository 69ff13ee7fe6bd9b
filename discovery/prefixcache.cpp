/*
 * Keeps what was learnt of each prefix in a text file: a header line, then one line of eight
 * tab-separated fields for each registry file. The constructor loads it into m_read, find answers
 * from that map alone, keep fills the separate map m_kept, and save writes m_kept only. An entry
 * that a run does not keep again therefore drops out of the file at the next save. Where the
 * folder or the file fails its checks, m_read stays empty and find returns nothing.
 */
#include "discovery/prefixcache.h"

#include "discovery/privatefolder.h"
#include "platform/paths.h"
#include "platform/system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <cerrno>
#include <random>
#include <vector>

namespace discovery {
namespace {

namespace fs = std::filesystem;

// The first line must equal this exactly. Change the number whenever the fields or the order of
// PrefixAnswer::Kind change, or old lines would be read with the new meaning.
constexpr std::string_view kHeader = "duskmoor prefix cache 2";
// A cache file larger than this is not ours to read.
constexpr std::uintmax_t kMaxCacheFile = 64u << 20;

// Keeps a tab or line break inside a path or message from ending its field or line: "a", tab, "b"
// is stored as the four characters a\tb. The backslash is doubled so that splitFields can tell it
// from an escape.
std::string escaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// Undoes escaped while it splits, so only a bare tab ends a field. An empty line gives one empty
// field, not none.
std::vector<std::string> splitFields(std::string_view line)
{
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            // An escaped backslash falls through to the plain `e`. A lone backslash at the end of
            // the line never gets here and is kept as it is.
            const char e = line[++i];
            fields.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// The text must be a number from end to end and fit T: "", "12x" and, for an unsigned T, "-1" all
// fail.
template <typename T>
bool parseNumber(const std::string& text, T& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// The whole file, read without following a link; nothing for a file that
// is missing, not a regular file or too large.
std::optional<std::string> readOwnFile(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; the check for a regular
    // file then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> bytes;
    struct stat st {};
    // Asked of the open descriptor, not the path, so the file checked is the one read even if the
    // name is replaced meanwhile.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) <= kMaxCacheFile) {
        std::string text(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        text.resize(done);
        bytes = std::move(text);
    }
    ::close(fd);
    return bytes;
}

bool writeAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

PrefixCache::PrefixCache(std::string file) : m_file(std::move(file))
{
    if (m_file.empty() || !isPrivateFolder(platform::fromPath(platform::toPath(m_file).parent_path())))
        return;
    const std::optional<std::string> text = readOwnFile(m_file);
    if (!text)
        return;
    std::string_view rest = *text;
    const auto nextLine = [&rest](std::string_view& line) {
        if (rest.empty())
            return false;
        const std::size_t end = rest.find('\n');
        line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        return true;
    };
    std::string_view line;
    if (!nextLine(line) || line != kHeader)
        return; // another version's or a broken file: start afresh
    while (nextLine(line)) {
        const std::vector<std::string> f = splitFields(line);
        Entry entry;
        int kind = 0;
        // A line that does not parse is passed over and the others still count. The kind is
        // checked before the cast, which needs typeError to stay the last enumerator.
        if (f.size() != 8 || !parseNumber(f[1], entry.id.device) || !parseNumber(f[2], entry.id.inode)
            || !parseNumber(f[3], entry.id.size) || !parseNumber(f[4], entry.id.modified)
            || !parseNumber(f[5], entry.id.changed) || !parseNumber(f[6], kind) || kind < 0
            || kind > static_cast<int>(PrefixAnswer::Kind::typeError))
            continue;
        entry.answer = {static_cast<PrefixAnswer::Kind>(kind), f[7]};
        m_read[f[0]] = std::move(entry);
    }
}

std::optional<PrefixAnswer> PrefixCache::find(const std::string& registryFile, const PrefixFileId& id) const
{
    const auto it = m_read.find(registryFile);
    if (it == m_read.end() || !(it->second.id == id))
        return std::nullopt;
    return it->second.answer;
}

void PrefixCache::keep(const std::string& registryFile, const PrefixFileId& id, PrefixAnswer answer)
{
    m_kept[registryFile] = {id, std::move(answer)};
}

std::optional<std::string> PrefixCache::save() const
{
    // One prefix gone since the last run is enough to make the maps differ, and the file is then
    // written without it.
    if (m_file.empty() || m_kept == m_read)
        return std::nullopt;
    const fs::path file = platform::toPath(m_file);
    const std::string folder = platform::fromPath(file.parent_path());
    if (std::optional<std::string> why = makePrivateFolder(folder))
        return why;
    std::string text(kHeader);
    text += '\n';
    for (const auto& [path, e] : m_kept)
        text += escaped(path) + '\t' + std::to_string(e.id.device) + '\t' + std::to_string(e.id.inode) + '\t'
              + std::to_string(e.id.size) + '\t' + std::to_string(e.id.modified) + '\t' + std::to_string(e.id.changed)
              + '\t' + std::to_string(static_cast<int>(e.answer.kind)) + '\t' + escaped(e.answer.text) + '\n';
    // A name no one else can guess ahead, made new: O_EXCL fails on
    // anything already there, a planted link included.
    std::random_device random;
    // Beside the cache file, so that the rename stays within one file system.
    const std::string temporary =
        m_file + "." + std::to_string(platform::processId()) + "." + std::to_string(random()) + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::nullopt;
    const bool written = writeAll(fd, text);
    // Closed whether or not the write succeeded, and its result counts too: some file systems
    // report a failed write only here.
    const bool closed = ::close(fd) == 0;
    // On any failure the old cache stays in place and only the new file is removed.
    if (!written || !closed || ::rename(temporary.c_str(), m_file.c_str()) != 0)
        ::unlink(temporary.c_str());
    return std::nullopt;
}

} // namespace discovery
