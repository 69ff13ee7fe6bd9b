#include "discovery/prefixcache.h"

#include "platform/paths.h"
#include "platform/system.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <vector>

namespace discovery {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "duskmoor prefix cache 1";
// A cache file larger than this is not ours to read.
constexpr std::uintmax_t kMaxCacheFile = 64u << 20;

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

std::vector<std::string> splitFields(std::string_view line)
{
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            const char e = line[++i];
            fields.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

template <typename T>
bool parseNumber(const std::string& text, T& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

} // namespace

PrefixCache::PrefixCache(std::string file) : m_file(std::move(file))
{
    if (m_file.empty())
        return;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(platform::toPath(m_file), ec);
    if (ec || size > kMaxCacheFile)
        return;
    std::ifstream in(platform::toPath(m_file), std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != kHeader)
        return; // another version's or a broken file: start afresh
    while (std::getline(in, line)) {
        const std::vector<std::string> f = splitFields(line);
        Entry entry;
        int kind = 0;
        if (f.size() != 5 || !parseNumber(f[1], entry.size) || !parseNumber(f[2], entry.time) || !parseNumber(f[3], kind)
            || kind < 0 || kind > static_cast<int>(PrefixAnswer::Kind::typeError))
            continue;
        entry.answer = {static_cast<PrefixAnswer::Kind>(kind), f[4]};
        m_read[f[0]] = std::move(entry);
    }
}

std::optional<PrefixAnswer> PrefixCache::find(const std::string& registryFile, std::uint64_t size, std::int64_t time) const
{
    const auto it = m_read.find(registryFile);
    if (it == m_read.end() || it->second.size != size || it->second.time != time)
        return std::nullopt;
    return it->second.answer;
}

void PrefixCache::keep(const std::string& registryFile, std::uint64_t size, std::int64_t time, PrefixAnswer answer)
{
    m_kept[registryFile] = {size, time, std::move(answer)};
}

void PrefixCache::save() const
{
    if (m_file.empty() || m_kept == m_read)
        return;
    const fs::path file = platform::toPath(m_file);
    const fs::path temporary = platform::toPath(m_file + "." + std::to_string(platform::processId()) + ".tmp");
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << kHeader << '\n';
        for (const auto& [path, e] : m_kept)
            out << escaped(path) << '\t' << e.size << '\t' << e.time << '\t' << static_cast<int>(e.answer.kind) << '\t'
                << escaped(e.answer.text) << '\n';
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temporary, ec);
            return;
        }
    }
    fs::rename(temporary, file, ec);
    if (ec)
        fs::remove(temporary, ec);
}

} // namespace discovery
