#include "platform/text_1252.h"

namespace {

// 0x80 to 0x9F; every other byte is its own code point. The unassigned
// 0x81, 0x8D, 0x8F, 0x90 and 0x9D keep their value, as Windows' table does.
constexpr char16_t HIGH_CONTROLS[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

std::wstring wideFrom1252(const std::string& text)
{
    std::wstring wide;
    wide.reserve(text.size());
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        wide.push_back(static_cast<wchar_t>(byte >= 0x80 && byte < 0xA0 ? HIGH_CONTROLS[byte - 0x80] : byte));
    }
    return wide;
}

char byteFrom1252Table(std::uint32_t code)
{
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<char>(code);
    for (std::uint32_t i = 0; i < 32; ++i)
        if (HIGH_CONTROLS[i] == code && code != 0x80 + i)
            return static_cast<char>(0x80 + i);
    return '?';
}
