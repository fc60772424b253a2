/*
 * Holds the program's settings and moves them between the file and memory. Parsing converts text
 * that starts with a UTF-8 or UTF-16 byte-order mark to Windows-1252, reads three keys from the
 * first General group only, and clamps the values. loadSettings reads the file, retrying while it
 * exists but cannot be read, and decides whether the file may be overwritten. saveSettings writes
 * the canonical form only while that flag holds, and keepSettingsFileAsItIs clears it until the
 * next load.
 */
#include "store/settings.h"

#include <chrono>
#include <cstddef>
#include <limits>
#include <new>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/files.h"
#include "platform/text_1252.h"
#include "store/paths.h"

Settings settings;

// For example, programs 4 gives 5 slots; parseSettings never leaves programs negative.
std::size_t slotCount(const Settings& s) { return static_cast<std::size_t>(s.programs) + 1; }

namespace {

// UTF-8 to Windows-1252; malformed sequences become '?'.
std::string utf8ToWindows1252(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        int follow = 0;
        std::uint32_t code = 0;
        std::uint32_t least = 0;
        if ((lead & 0xE0) == 0xC0) {
            follow = 1;
            code = lead & 0x1F;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            follow = 2;
            code = lead & 0x0F;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            follow = 3;
            code = lead & 0x07;
            least = 0x10000;
        } else {
            out += '?';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        int taken = 0;
        while (taken < follow && j < text.size() && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) {
            code = (code << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
            ++j;
            ++taken;
        }
        // A code below the least value for its length is an overlong form and becomes '?'; for
        // example, C0 80 encodes 0 in two bytes. A cut-short sequence also gives '?', and reading
        // resumes at the first byte that was not a continuation byte.
        out += taken < follow || code < least ? '?' : byteFrom1252Table(code);
        i = j;
    }
    return out;
}

// UTF-16 (what Windows editors call "Unicode") to Windows-1252; a surrogate
// pair counts as one character, an odd last byte is dropped.
std::string utf16ToWindows1252(std::string_view text, bool bigEndian)
{
    std::string out;
    out.reserve(text.size() / 2);
    auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = static_cast<unsigned char>(text[i + 1]);
        // In little-endian text the second byte is the high one, so the bytes 41 00 give 0x0041.
        return static_cast<std::uint32_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const std::uint32_t code = unit(i);
        // A high surrogate followed by a low one becomes a single '?'. The extra step of 2 plus
        // the loop's own step consumes all four bytes.
        if (code >= 0xD800 && code <= 0xDBFF && i + 3 < text.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
            out += '?';
            i += 2;
            continue;
        }
        out += code >= 0xD800 && code <= 0xDFFF ? '?' : byteFrom1252Table(code);
    }
    return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

std::string_view trimLeft(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

std::string_view trimRight(std::string_view s)
{
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The values of the first "General" group, gathered in one pass over the
// text without keeping its lines.
struct GeneralKeys {
    std::optional<std::string_view> programs;
    std::optional<std::string_view> radius;
    std::optional<std::string_view> skin;
};

GeneralKeys readGeneralKeys(std::string_view text)
{
    GeneralKeys keys;
    enum { Before, Inside, After } where = Before;
    std::size_t pos = 0;
    while (pos < text.size() && where != After) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = trimLeft(text.substr(pos, end - pos));
        // Skips the whole run of line-end characters, so CRLF pairs and blank lines are passed
        // over alike.
        pos = text.find_first_not_of("\r\n", end);
        if (pos == std::string_view::npos)
            pos = text.size();
        // Comments and lines without "=" carry nothing.
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            line.remove_prefix(1);
            // Once inside, any later header ends the search, another General header included, so
            // only the first group is read.
            if (where == Inside)
                where = After;
            else if (equalsIgnoringCase(line.substr(0, line.find(']')), "General"))
                where = Inside;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (where != Inside || equals == std::string_view::npos)
            continue;
        const std::string_view key = trimRight(line.substr(0, equals));
        const std::string_view value = trimLeft(line.substr(equals + 1));
        // The first value of each key wins and repeats are ignored. The key is compared without
        // trailing blanks and without case, so "Radius  = 90" sets radius.
        if (!keys.programs && equalsIgnoringCase(key, "programs"))
            keys.programs = value;
        else if (!keys.radius && equalsIgnoringCase(key, "radius"))
            keys.radius = value;
        else if (!keys.skin && equalsIgnoringCase(key, "skin"))
            keys.skin = value;
    }
    return keys;
}

// Leading white space, a sign and digits; anything else ends the number.
// Values beyond 32 bits saturate.
std::int32_t readNumber(std::string_view value)
{
    std::size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t' || value[i] == '\v' || value[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    // The negative limit is 2147483648, so "-2147483648" is read exactly, while "5000000000" gives
    // 2147483647. Capping after each digit keeps magnitude * 10 far inside 64 bits.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                        : std::numeric_limits<std::int32_t>::max();
    std::int64_t magnitude = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (value[i] - '0');
        if (magnitude > limit)
            magnitude = limit;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

} // namespace

std::optional<Settings> parseSettings(const std::string& bytes, int* keysFound)
{
    try {
        std::string converted;
        std::string_view text = bytes;
        if (text.substr(0, 3) == "\xEF\xBB\xBF") {
            converted = utf8ToWindows1252(text.substr(3));
            text = converted;
        } else if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") {
            // FE FF, a first byte of 0xFE, marks big-endian text.
            converted = utf16ToWindows1252(text.substr(2), text[0] == '\xFE');
            text = converted;
        }
        const GeneralKeys keys = readGeneralKeys(text);
        if (keysFound)
            *keysFound = keys.programs.has_value() + keys.radius.has_value() + keys.skin.has_value();
        Settings s;
        if (keys.programs)
            s.programs = readNumber(*keys.programs);
        if (keys.radius)
            s.radius = readNumber(*keys.radius);
        // A skin name longer than MAX_SKIN_NAME after trimming is dropped, and the default of
        // Settings stays.
        if (keys.skin && trimRight(*keys.skin).size() <= MAX_SKIN_NAME)
            s.skin = std::string(trimRight(*keys.skin));
        if (s.programs < 0)
            s.programs = 0;
        // Both found and default values are clamped; for example, radius = 10 becomes 64.
        if (s.radius < 64)
            s.radius = 64;
        return s;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::string settingsBytes(const Settings& s)
{
    // For example, programs 5, radius 120 and skin Blue give "[General]", "programs = 5", "radius
    // = 120" and "skin = Blue", each ended by CRLF, a form readGeneralKeys reads back.
    return "[General]\r\nprograms = " + std::to_string(s.programs) + "\r\nradius = " + std::to_string(s.radius) +
           "\r\nskin = " + s.skin + "\r\n";
}

namespace {
// Cleared when the file exists but could not be read, or holds text without
// any of the keys (saved in a form the reading does not know): writing the
// defaults over it would lose every slot above the default count.
bool settingsWritable = true;

// Anything but white space, line ends, zero bytes and byte-order marks.
bool holdsText(const std::string& bytes)
{
    // The view is given a length of 10, so the zero byte is part of the set instead of ending the
    // literal.
    return bytes.find_first_not_of(std::string_view(" \t\r\n\0\xEF\xBB\xBF\xFF\xFE", 10)) != std::string::npos;
}
}

bool settingsFileWritable() { return settingsWritable; }

void keepSettingsFileAsItIs() { settingsWritable = false; }

void loadSettings()
{
    // Reset on each load, so a file that has become readable may be written again.
    settingsWritable = true;
    std::optional<std::string> bytes = readWholeFile(settingsFilePath());
    // Another program may hold the file for a moment (a backup, a virus scanner).
    for (int attempt = 0; !bytes && attempt < SETTINGS_READ_RETRIES && findEntry(settingsFilePath()).found; ++attempt) {
        // Waits 100 ms between reads. The retries stop at SETTINGS_READ_RETRIES, or as soon as the
        // file is gone, since a missing file is never retried.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        bytes = readWholeFile(settingsFilePath());
    }
    int keys = 0;
    std::optional<Settings> read = bytes ? parseSettings(*bytes, &keys) : std::nullopt;
    // The file stays untouched when it exists but could not be read or parsed, or when it holds
    // text with none of the three keys. A missing or blank file stays writable.
    if ((!read && findEntry(settingsFilePath()).found) || (read && keys == 0 && holdsText(*bytes)))
        settingsWritable = false;
    // Anything not read leaves the settings at their defaults.
    settings = read ? std::move(*read) : Settings{};
}

bool saveSettings()
{
    // While the flag is cleared the file is left as it is and false is returned.
    if (!settingsWritable)
        return false;
    return writeWholeFile(settingsFilePath(), settingsBytes(settings));
}
