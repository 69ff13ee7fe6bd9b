/*
 * Looks into one Wine prefix at a time and, unless the search is cancelled, leaves a note in the
 * Search for each, with an installation where there is one. probe checks the folder, finds
 * system.reg, turns away a prefix it has met before, and takes the answer from the cache if the
 * registry file is unchanged, else from readAnswer. m_prefixes lasts across calls, so the first
 * label to reach a prefix is the one later notes name. Nothing reaches the disk until saveCache is
 * called.
 */
#include "discovery/prefixprobe.h"

#include "base/errors.h"
#include "base/messages.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "discovery/gamekey.h"
#include "discovery/installfolder.h"
#include "discovery/search.h"
#include "discovery/wineprefix.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

namespace discovery {
namespace {

namespace fs = std::filesystem;

// What the prefix's system.reg says of the game's key, read afresh.
PrefixAnswer readAnswer(const WinePrefix& prefix)
{
    // Most prefixes (every other Steam game) do not hold the game; a
    // plain search of the file passes them over without parsing it.
    const std::optional<RegistryStart> mention = prefix.registryMention("DUSKMOOR");
    if (!mention)
        return {PrefixAnswer::Kind::noMention, {}};
    try {
        // From the line of the first mention: each byte is read once.
        const RegistryRead read = prefix.machineText(kGameKey, kInstallValue, *mention);
        switch (read.outcome) {
        case RegistryRead::Outcome::noKey: return {PrefixAnswer::Kind::noKey, {}};
        case RegistryRead::Outcome::noValue: return {PrefixAnswer::Kind::noValue, {}};
        case RegistryRead::Outcome::text: break;
        }
        return {PrefixAnswer::Kind::text, read.text};
    } catch (const base::RegistryTypeError& e) {
        // A value of the wrong type is an answer like the others, so it is cached with its
        // message. A PrefixError is not caught here: probe notes it and caches nothing, so the
        // next run tries again.
        return {PrefixAnswer::Kind::typeError, e.what()};
    }
}

} // namespace

PrefixProbe::PrefixProbe(std::string cacheFile) : m_cache(std::move(cacheFile)) {}

void PrefixProbe::probe(Search& search, Source source, const std::string& label, fs::path prefix)
{
    if (search.cancelled())
        return;
    const std::string place = search.tilde(platform::fromPath(prefix)) + " (" + label + ")";
    std::string prefixKey;
    if (const std::optional<std::string> why = whyNoFolder(prefix, &prefixKey)) {
        search.note(place, *why);
        return;
    }
    // Proton's prefix lies in "pfx" beside the launcher's own files. One
    // look at the registry file gives its size and time as well.
    struct stat registry {};
    // The error is saved at once, since the second stat below may overwrite errno.
    int statError = ::stat((prefix / "system.reg").c_str(), &registry) == 0 ? 0 : errno;
    // Only a missing file leads on to "pfx"; a file that may not be read, say, is reported where
    // it is.
    if (statError == ENOENT && ::stat((prefix / "pfx/system.reg").c_str(), &registry) == 0) {
        prefix /= "pfx";
        statError = 0;
        // The identity must be that of "pfx" itself, so that a prefix reached once through its
        // parent and once directly counts as the same.
        prefixKey = identityOf(prefix);
    }
    const std::string& key = prefixKey;
    if (const auto seen = m_prefixes.find(key); seen != m_prefixes.end()) {
        search.note(place, base::message(base::Msg::WhereSamePrefix, {seen->second}));
        return;
    }
    // Entered before system.reg is judged, so a prefix without a usable one is also noted as
    // already seen the second time.
    m_prefixes.emplace(key, label);
    if (statError != 0) {
        search.note(place, base::message(base::Msg::WhereSystemRegWhy,
                                         {statError == ENOENT ? base::message(base::Msg::WhereDoesNotExist)
                                                               : platform::describe(std::error_code(statError, std::generic_category()))}));
        return;
    }
    if (!S_ISREG(registry.st_mode)) {
        search.note(place, base::message(S_ISDIR(registry.st_mode) ? base::Msg::WhereSystemRegFolder
                                                                   : base::Msg::WhereSystemRegNotFile));
        return;
    }
    const WinePrefix wine(platform::fromPath(prefix));
    // Whole nanoseconds, so that two changes within one second can differ: 2 s and 5 ns give
    // 2000000005.
    const auto nanoseconds = [](const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; };
    const PrefixFileId id{static_cast<std::uint64_t>(registry.st_dev), static_cast<std::uint64_t>(registry.st_ino),
                          static_cast<std::uint64_t>(registry.st_size), nanoseconds(registry.st_mtim),
                          nanoseconds(registry.st_ctim)};
    const std::string cacheKey = wine.registryFile();
    std::optional<PrefixAnswer> answer = m_cache.find(cacheKey, id);
    if (!answer) {
        try {
            answer = readAnswer(wine);
        } catch (const PrefixError& e) {
            search.note(place, e.what());
            return;
        }
    }
    // An answer that came from the cache is kept again as well, because save writes only what this
    // run kept.
    m_cache.keep(cacheKey, id, *answer);
    switch (answer->kind) {
    case PrefixAnswer::Kind::noMention:
    case PrefixAnswer::Kind::noKey: search.note(place, base::message(base::Msg::WherePrefixNoKey)); return;
    case PrefixAnswer::Kind::noValue: search.note(place, base::message(base::Msg::WherePrefixNoValue)); return;
    case PrefixAnswer::Kind::typeError:
        if (source == Source::registry)
            search.setRegistryError(answer->text);
        search.note(place, answer->text);
        return;
    case PrefixAnswer::Kind::text: break;
    }
    if (answer->text.empty()) {
        search.note(place, base::message(base::Msg::WherePrefixEmptyValue));
        return;
    }
    std::string why;
    // The save folder is worked out on the Windows path first and only then turned into a path of
    // this system; installPath below stays as the registry gave it.
    const std::optional<std::string> saveFolder = wine.hostPath(saveFolderOf(answer->text), &why);
    if (!saveFolder) {
        search.note(place, base::message(base::Msg::WhereInstallPathWhy, {answer->text, why}));
        return;
    }
    Installation inst;
    inst.source = source;
    inst.label = label;
    inst.prefix = platform::fromPath(prefix);
    inst.installPath = answer->text;
    inst.saveFolder = *saveFolder;
    search.addInstallation(std::move(inst), place);
}

} // namespace discovery
