// Reads arbitrary bytes as Heroic's GamesConfig/<game>.json.

#include "tests/fuzz/launcherfuzz.h"

using namespace fuzzing;

// LauncherFileError is the one exception taken as a proper refusal; another would escape and count
// as a crash. A config that reads must name a prefix for each game, with both texts within
// kMaxReaderText.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        for (const discovery::HeroicGame& g : discovery::readHeroicGamesConfig(textOf(data, size))) {
            require(!g.winePrefix.empty(), "a game without its prefix");
            require(g.game.size() <= discovery::kMaxReaderText && g.winePrefix.size() <= discovery::kMaxReaderText,
                    "a value past the limit");
            checkName(g.game);
        }
    } catch (const discovery::LauncherFileError&) {
    }
    return 0;
}
