// Writes the seed corpus of the fuzz targets: small savegames made with the
// builder, and for the save target the commands that follow them.
//   make-fuzz-seeds DIR   writes DIR/load/* and DIR/save/*

#include "tests/fuzz/savecommands.h"

#include "tests/fixtures/savegamebuilder.h"

#include <cstdio>
#include <filesystem>
#include <string>

using fixtures::SavegameBuilder;
using fuzzing::Command;

namespace {

// The usual order Monk, Fighter, Mage, Thief packed tight, the companions
// inside the Monk's stretch, and a short tail: about 5 KB instead of 10.
SavegameBuilder compact(const int strength[5] = nullptr)
{
    static const int usual[5] = {0, 2, 3, 1, 2};
    if (strength == nullptr)
        strength = usual;
    SavegameBuilder b;
    std::int32_t at = 400;
    for (int k : {3, 1, 4, 2}) {
        b.strength(k, strength[k]).position(k, at);
        at += 1095 + 27 * strength[k] + 8;
    }
    b.position(5, 400 + 200).position(6, 400 + 400);
    return b.size(at + 16);
}

Command type(const char* field, const char* text)
{
    const auto index = sheet::fieldIndex(field);
    return Command{0, index.value_or(0), text};
}

Command rest(int slot)
{
    return Command{slot, 0, {}};
}

void put(const std::filesystem::path& file, const fixtures::Bytes& bytes)
{
    fixtures::writeFile(file.string(), bytes);
    std::printf("%s (%zu bytes)\n", file.string().c_str(), bytes.size());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-fuzz-seeds DIR\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path dir = argv[1];
    fs::create_directories(dir / "load");
    fs::create_directories(dir / "save");

    const int strong[5] = {0, 25, 3, 1, 2};
    struct Seed {
        const char* name;
        SavegameBuilder savegame;
        std::vector<Command> commands;
    };
    const Seed seeds[] = {
        {"plain", compact(), {}},
        {"monk-plus-two", compact(), {type("ST3", "3")}},
        {"fighter-thief-grow-and-rest", compact(),
         {type("ST1", "3"), type("ST2", "4"), type("TA1", "21"), rest(1), rest(2), type("EP1", "999")}},
        {"thief-under-own-name", compact().playerName("Kestrel").playerPlays(2),
         {type("KA5", "9E99"), rest(5), type("TA6", "1"), rest(6), type("ST4", "23"), type("GM2", "-1")}},
        {"unreadable-field", compact(), {type("ES1", "E"), type("TA3", "-E"), rest(3)}},
        // The Fighter before the Monk: a gain cannot be placed.
        {"out-of-order", compact().position(1, 400).position(3, 400 + 1095 + 27 * 2 + 8), {type("ST1", "4")}},
        {"strength-above-limit", compact(strong), {type("ST1", "23")}},
        {"overlapping-companions", compact().position(6, 400 + 250), {type("KG5", "77"), type("KA6", "12")}},
        {"main-names-missing", compact().omitName(1).omitName(2).omitName(3).omitName(4), {type("ST4", "9")}},
        {"run-past-the-end", compact().size(400 + 1095 + 27 * 2 + 8 + 1095 + 27 * 3 + 8 + 600), {type("EP3", "5")}},
    };
    for (const Seed& s : seeds) {
        const fixtures::Bytes bytes = s.savegame.build();
        put(dir / "load" / s.name, bytes);
        put(dir / "save" / s.name, fuzzing::encodeInput(bytes, s.commands));
    }
    // Files only the load target needs: text limits, a record at the very end, tiny files.
    const auto size = static_cast<std::int64_t>(compact().build().size());
    put(dir / "load" / "title-99", compact().title(std::string(99, 'T')).playerName(std::string(14, 'n')).build());
    put(dir / "load" / "title-100", compact().title(std::string(100, 'T')).build());
    put(dir / "load" / "name-15", compact().playerName(std::string(15, 'n')).build());
    put(dir / "load" / "name-111-before-end",
        compact().position(6, static_cast<std::int32_t>(size - 111)).size(size).build());
    put(dir / "load" / "short", compact().size(60).build());
    put(dir / "load" / "wildcard-name", compact().playerName("?a?").build());
    return 0;
}
