/*
 * Checks how settings are read from and written to bytes. parseSettings turns file text in several
 * encodings, line-end styles and malformed forms into a Settings, applying floors and clamping to
 * the int32 range. settingsBytes writes a fixed CRLF layout. The load and save functions work on
 * data.ini in the fixture's data folder, using the fixture's shared global settings. Parsed values
 * are compared field by field, and saved files byte for byte, often against DEFAULT_FILE.
 */
#include <cstdint>
#include <limits>
#include <string>

#include "store/paths.h"
#include "store/settings.h"
#include "profile_fixture.h"

namespace {

using fixture::ProfileTest;

// The exact bytes settingsBytes produces for a default Settings, as DefaultsAreThe53Bytes asserts.
// The explicit length of 53 keeps every byte of the literal in the string.
const std::string DEFAULT_FILE("\x5b\x47\x65\x6e\x65\x72\x61\x6c\x5d\x0d\x0a\x70\x72\x6f\x67\x72\x61\x6d\x73\x20\x3d\x20"
                               "\x35\x0d\x0a\x72\x61\x64\x69\x75\x73\x20\x3d\x20\x31\x30\x30\x0d\x0a\x73\x6b\x69\x6e"
                               "\x20\x3d\x20\x73\x6b\x69\x6e\x31\x0d\x0a",
                               53);

// One parse scenario: a description printed on failure, the raw file bytes, and the programs,
// radius and skin expected after parsing.
struct ParseCase {
    const char* what;
    std::string file;
    std::int32_t programs;
    std::int32_t radius;
    std::string skin;
};

// Each ParseCase runs ReadsAsExpected once. In the surrogate case the little-endian units after
// "skin=" are 0xD83D and 0xDE00, a code point above U+00FF that reads as '?'. Then comes 'x', and
// the single trailing byte adds nothing to the skin.
class ParseSettings : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseSettings, ReadsAsExpected)
{
    const ParseCase& c = GetParam();
    // value() throws when parseSettings yields nothing, so every case, even the empty file, must
    // produce a Settings.
    const Settings s = parseSettings(c.file).value();
    EXPECT_EQ(s.programs, c.programs) << c.what;
    EXPECT_EQ(s.radius, c.radius) << c.what;
    EXPECT_EQ(s.skin, c.skin) << c.what;
}

// The text as an editor saves it as "Unicode": UTF-16 with its byte-order
// mark; every character of `text` is taken as the code point of its byte,
// and \x80 as the euro sign that Windows-1252 puts there.
std::string utf16(const std::string& text, bool bigEndian)
{
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : text) {
        // Each input byte becomes one 16-bit unit. For example, '\xE4' gives 0x00E4, written
        // "\xE4\x00" little end first or "\x00\xE4" big end first.
        const unsigned code = c == '\x80' ? 0x20AC : static_cast<unsigned char>(c);
        const char high = static_cast<char>(code >> 8);
        const char low = static_cast<char>(code & 0xFF);
        out += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

// Bounds for the saturation cases: out-of-range numbers clamp to these before the floors are
// applied.
const std::int32_t MAX32 = std::numeric_limits<std::int32_t>::max();
const std::int32_t MIN32 = std::numeric_limits<std::int32_t>::min();

// The defaults are 5, 100 and "skin1". A number is read from its leading sign and digits after
// blanks, so "150px" gives 150 and "+3.5" gives 3. Programs below 0 and radius below 64 are
// raised: "50abc" gives radius 64, and "-2" gives programs 0. "-2147483649" first becomes MIN32,
// then the floor 64.
INSTANTIATE_TEST_SUITE_P(
    Files, ParseSettings,
    ::testing::Values(
        ParseCase{"written form", "[General]\r\nprograms = 3\r\nradius = 120\r\nskin = skin2\r\n", 3, 120, "skin2"},
        ParseCase{"empty file", "", 5, 100, "skin1"},
        ParseCase{"byte-order mark", "\xEF\xBB\xBF[General]\r\nprograms = 7\r\nskin = caf\xC3\xA9\r\n", 7, 100,
                  "caf\xE9"},
        ParseCase{"mark with characters above U+00FF", "\xEF\xBB\xBF[General]\nskin=\xE2\x82\xAC" "x\xF0\x9F\x98\x80\n",
                  5, 100, "\x80x?"},
        ParseCase{"overlong UTF-8 sequences read as ? like other malformed bytes",
                  "\xEF\xBB\xBF[General]\nskin=a\xC1\x81" "b\xE0\x80\xAF" "c\n", 5, 100, "a?b?c"},
        ParseCase{"UTF-16, little end first", utf16("[General]\r\nprograms = 9\r\nradius = 170\r\nskin = \xE4\x80\r\n", false),
                  9, 170, "\xE4\x80"},
        ParseCase{"UTF-16, big end first", utf16("[General]\r\nprograms = 9\r\nradius = 170\r\nskin = \xE4\x80\r\n", true),
                  9, 170, "\xE4\x80"},
        ParseCase{"UTF-16 with a surrogate pair and an odd last byte",
                  "\xFF\xFE" + std::string("[\0G\0e\0n\0e\0r\0a\0l\0]\0\n\0s\0k\0i\0n\0=\0=\xD8\0\xDEx\0\n\0", 38) + "x",
                  5, 100, "?x"},
        ParseCase{"Latin-1 bytes without a mark stay", "[General]\nskin=caf\xE9\n", 5, 100, "caf\xE9"},
        ParseCase{"LF only, CR only, runs and blank lines",
                  "\n\n[General]\n\n\r\r\nprograms=2\rradius=90\r\n\r\n\r\nskin=s\n", 2, 90, "s"},
        ParseCase{"comments and indentation",
                  "; top\r\n  \t[General]\r\n;programs = 9\r\n\t ; radius = 1\r\n   programs = 4\r\n", 4, 100,
                  "skin1"},
        ParseCase{"case of group and keys", "[gEnErAl]\r\nPROGRAMS = 8\r\nRadius = 70\r\nSKIN = Blue\r\n", 8, 70,
                  "Blue"},
        ParseCase{"space inside the brackets is another group", "[ General]\r\nprograms = 8\r\nradius = 70\r\n", 5,
                  100, "skin1"},
        ParseCase{"text after the closing bracket", "[General] trailing\r\nprograms = 1\r\n", 1, 100, "skin1"},
        ParseCase{"no closing bracket", "[General\r\nprograms = 1\r\n", 1, 100, "skin1"},
        ParseCase{"no General group", "[Other]\r\nprograms = 1\r\nradius = 80\r\n", 5, 100, "skin1"},
        ParseCase{"keys above the group", "programs = 1\r\nradius = 80\r\n[General]\r\nskin = a\r\n", 5, 100, "a"},
        ParseCase{"keys of a later group", "[General]\r\n[Other]\r\nprograms = 1\r\n", 5, 100, "skin1"},
        ParseCase{"two General groups, the first counts",
                  "[General]\r\nprograms = 2\r\n[general]\r\nprograms = 3\r\nradius = 99\r\n", 2, 100, "skin1"},
        ParseCase{"first match within the group", "[General]\r\nprograms = 2\r\nPrograms = 3\r\n", 2, 100, "skin1"},
        ParseCase{"blanks around key and value", "[General]\r\n  programs \t=\t 6 \r\nskin\t= \t x y \t\r\n", 6,
                  100, "x y"},
        ParseCase{"lines without = are ignored", "[General]\r\nprograms\r\nprograms = 2\r\n", 2, 100, "skin1"},
        ParseCase{"vertical tab and form feed before a number", "[General]\r\nprograms =\v4\r\nradius = \f\v150\r\n",
                  4, 150, "skin1"},
        ParseCase{"number stops at letters, then the floor", "[General]\r\nradius = 50abc\r\n", 5, 64, "skin1"},
        ParseCase{"number stops at letters", "[General]\r\nradius = 150px\r\nprograms = +3.5\r\n", 3, 150, "skin1"},
        ParseCase{"letters and empty values read 0", "[General]\r\nprograms = many\r\nradius =\r\n", 0, 64,
                  "skin1"},
        ParseCase{"empty skin", "[General]\r\nskin =   \r\n", 5, 100, ""},
        ParseCase{"floors", "[General]\r\nprograms = -2\r\nradius = 10\r\n", 0, 64, "skin1"},
        ParseCase{"sign without digits", "[General]\r\nprograms = -\r\nradius = +\r\n", 0, 64, "skin1"},
        ParseCase{"skin with spaces and semicolon kept", "[General]\r\nskin = skin2 ; my favourite\r\n", 5, 100,
                  "skin2 ; my favourite"},
        ParseCase{"largest values", "[General]\r\nprograms = 2147483647\r\nradius = 2147483647\r\n", MAX32, MAX32,
                  "skin1"},
        ParseCase{"too big values saturate", "[General]\r\nprograms = 99999999999999999999999\r\nradius = 2147483648\r\n",
                  MAX32, MAX32, "skin1"},
        ParseCase{"too small values saturate before the floor",
                  "[General]\r\nprograms = -99999999999999999999\r\nradius = -2147483649\r\n", 0, 64, "skin1"}));

// The defaults must serialise to exactly DEFAULT_FILE, with nothing added or reordered.
TEST(SettingsBytes, DefaultsAreThe53Bytes) { EXPECT_EQ(settingsBytes(Settings{}), DEFAULT_FILE); }

TEST(SettingsBytes, NegativeAndExtremeValuesWrittenPlain)
{
    // Writing applies no floors or clamping: -1 and 34 are written as stored, and an empty skin
    // leaves "skin = " followed directly by CRLF.
    EXPECT_EQ(settingsBytes(Settings{-1, 34, "a b"}), "[General]\r\nprograms = -1\r\nradius = 34\r\nskin = a b\r\n");
    EXPECT_EQ(settingsBytes(Settings{MIN32, MAX32, ""}),
              "[General]\r\nprograms = -2147483648\r\nradius = 2147483647\r\nskin = \r\n");
}

using SettingsFile = ProfileTest;

TEST_F(SettingsFile, MissingFileGivesDefaultsWithoutFloors)
{
    // These values are below the floors, yet with no data.ini they are replaced by the defaults
    // rather than raised to the floors.
    settings = Settings{-7, 3, "other"};
    loadSettings();
    EXPECT_EQ(settings.programs, 5);
    EXPECT_EQ(settings.radius, 100);
    EXPECT_EQ(settings.skin, "skin1");
}

TEST_F(SettingsFile, DefaultsSaveAsThe53Bytes)
{
    // The data folder must exist before saving; without it, saving is skipped.
    makeDataFolder();
    loadSettings();
    saveSettings();
    EXPECT_EQ(dataFile("data.ini"), DEFAULT_FILE);
}

TEST_F(SettingsFile, SaveAfterLoadDropsCommentsMarkAndOtherKeys)
{
    makeDataFolder();
    // The mark, the comment, the other group and the unknown key are all read past; only the three
    // known keys survive the rewrite.
    fixture::writeBytes(data / "data.ini",
                          "\xEF\xBB\xBF; mine\r\n[Other]\r\nx = 1\r\n[General]\r\nextra = 2\r\nprograms = 3\r\n"
                          "radius = 70\r\nskin = skin2\r\n");
    loadSettings();
    saveSettings();
    EXPECT_EQ(dataFile("data.ini"), "[General]\r\nprograms = 3\r\nradius = 70\r\nskin = skin2\r\n");
}

TEST_F(SettingsFile, InMemoryValuesBelowTheFloorsAreStoredAndFlooredAtTheNextLoad)
{
    makeDataFolder();
    settings = Settings{3, 34, "skin1"};
    // 34 is stored as-is; only the following load raises it to the floor 64.
    saveSettings();
    EXPECT_EQ(dataFile("data.ini"), "[General]\r\nprograms = 3\r\nradius = 34\r\nskin = skin1\r\n");
    loadSettings();
    EXPECT_EQ(settings.radius, 64);
}

TEST_F(SettingsFile, ShorterSaveLeavesNoTail)
{
    makeDataFolder();
    // The save must leave no trace of the old 500 bytes past the new 53, as the exact comparison
    // below requires.
    fixture::writeBytes(data / "data.ini", std::string(500, 'x'));
    saveSettings();
    EXPECT_EQ(dataFile("data.ini"), DEFAULT_FILE);
}

TEST_F(SettingsFile, SaveWithoutDataFolderIsSkipped)
{
    // With no data folder, nothing is created and the in-memory settings keep their defaults.
    saveSettings();
    EXPECT_FALSE(std::filesystem::exists(data));
    EXPECT_EQ(settings.programs, 5);
}

TEST_F(SettingsFile, AFileWithoutAnyKeyIsKeptWhileOneWithLittleOrNothingIsWritten)
{
    struct Case {
        const char* what;
        std::string file;
        bool kept;
    } cases[] = {
        {"keys of another program", "[Other]\r\nprograms = 40\r\n", true},
        {"saved in a form the reading does not know", std::string("\x00\x5B\x00G\x00e\x00n", 8), true},
        {"one key", "[General]\r\nradius = 90\r\n", false},
        {"empty", "", false},
        {"only blank lines and a mark", "\xEF\xBB\xBF\r\n \t\r\n", false},
    };
    makeDataFolder();
    for (const Case& c : cases) {
        fixture::writeBytes(data / "data.ini", c.file);
        loadSettings();
        // EXPECT_NE against kept means the file counts as writable, and the save succeeds, exactly
        // when it is not kept.
        EXPECT_NE(settingsFileWritable(), c.kept) << c.what;
        settings.programs = 12;
        EXPECT_NE(saveSettings(), c.kept) << c.what;
        // A kept file must remain byte-identical. Any other file must read back the programs value
        // of 12 set just before saving.
        if (c.kept)
            EXPECT_EQ(dataFile("data.ini"), c.file) << c.what;
        else
            EXPECT_EQ(parseSettings(*dataFile("data.ini"))->programs, 12) << c.what;
    }
}

TEST_F(SettingsFile, PathIsInTheDataFolder)
{
    // The settings path is derived from the fixture's dir.
    EXPECT_EQ(settingsFilePath(), dir.string() + "\\\\velquor_ZV\\data.ini");
}

} // namespace
