// Savegames the format does not allow: the player sees the run-time range
// text, and the error says what failed, at which byte offset and in which
// file. A failed save leaves the file as it was and may be repeated.

#include "tests/fixtures/language.h"
#include "tests/savegame/session.h"

#include "savegame/format.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

using fixtures::Bytes;
using fixtures::SavegameBuilder;
using fixtures::TestSession;

namespace {

// The details are asserted in English; the texts of both languages are
// held by the catalogue's tests.
constexpr const char* kRangeText = "Range check error";

// What a format error must carry.
struct Expected {
    // Compared whole with detail(), so a single changed word in a message fails the case.
    std::string detail;
    // Empty for errors that concern no one byte of the file, such as a file of 2 GiB or a field
    // whose value is too large.
    std::optional<std::int64_t> offset;
};

// A test takes the error out of a call with formatErrorOf() and hands it to expectError(), which
// reports a call that ended normally as well as a wrong text.
class FormatErrorTest : public ::testing::Test {
protected:
    fixtures::ScopedLanguage english{base::Language::English};
    std::string quoted() const { return "'" + path + "'"; }

    // Runs `action` and returns the format error it stops with.
    static std::optional<savegame::FormatError> formatErrorOf(const std::function<void()>& action)
    {
        // Just a format error is caught here. Another exception leaves the test body and fails the
        // test, so a wrong kind of error cannot pass for the expected one.
        try {
            action();
        } catch (const savegame::FormatError& e) {
            return e;
        }
        return std::nullopt;
    }

    static void expectError(const std::optional<savegame::FormatError>& error, const Expected& want)
    {
        // A failed ASSERT returns from this function, not from the test: the lines below do not
        // read an empty optional, and the caller's loop goes on with its next case.
        ASSERT_TRUE(error.has_value()) << "no format error";
        EXPECT_STREQ(error->what(), kRangeText);
        EXPECT_EQ(error->detail(), want.detail);
        EXPECT_EQ(error->offset(), want.offset);
    }

    // Must stay above path, whose initialiser calls dir.file(): members are initialised in the
    // order they are declared.
    fixtures::TempDir dir;
    std::string path = dir.file("SAVE3.sav");
};

TEST_F(FormatErrorTest, LoadsThatStopSayWhatAndWhere)
{
    const SavegameBuilder plain;
    const auto size = static_cast<std::int32_t>(plain.build().size());
    // A character's record needs 112 bytes from its position. At size - 100 the file has 100 left,
    // so the record runs 12 bytes past the end.
    const std::int32_t nearEnd = size - 100;
    struct Case {
        const char* label;
        SavegameBuilder builder;
        std::function<Expected()> expected;
    };
    const Case cases[] = {
        {"title of 100 characters", SavegameBuilder().title(std::string(100, 'T')),
         [&] { return Expected{quoted() + " has a title longer than 99 characters at offset 81", 81}; }},
        {"player's name of 15 characters", SavegameBuilder().playerName(std::string(15, 'n')),
         [&] { return Expected{quoted() + " has a player's name longer than 14 characters at offset 373", 373}; }},
        {"a companion's name 100 bytes before the end", SavegameBuilder().position(5, nearEnd).size(size),
         [&] {
             return Expected{"Hadro's record at offset " + std::to_string(nearEnd) + " runs past the end of "
                                 + quoted() + " (size " + std::to_string(size) + ")",
                             nearEnd};
         }},
        // No name is found and the player's name is empty (its NUL at index
        // 1), so every character falls back to offset 2.
        {"a file shorter than the title's offset", SavegameBuilder().size(60),
         [&] { return Expected{"the Fighter's record at offset 2 runs past the end of " + quoted() + " (size 60)", 2}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.builder.write(path);
        TestSession s;
        expectError(formatErrorOf([&] { s.ReadSavegame(path); }), c.expected());
        EXPECT_FALSE(s.canSave());
    }
}

#ifndef _WIN32 // a sparse file of 2 GiB
TEST_F(FormatErrorTest, AFileOf2GiBIsNotLoaded)
{
    SavegameBuilder().write(path);
    // Widened before the shift, because 1 << 31 does not fit a 32-bit signed int. The result,
    // 2147483648, is the smallest size that is no longer below 2 GiB.
    constexpr std::uintmax_t k2GiB = std::uintmax_t{1} << 31;
    std::filesystem::resize_file(path, k2GiB);
    TestSession s;
    expectError(formatErrorOf([&] { s.ReadSavegame(path); }),
                {quoted() + " is larger than a savegame can be: 2147483648 bytes, where a savegame holds less than 2 GiB",
                 std::nullopt});
    // A refused size leaves nothing behind in the session: neither the file's name nor its bytes.
    EXPECT_TRUE(s.globals().SaveFileName.empty());
    EXPECT_TRUE(s.globals().FileImage.empty());
}
#endif

TEST_F(FormatErrorTest, SavesThatStopSayWhatAndWhereAndWriteNothing)
{
    // The companions before the Thief, so that the file can end in its run.
    const SavegameBuilder early = SavegameBuilder().position(5, 1000).position(6, 1200);
    // Positions in the file. A character's Strength byte lies at its position + 1091 and the
    // Strength run starts at its position + 1095.
    const std::int32_t thief = early.positionOf(2);
    const std::int32_t monk = early.positionOf(3);
    struct Case {
        const char* label;
        SavegameBuilder builder;
        // Applied after the load, so the load sees a file it accepts and the error comes from the
        // save.
        std::function<void(TestSession&)> edit;
        std::function<Expected()> expected;
    };
    // setValue() puts in numbers that clampToLimits() would not keep: the Monk's Strength ends at
    // 23, yet ST3 takes 86 here. That way the save's own checks are reached.
    const Case cases[] = {
        {"a byte field above 255", early, [](TestSession& s) { s.field("AT2").setValue(256); },
         [] { return Expected{"AT2 holds 256, which does not fit the Thief's byte at record offset 103 (0 to 255)",
                              std::nullopt}; }},
        {"a Strength whose threefold does not fit its byte", early, [](TestSession& s) { s.field("ST3").setValue(86); },
         [&] {
             // The byte holds three times the Strength: 86 * 3 = 258 is above 255, while 85 * 3 =
             // 255 would just fit.
             return Expected{"the Monk's Strength of 86 gives 258 for the Strength byte at offset "
                                 + std::to_string(monk + 1091) + ", more than a byte holds",
                             monk + 1091};
         }},
        {"a Strength run that leaves the file, unchanged", SavegameBuilder(early).size(early.insertionPoint(2) - 10),
         [](TestSession&) {},
         [&] {
             // The insertion point is one past the run's last byte. Were it 2000, the run would
             // end at 1999 and the file, cut to 1990 bytes, would have the size end - 9.
             const std::int32_t end = early.insertionPoint(2) - 1;
             return Expected{"the Thief's Strength run of " + std::to_string(early.strengthOf(2))
                                 + " blocks from offset " + std::to_string(thief + 1095) + " ends at offset "
                                 + std::to_string(end) + ", past the end of " + quoted() + " (size "
                                 + std::to_string(end - 9) + ")",
                             end};
         }},
        {"a raised Strength whose byte lies past the end", SavegameBuilder(early).size(thief + 500),
         [&](TestSession& s) { s.type("ST2", std::to_string(early.strengthOf(2) + 1).c_str()); },
         [&] {
             // The load accepts this file, since the 112 bytes of the Thief's record end before
             // thief + 500, while the Strength byte at thief + 1091 is cut off.
             return Expected{"the Thief's Strength byte at offset " + std::to_string(thief + 1091) + " lies outside "
                                 + quoted() + " (size " + std::to_string(thief + 500) + ")",
                             thief + 1091};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Bytes original = c.builder.build();
        fixtures::writeFile(path, original);
        TestSession s;
        // Kept outside formatErrorOf(): a load that threw would end the test here and not be taken
        // for the save's error.
        s.ReadSavegame(path);
        // Taken before the edit, so the comparison below shows that the stopped save put nothing
        // of the edit into the image.
        const std::vector<std::uint8_t> loaded = s.image();
        c.edit(s);
        expectError(formatErrorOf([&] { s.WriteSavegame(); }), c.expected());
        EXPECT_EQ(fixtures::readFile(path), original);
        EXPECT_EQ(s.image(), loaded);
        EXPECT_TRUE(s.globals().GrownImage.empty());
        // The savegame still counts as loaded, so the value can be corrected and the save
        // repeated.
        EXPECT_TRUE(s.canSave());
    }
}

} // namespace
