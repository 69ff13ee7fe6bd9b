// Reads arbitrary bytes as our cache of what each prefix's system.reg said:
// whatever it holds, an answer kept and saved is read back as it was.

#include "tests/fuzz/launcherfuzz.h"

#include "discovery/prefixcache.h"

using namespace fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ScratchDir dir;
    dir.clear();
    writeBytes(dir.file("prefixes.cache"), {data, size});
    const discovery::PrefixFileId id{1, 2, 3, 4, 5};
    const discovery::PrefixAnswer answer{discovery::PrefixAnswer::Kind::text, "C:\\Games\\Dusk\tmoor\n\\"};
    {
        discovery::PrefixCache cache(dir.file("prefixes.cache"));
        (void)cache.find("/p/system.reg", id);
        cache.keep("/p/system.reg", id, answer);
        cache.save();
    }
    const discovery::PrefixCache again(dir.file("prefixes.cache"));
    const std::optional<discovery::PrefixAnswer> read = again.find("/p/system.reg", id);
    require(read && read->kind == answer.kind && read->text == answer.text, "an answer saved is not read back");
    return 0;
}
