// The program's own texts are Windows-1252 bytes; Windows shows them right on
// every code page only when they reach it as UTF-16.
#pragma once

#include <cstdint>
#include <string>

// Each byte as the UTF-16 code unit Windows' own 1252 table gives it; the five
// bytes that table leaves unassigned keep their value (0x81 becomes U+0081).
std::wstring wideFrom1252(const std::string& text);
// One code point as its Windows-1252 byte, '?' where that table has none;
// the five unassigned bytes stand for no code point.
char byteFrom1252Table(std::uint32_t code);
