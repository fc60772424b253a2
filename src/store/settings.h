// The settings file data.ini: one group "General" with three keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct Settings {
    // The highest slot index, as data.ini names it: the ring has one slot more.
    std::int32_t programs = 5;
    std::int32_t radius = 100; // ring centre to slot centre, in pixels
    std::string skin = "skin1";
};

extern Settings settings;

// How many slots the settings give the ring: the highest index and one.
std::size_t slotCount(const Settings& s);

// A skin is named by its layer files in the skins folder, the name followed
// by "_l1" to "_l3": a longer name than this names no file the system can
// hold. A longer one read from the file reads as the default.
constexpr std::size_t MAX_SKIN_NAME = 252;

// A file that exists but stays unreadable after a few tries, a tenth of a
// second apart, leaves the defaults in use and is not written during this run.
constexpr int SETTINGS_READ_RETRIES = 10;
void loadSettings();
// False when the file was not written, also during a run whose file must
// not be written (see settingsFileWritable): a command that needs the
// settings on disk does not take place then.
bool saveSettings();

// False during a run whose settings file must not be written: it exists but
// could not be read, or it holds none of the keys, or the slot table could
// not be made as large as it says.
bool settingsFileWritable();
void keepSettingsFileAsItIs();

// The reading rules applied to the file's bytes, floors included; nothing when
// memory runs out, as for a file that cannot be read. Text saved as UTF-8 or
// UTF-16 with a byte-order mark is read as the same text in Windows-1252.
// keysFound, when given, tells how many of the three keys the text holds.
std::optional<Settings> parseSettings(const std::string& bytes, int* keysFound = nullptr);
// The four CR LF lines that a save writes.
std::string settingsBytes(const Settings& s);
