/*
 * Tests the Windows-1252 conversions. wideFrom1252 must turn each byte into one wide character
 * equal to its own value, except where HIGH_BYTES says otherwise. byteFrom1252Table must map code
 * points back to bytes, giving '?' for any code point no byte decodes to.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text_1252.h"

namespace {

// One row of the byte-to-code-point table.
struct HighByte {
    unsigned char byte;
    char32_t codePoint;
};

// Windows' own table for 0x80 to 0x9F, the only bytes that are not their own
// code point; 0x81, 0x8D, 0x8F, 0x90 and 0x9D are unassigned and kept.
constexpr HighByte HIGH_BYTES[] = {
    {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026},
    {0x86, 0x2020}, {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039},
    {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8E, 0x017D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018},
    {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014},
    {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A}, {0x9C, 0x0153}, {0x9D, 0x009D},
    {0x9E, 0x017E}, {0x9F, 0x0178},
};

TEST(Text1252, EveryByteBecomesItsCodePoint)
{
    // Starts from the identity mapping, then overlays the HIGH_BYTES rows.
    char32_t expected[256];
    for (int byte = 0; byte < 256; ++byte)
        expected[byte] = static_cast<char32_t>(byte);
    for (const HighByte& high : HIGH_BYTES)
        expected[high.byte] = high.codePoint;
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all.push_back(static_cast<char>(byte));
    const std::wstring wide = wideFrom1252(all);
    // One wide character per byte, the zero byte included.
    ASSERT_EQ(wide.size(), 256u);
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(static_cast<char32_t>(wide[byte]), expected[byte]) << "byte " << byte;
}

TEST(Text1252, TheProgramsTextsComeOutAsWritten)
{
    EXPECT_EQ(wideFrom1252("Skin \xE4ndern"), L"Skin \u00E4ndern");
    EXPECT_EQ(wideFrom1252("Diesen Button l\xF6schen"), L"Diesen Button l\u00F6schen");
    EXPECT_EQ(wideFrom1252("Gr\xFC\xDF" "e \x80 \x84\x93"), L"Gr\u00FC\u00DFe \u20AC \u201E\u201C");
    EXPECT_EQ(wideFrom1252(""), L"");
}

TEST(Text1252, CodePointsBackToBytes)
{
    struct Case {
        std::uint32_t codePoint;
        char byte;
    };
    // A code point maps back only if some byte decodes to it. U+0080 gives '?' because byte 0x80
    // decodes to U+20AC, and U+0100 and U+1F600 lie beyond every byte.
    const Case cases[] = {
        {0x0041, 'A'},     {0x007F, '\x7F'},   {0x00A0, '\xA0'}, {0x00E4, '\xE4'}, {0x00FF, '\xFF'},
        {0x20AC, '\x80'},  {0x201E, '\x84'},   {0x0178, '\x9F'}, {0x017E, '\x9E'},
        // The unassigned bytes stand for no code point, nor do the other C1 controls.
        {0x0081, '?'},     {0x008D, '?'},      {0x008F, '?'},    {0x0090, '?'},    {0x009D, '?'},
        {0x0080, '?'},     {0x009F, '?'},      {0x0100, '?'},    {0x2122, '\x99'}, {0x1F600, '?'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(byteFrom1252Table(c.codePoint), c.byte) << std::hex << c.codePoint;
}

} // namespace
