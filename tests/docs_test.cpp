// The README and the skin guide against the program: every picture they show
// is there and small, and the figures the guide quotes are the code's own.
#include "profile_fixture.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/picture.h"
#include "ring/ring_geometry.h"
#include "skin/face.h"
#include "store/paths.h"
#include "store/picture_handles.h"

using namespace fixture;

namespace {

const std::filesystem::path SOURCE = VELQUOR_SOURCE_DIR;
// A picture of the documentation is a cropped screenshot, not a whole screen.
constexpr std::size_t MAX_DOC_PICTURE = 64 * 1024;

std::string document(const char* name)
{
    const std::optional<std::string> text = readBytes(SOURCE / name);
    EXPECT_TRUE(text) << name;
    return text.value_or("");
}

struct Image {
    std::size_t at; // where the link stands in the text
    std::string path;
};

// Every Markdown image, ![text](path), in the order of the text.
std::vector<Image> images(const std::string& text)
{
    std::vector<Image> found;
    for (std::size_t at = text.find("!["); at != std::string::npos; at = text.find("![", at + 2)) {
        const std::size_t open = text.find("](", at);
        const std::size_t close = open == std::string::npos ? open : text.find(')', open);
        if (close != std::string::npos && text.find('\n', at) > close)
            found.push_back({at, text.substr(open + 2, close - open - 2)});
    }
    return found;
}

} // namespace

TEST(DocsPictures, EveryPictureTheDocsShowIsASmallPngThere)
{
    const struct {
        const char* document;
        std::size_t atLeast;
    } docs[] = {{"README.md", 5}, {"docs/skins.md", 2}};
    for (const auto& d : docs) {
        const std::vector<Image> shown = images(document(d.document));
        EXPECT_GE(shown.size(), d.atLeast) << d.document;
        const std::filesystem::path folder = (SOURCE / d.document).parent_path();
        for (const Image& image : shown) {
            const std::optional<std::string> bytes = readBytes(folder / image.path);
            ASSERT_TRUE(bytes) << d.document << " shows " << image.path;
            EXPECT_EQ(bytes->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << image.path;
            EXPECT_LE(bytes->size(), MAX_DOC_PICTURE) << image.path;
        }
    }
}

TEST(DocsPictures, TheReadmeShowsTheRingBeforeItsFirstSection)
{
    const std::string readme = document("README.md");
    const std::vector<Image> shown = images(readme);
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(shown.front().at, readme.find("\n## "));
    // Right under the first paragraph below the title.
    const std::size_t firstParagraph = readme.find("\n\n") + 2;
    EXPECT_EQ(readme.find("\n\n", firstParagraph), shown.front().at - 2);
}

TEST(DocsFigures, TheReadmeQuotesWhereAFolderRingStands)
{
    // Line breaks and indents are the layout's, not the figures'.
    std::string readme;
    for (const char c : document("README.md")) {
        const bool space = c == ' ' || c == '\n';
        if (!space || (!readme.empty() && readme.back() != ' '))
            readme += space ? ' ' : c;
    }
    EXPECT_NE(readme.find("rows " + std::to_string(FACE_SIZE + FAN_GAP) + " pixels apart"), std::string::npos);
    EXPECT_NE(readme.find("the first " + std::to_string(FAN_FIRST_ROW) + " pixels from the folder"), std::string::npos);
}

class SkinGuideTest : public SkinTest {};

TEST_F(SkinGuideTest, QuotesTheProgramsOwnFigures)
{
    // Line breaks and the padding of table cells are the layout's, not the figures'.
    std::string guide;
    for (const char c : document("docs/skins.md")) {
        const bool space = c == ' ' || c == '\n';
        if (!space || (!guide.empty() && guide.back() != ' '))
            guide += space ? ' ' : c;
    }
    char keyColour[16];
    std::snprintf(keyColour, sizeof keyColour, "0x%06X", static_cast<unsigned>(KEY_COLOUR));

    // Where a 32x32 and a 48x48 icon land in a face, as composeFace puts them.
    std::string landing[2][2];
    const int sizes[] = {32, 48};
    for (int i = 0; i < 2; ++i) {
        putPicture(BASE_LAYER, makePicture(64, 64, true));
        putPicture(GLOSS_LAYER, std::nullopt);
        Picture icon = makePicture(sizes[i], sizes[i], false);
        for (std::size_t p = 0; p < icon.pixels.size(); p += 3)
            icon.pixels[p] = 200;
        const std::optional<Picture> face = composeFace(icon, faceFilePath(0));
        ASSERT_TRUE(face);
        int first = -1, last = -1;
        for (int x = 0; x < face->width; ++x) {
            if (pixelAt(*face, x, 32)[0] == 200) {
                first = first < 0 ? x : first;
                last = x;
            }
        }
        landing[i][0] = std::to_string(first);
        landing[i][1] = std::to_string(last);
    }

    // The guide's worked example of the gloss rule.
    Picture face = makePicture(1, 1, true);
    face.pixels = {184, 184, 183, 255};
    Picture gloss = makePicture(1, 1, true);
    gloss.pixels = {255, 255, 255, 71};
    glossBlend(face, gloss);
    char blended[64];
    std::snprintf(blended, sizeof blended, "becomes (%d, %d, %d, %d)", face.pixels[0], face.pixels[1],
                  face.pixels[2], face.pixels[3]);

    const std::string quoted[] = {
        "`FACE_SIZE` is " + std::to_string(FACE_SIZE),
        "`KEY_COLOUR`, which is " + std::string(keyColour) + ": red, green and blue all " +
            std::to_string(KEY_LEVEL),
        "`MAX_READ_SIZE` is " + std::to_string(MAX_READ_SIZE / (1024 * 1024)) + " MiB",
        "`MAX_PICTURE_SIDE` is " + std::to_string(MAX_PICTURE_SIDE) + " pixels",
        "longer than " + std::to_string(MAX_READ_SIZE / (1024 * 1024)) + " MiB, larger than " +
            std::to_string(MAX_PICTURE_SIDE) + " pixels",
        "A 32x32 icon lands in columns and rows " + landing[0][0] + " to " + landing[0][1] + ", a 48x48 icon in " +
            landing[1][0] + " to " + landing[1][1],
        blended,
        "| " + std::to_string(BASE_LAYER) + " (`BASE_LAYER`) |",
        "| " + std::to_string(GLOSS_LAYER) + " (`GLOSS_LAYER`) |",
        "| " + std::to_string(EMPTY_LAYER) + " (`EMPTY_LAYER`) |",
    };
    for (const std::string& text : quoted)
        EXPECT_NE(guide.find(text), std::string::npos) << "the guide lacks: " << text;
}
