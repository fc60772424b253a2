#include "store/settings.h"

#include <chrono>
#include <cstddef>
#include <limits>
#include <new>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/files.h"
#include "store/paths.h"

Settings settings;

namespace {

// UTF-8 to single-byte text: each code point as one byte, '?' above U+00FF
// and for malformed sequences.
std::string utf8ToSingleByte(std::string_view text)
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
        if (taken < follow || code < least) {
            out += '?';
            i = j;
            continue;
        }
        out += code <= 0xFF ? static_cast<char>(code) : '?';
        i = j;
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
        pos = text.find_first_not_of("\r\n", end);
        if (pos == std::string_view::npos)
            pos = text.size();
        // Comments and lines without "=" carry nothing.
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            line.remove_prefix(1);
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

std::optional<Settings> parseSettings(const std::string& bytes)
{
    try {
        std::string converted;
        std::string_view text = bytes;
        if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
            converted = utf8ToSingleByte(text.substr(3));
            text = converted;
        }
        const GeneralKeys keys = readGeneralKeys(text);
        Settings s;
        if (keys.programs)
            s.programs = readNumber(*keys.programs);
        if (keys.radius)
            s.radius = readNumber(*keys.radius);
        if (keys.skin)
            s.skin = std::string(trimRight(*keys.skin));
        if (s.programs < 0)
            s.programs = 0;
        if (s.radius < 64)
            s.radius = 64;
        return s;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::string settingsBytes(const Settings& s)
{
    return "[General]\r\nprograms = " + std::to_string(s.programs) + "\r\nradius = " + std::to_string(s.radius) +
           "\r\nskin = " + s.skin + "\r\n";
}

namespace {
// Cleared when the file exists but could not be read: writing the defaults
// over it would lose every slot above the default count.
bool settingsWritable = true;
}

void loadSettings()
{
    settingsWritable = true;
    std::optional<std::string> bytes = readWholeFile(settingsFilePath());
    // Another program may hold the file for a moment (a backup, a virus scanner).
    for (int attempt = 0; !bytes && attempt < SETTINGS_READ_RETRIES && findEntry(settingsFilePath()).found; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        bytes = readWholeFile(settingsFilePath());
    }
    std::optional<Settings> read = bytes ? parseSettings(*bytes) : std::nullopt;
    if (!read && findEntry(settingsFilePath()).found)
        settingsWritable = false;
    settings = read ? std::move(*read) : Settings{};
}

bool saveSettings()
{
    if (!settingsWritable)
        return true;
    return writeWholeFile(settingsFilePath(), settingsBytes(settings));
}
