// A picture in memory: 8-bit RGB or RGBA pixels with straight alpha, row 0 at
// the top. Every layer may use it, the platform layer included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;            // RGBA when set, RGB otherwise
    std::vector<std::uint8_t> pixels; // width * height * (hasAlpha ? 4 : 3) bytes
};

inline int channelsOf(const Picture& picture) { return picture.hasAlpha ? 4 : 3; }

inline Picture makePicture(int width, int height, bool hasAlpha)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.hasAlpha = hasAlpha;
    p.pixels.assign(static_cast<std::size_t>(width) * height * (hasAlpha ? 4 : 3), 0);
    return p;
}

// The background of captured icons and the ring window's colour key: RGB 17, 17, 17.
constexpr std::uint32_t KEY_COLOUR = 0x111111;
constexpr std::uint8_t KEY_LEVEL = 17;
// Slot buttons and faces are FACE_SIZE x FACE_SIZE pixels.
constexpr int FACE_SIZE = 64;
// Larger pictures read as unreadable: faces and layers are a few dozen pixels,
// and a hostile file must not make the program allocate gigabytes.
constexpr int MAX_PICTURE_SIDE = 1024;
