// Draws the six built-in skin pictures and the program icon.
// Usage: skingen <source folder>; writes src/store/skins/*.png and src/app/velquor.ico.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "skin/face.h"
#include "store/picture_handles.h"
#include "store/picture_files.h"

namespace {

// SIZE follows the face size the rest of the program uses. CENTRE is half of it, so the disc
// centre falls on a pixel corner when SIZE is even.
constexpr int SIZE = FACE_SIZE;
constexpr double CENTRE = SIZE / 2.0;
// Each pixel is sampled on an 8 by 8 grid, so coverage comes in steps of 1/64.
constexpr int SUBSAMPLES = 8;

// Channels are kept as doubles so that blending keeps its precision until setPixel rounds.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 0; // colour 0..255, alpha 0..1
};

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// t is clamped before the cubic, so the result is 0 below edge0 and 1 above edge1. For example, x
// a quarter of the way gives t = 0.25 and 0.15625.
double smoothstep(double edge0, double edge1, double x)
{
    const double t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

// Share of pixel (x, y) inside the circle around (cx, cy).
double coverage(int x, int y, double cx, double cy, double radius)
{
    // Counts the sample points, each at the centre of its sub-cell, that lie within the radius. A
    // pixel wholly inside gives 64/64 = 1.
    int inside = 0;
    for (int sy = 0; sy < SUBSAMPLES; ++sy)
        for (int sx = 0; sx < SUBSAMPLES; ++sx) {
            const double px = x + (sx + 0.5) / SUBSAMPLES - cx;
            const double py = y + (sy + 0.5) / SUBSAMPLES - cy;
            if (px * px + py * py <= radius * radius)
                ++inside;
        }
    return static_cast<double>(inside) / (SUBSAMPLES * SUBSAMPLES);
}

// Measured from the pixel's centre, not its corner.
double distanceToCentre(int x, int y) { return std::hypot(x + 0.5 - CENTRE, y + 0.5 - CENTRE); }

// Rounds half away from zero and clamps, so 127.5 gives 128, 300 gives 255 and -3 gives 0.
std::uint8_t level(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

void setPixel(Picture& p, int x, int y, const Rgba& c)
{
    // Pixels are RGBA, four bytes each, row by row. Alpha is scaled from 0..1 to 0..255.
    std::uint8_t* d = &p.pixels[(static_cast<std::size_t>(y) * p.width + x) * 4];
    d[0] = level(c.r);
    d[1] = level(c.g);
    d[2] = level(c.b);
    d[3] = level(c.a * 255);
}

// Straight-alpha "over" in floating point.
Rgba over(const Rgba& top, const Rgba& bottom)
{
    // With top.a 0.5 over an opaque bottom, a is 1 and each channel is an even mix. When both
    // alphas are 0, bottom is returned so that nothing divides by zero.
    const double a = top.a + bottom.a * (1 - top.a);
    if (a <= 0)
        return bottom;
    auto mix = [&](double t, double b) { return (t * top.a + b * bottom.a * (1 - top.a)) / a; };
    return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), a};
}

// Opaque grey disc: black rim, a ring of grey 127, a soft radial grey inside.
Picture skin1Base()
{
    Picture p = makePicture(SIZE, SIZE, true);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            const double d = distanceToCentre(x, y);
            // 38 of 255 is about 15% coverage, so edge pixels below that are dropped instead of
            // drawn faintly.
            int alpha = static_cast<int>(std::lround(coverage(x, y, CENTRE, CENTRE, CENTRE) * 255));
            if (alpha < 38)
                continue; // too faint to show; stays transparent black
            double grey;
            double blue;
            // d is in pixels. From the centre out, grey falls from 184 to 145 at d = 30. A 127
            // ring follows up to 31, then black to the edge. Blue trails grey by one inside.
            if (d > 31.0) {
                grey = blue = 0;
            } else if (d > 30.0) {
                grey = blue = 127;
            } else {
                const double t = d / 30.0;
                grey = 184 - 39 * t * t;
                blue = grey - 1;
            }
            setPixel(p, x, y, {grey, grey, blue, alpha / 255.0});
        }
    return p;
}

// White highlight, strongest at the top, fading towards the lower middle;
// shaped so that the top reaches 147 and the centre of the button 71.
Picture skin1Gloss()
{
    const double cx = 36.0, cy = 28.0, radius = 27.5; // columns 9..62, rows 1..54
    std::vector<double> field(SIZE * SIZE, 0.0);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            const double edge = radius - std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (edge <= 0)
                continue;
            // fromTop runs from 0 at the circle's top to 1 at its bottom. The strength therefore
            // falls from 1 to 0.04, and smoothstep softens the last 5 pixels inside the circle's
            // edge.
            const double fromTop = clamp01((y + 0.5 - (cy - radius)) / (2 * radius));
            // Kept within the base disc so that nothing shows around the button.
            field[y * SIZE + x] = (0.04 + 0.96 * (1 - fromTop)) * smoothstep(0.0, 5.0, edge) *
                                  coverage(x, y, CENTRE, CENTRE, CENTRE - 0.5);
        }
    // The field is normalised by its peak, which maps to 147. gamma makes the centre value c land
    // on 71, since 147·c^gamma = 71. If c were 0.5, gamma would be about 1.05.
    const double peak = *std::max_element(field.begin(), field.end());
    const double centre = field[31 * SIZE + 31] / peak;
    const double gamma = std::log(71.0 / 147.0) / std::log(centre);
    Picture p = makePicture(SIZE, SIZE, true);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            const double alpha = 147 * std::pow(field[y * SIZE + x] / peak, gamma);
            // Alphas under 0.5 would round to 0, so those pixels stay untouched.
            if (alpha >= 0.5)
                setPixel(p, x, y, {255, 255, 255, alpha / 255.0});
        }
    return p;
}

// Translucent flat blue disc without rim, a little denser in the middle.
Picture skin2Base()
{
    Picture p = makePicture(SIZE, SIZE, true);
    const double radius = 31.5;
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            const double d = distanceToCentre(x, y);
            // Beyond radius + 1.5 the coverage is zero, so these pixels are skipped. Inside, alpha
            // runs from 152 at the centre to 122 at the rim, scaled by coverage.
            if (d > radius + 1.5)
                continue;
            const double t = std::min(d / radius, 1.0);
            const double alpha = (152 - 30 * t * t) * coverage(x, y, CENTRE, CENTRE, radius);
            setPixel(p, x, y, {81, 165, 246, alpha / 255.0});
        }
    return p;
}

// Pale cyan glass disc with a strong white highlight at the upper left.
Picture skin2Gloss()
{
    Picture p = makePicture(SIZE, SIZE, true);
    const double radius = 31.5;
    const Rgba rimColour{180, 218, 226, 115 / 255.0};
    const Rgba middleColour{235, 245, 247, 55 / 255.0};
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            const double cover = coverage(x, y, CENTRE, CENTRE, radius);
            if (cover <= 0)
                continue;
            const double t = std::min(distanceToCentre(x, y) / radius, 1.0);
            // k grows with the square of t and reaches 1 at 97% of the radius. It moves the colour
            // from middleColour to rimColour.
            const double k = std::min(1.0, std::pow(t / 0.97, 2.0));
            // The lower half lets a little more of the base through.
            const double lower = std::clamp((y + 0.5 - CENTRE) / radius, 0.0, 1.0);
            // At the bottom of the rim, where lower and k are both 1, alpha drops by a quarter.
            Rgba glass{middleColour.r + (rimColour.r - middleColour.r) * k,
                       middleColour.g + (rimColour.g - middleColour.g) * k,
                       middleColour.b + (rimColour.b - middleColour.b) * k,
                       (middleColour.a + (rimColour.a - middleColour.a) * k) * (1 - 0.25 * lower * k)};
            // Highlight: a tilted ellipse towards the upper left.
            const double hx = x + 0.5 - 21.5, hy = y + 0.5 - 17.5;
            const double angle = -0.7;
            // Rotating by -0.7 radians and dividing by the half-axes 15 and 9.5 puts e = 1 on the
            // ellipse's edge. The highlight is full (226) for e up to 0.3 and gone from e = 1.
            const double u = (hx * std::cos(angle) + hy * std::sin(angle)) / 15.0;
            const double v = (-hx * std::sin(angle) + hy * std::cos(angle)) / 9.5;
            const double e = std::sqrt(u * u + v * v);
            const Rgba highlight{255, 255, 255, (226 / 255.0) * (1 - smoothstep(0.3, 1.0, e))};
            Rgba c = over(highlight, glass);
            // Coverage is applied after compositing so the disc edge stays anti-aliased for glass
            // and highlight alike.
            c.a *= cover;
            setPixel(p, x, y, c);
        }
    return p;
}

// Works on a copy so the base layer, written separately, stays unchanged. glossBlend draws the
// gloss into that copy.
Picture blended(const Picture& base, const Picture& gloss)
{
    Picture empty = base;
    glossBlend(empty, gloss);
    return empty;
}

// Box filter over premultiplied colour.
Picture downscale(const Picture& source, int size)
{
    Picture p = makePicture(size, size, true);
    // factor is the integer ratio of sizes. For example, a 64-wide source at size 16 averages 4 by
    // 4 source pixels into each output pixel.
    const int factor = source.width / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < factor; ++sy)
                for (int sx = 0; sx < factor; ++sx) {
                    const std::uint8_t* s =
                        &source.pixels[(static_cast<std::size_t>(y * factor + sy) * source.width + x * factor + sx) * 4];
                    // Colour is weighted by alpha so transparent pixels add no colour. Two opaque
                    // red and two transparent pixels give pure red at alpha 0.5.
                    const double sa = s[3] / 255.0;
                    r += s[0] * sa;
                    g += s[1] * sa;
                    b += s[2] * sa;
                    a += sa;
                }
            const Rgba c = a > 0 ? Rgba{r / a, g / a, b / a, a / (factor * factor)} : Rgba{};
            setPixel(p, x, y, c);
        }
    return p;
}

// Little-endian, as the icon format stores its fields.
void put16(std::string& out, unsigned v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, unsigned v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// One 32-bit DIB icon image: header, bottom-up BGRA rows, an AND mask that
// marks the fully transparent pixels.
std::string iconImage(const Picture& p)
{
    std::string out;
    // Mask rows are padded to whole 32-bit words: width 16 or 32 gives 4 bytes, and width 48 gives
    // 8.
    const int maskStride = ((p.width + 31) / 32) * 4;
    // A 40-byte BITMAPINFOHEADER. The height is doubled because it covers the colour rows and the
    // mask rows together. Next come one plane, 32 bits, no compression, the data size and four
    // zero fields.
    put32(out, 40);
    put32(out, static_cast<unsigned>(p.width));
    put32(out, static_cast<unsigned>(p.height * 2));
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);
    put32(out, static_cast<unsigned>(p.width * p.height * 4 + maskStride * p.height));
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    // Rows go bottom-up, and each pixel is reordered from RGBA to BGRA.
    for (int y = p.height - 1; y >= 0; --y)
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t* s = &p.pixels[(static_cast<std::size_t>(y) * p.width + x) * 4];
            out += static_cast<char>(s[2]);
            out += static_cast<char>(s[1]);
            out += static_cast<char>(s[0]);
            out += static_cast<char>(s[3]);
        }
    for (int y = p.height - 1; y >= 0; --y) {
        std::string row(static_cast<std::size_t>(maskStride), '\0');
        for (int x = 0; x < p.width; ++x)
            if (p.pixels[(static_cast<std::size_t>(y) * p.width + x) * 4 + 3] == 0)
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        out += row;
    }
    return out;
}

std::string iconFile(const std::vector<Picture>& images)
{
    std::string header;
    put16(header, 0);
    // The directory header holds reserved 0, type 1 for icon, and the image count. Data begins
    // after 6 bytes plus 16 per entry, so with three images the first starts at byte 54.
    put16(header, 1);
    put16(header, static_cast<unsigned>(images.size()));
    std::string data;
    unsigned offset = static_cast<unsigned>(6 + 16 * images.size());
    for (const Picture& p : images) {
        const std::string image = iconImage(p);
        header += static_cast<char>(p.width);
        header += static_cast<char>(p.height);
        header += '\0'; // no palette
        header += '\0';
        put16(header, 1);
        put16(header, 32);
        put32(header, static_cast<unsigned>(image.size()));
        put32(header, offset);
        offset += static_cast<unsigned>(image.size());
        data += image;
    }
    return header + data;
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    // Open failures are reported through perror. The result is false on a short write or a failed
    // close as well.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <source folder>\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    // Layers l1 and l2 are the base and the gloss. l3 is the two combined.
    const Picture base1 = skin1Base(), gloss1 = skin1Gloss();
    const Picture base2 = skin2Base(), gloss2 = skin2Gloss();
    const Picture empty1 = blended(base1, gloss1), empty2 = blended(base2, gloss2);
    const struct {
        const char* name;
        const Picture* picture;
    } outputs[] = {{"skin1_l1", &base1}, {"skin1_l2", &gloss1}, {"skin1_l3", &empty1},
                   {"skin2_l1", &base2}, {"skin2_l2", &gloss2}, {"skin2_l3", &empty2}};
    bool ok = true;
    for (const auto& o : outputs)
        ok = writeFile(root + "/src/store/skins/" + o.name + ".png", encodePng(*o.picture)) && ok;
    // The icon holds the combined first skin at full size plus box-filtered 32 and 16 pixel
    // copies.
    ok = writeFile(root + "/src/app/velquor.ico", iconFile({empty1, downscale(empty1, 32), downscale(empty1, 16)})) && ok;
    return ok ? 0 : 1;
}
