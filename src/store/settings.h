// The settings file data.ini: one group "General" with three keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct Settings {
    std::int32_t programs = 5; // highest slot index
    std::int32_t radius = 100; // ring centre to slot centre, in pixels
    std::string skin = "skin1";
};

extern Settings settings;

// A file that exists but stays unreadable after a few tries, a tenth of a
// second apart, leaves the defaults in use and is not written during this run.
constexpr int SETTINGS_READ_RETRIES = 10;
void loadSettings();
// False when the file should have been written but was not; during a run on
// an unreadable file it writes nothing and answers true.
bool saveSettings();

// The reading rules applied to the file's bytes, floors included; nothing when
// memory runs out, as for a file that cannot be read.
std::optional<Settings> parseSettings(const std::string& bytes);
// The four CR LF lines that a save writes.
std::string settingsBytes(const Settings& s);
