#include "skin/face.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/ui.h"
#include "store/data_folder.h"
#include "store/journal.h"
#include "store/paths.h"
#include "store/picture_files.h"
#include "store/picture_handles.h"
#include "store/slot_table.h"

// Integer "over" rule with straight alpha; a picture without alpha counts as opaque.
void glossBlend(Picture& face, const Picture& gloss)
{
    const int fc = channelsOf(face);
    const int gc = channelsOf(gloss);
    const int w = std::min(face.width, gloss.width);
    const int h = std::min(face.height, gloss.height);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* s = &gloss.pixels[(static_cast<std::size_t>(y) * gloss.width + x) * gc];
            std::uint8_t* d = &face.pixels[(static_cast<std::size_t>(y) * face.width + x) * fc];
            const int sa = gloss.hasAlpha ? s[3] : 255;
            const int da = face.hasAlpha ? d[3] : 255;
            if (sa == 0)
                continue;
            const int t = sa * 255 + (255 - sa) * da;
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<std::uint8_t>(da == 0 ? s[c] : (s[c] * sa * 255 + d[c] * da * (255 - sa)) / t);
            if (face.hasAlpha)
                d[3] = static_cast<std::uint8_t>(t / 255);
        }
    }
}

std::string filePart(const std::string& path)
{
    const std::size_t begin = !path.empty() && path[0] == '"' ? 1 : 0;
    const std::size_t separator = path.find_last_of("\\/");
    const std::size_t start = separator == std::string::npos ? begin : separator + 1;
    const std::size_t quote = path.find('"', start);
    return path.substr(start, quote == std::string::npos ? std::string::npos : quote - start);
}

std::optional<Picture> faceFromIcon(Picture captured)
{
    const Picture* base = pictureOf(BASE_LAYER);
    if (!base)
        return std::nullopt;

    // Without memory for the picture no face is made and the old face file stays.
    try {
        const int w = captured.width;
        const int h = captured.height;
        const int cc = channelsOf(captured);
        // Column-major, colour only: an alpha channel of the captured picture is not used.
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(w) * h * 3);
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) {
                const std::uint8_t* p = &captured.pixels[(static_cast<std::size_t>(y) * w + x) * cc];
                std::uint8_t* b = &buffer[(static_cast<std::size_t>(x) * h + y) * 3];
                b[0] = p[0];
                b[1] = p[1];
                b[2] = p[2];
            }
        }
        captured = Picture{};

        Picture face = *base;
        const int fc = channelsOf(face);
        const int ox = (FACE_SIZE - (w - 1)) / 2;
        const int oy = (FACE_SIZE - (h - 1)) / 2;
        for (int x = 0; x < w; ++x) {
            const int fx = x + ox;
            if (fx < 0 || fx >= face.width)
                continue; // icons wider than the face lose their outer columns
            for (int y = 0; y < h; ++y) {
                const int fy = y + oy;
                if (fy < 0 || fy >= face.height)
                    continue;
                const std::uint8_t* b = &buffer[(static_cast<std::size_t>(x) * h + y) * 3];
                if (b[0] == KEY_LEVEL && b[1] == KEY_LEVEL && b[2] == KEY_LEVEL)
                    continue;
                std::uint8_t* d = &face.pixels[(static_cast<std::size_t>(fy) * face.width + fx) * fc];
                d[0] = b[0];
                d[1] = b[1];
                d[2] = b[2];
            }
        }

        if (const Picture* gloss = pictureOf(GLOSS_LAYER))
            glossBlend(face, *gloss);
        return face;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<Picture> composeFace(Picture captured, const std::string& faceFile)
{
    std::optional<Picture> face = faceFromIcon(std::move(captured));
    if (!face || !savePicture(*face, faceFile))
        return std::nullopt;
    return face;
}

// All or nothing. The new binding's three files are written complete under
// temporary names first; then, after a journal, the old files are set aside
// (descriptor first) and the new ones take their names (descriptor last);
// only when that holds do the record and the old files go. The first failure
// removes what was written and leaves the old binding as it was, in memory
// and on disk. When the process dies after any step, the next start takes
// the change back from the journal (the old binding with its own files) or,
// once the journal says it held, has the new binding with its own files; the
// temporaries are removed then. A refused step back leaves the journal for
// the next command or start (see resolvePendingChange).
bool assignSlot(const std::string& path, int slot)
{
    // The temporaries of a pending change are its own; the command that
    // called resolves it first (settleChanges), and the ring with it.
    ensureDataFolder();
    if (findEntry(journalFilePath()).found)
        return false;

    std::string name = filePart(path);
    std::uint8_t isFolder = 0;
    if (name.empty()) {
        name = path.empty() ? std::string() : filePart(path.substr(0, path.size() - 1));
        isFolder = 1;
    }
    if (name.empty())
        return false;

    // Without an icon or a base layer there is no face to show: the slot stays as it was.
    std::optional<Picture> captured = shellIconPicture(path);
    if (!captured || !pictureOf(BASE_LAYER))
        return false;

    const SlotFiles incoming = incomingFiles();
    FileChange change;
    std::optional<std::array<bool, 3>> present = slotFilesPresent(slotFiles(slot));
    std::optional<Picture> face;
    bool written = false;
    try {
        written = present && savePicture(*captured, incoming[2]) &&
                  (face = composeFace(std::move(*captured), incoming[1])) &&
                  writeWholeFile(incoming[0], descriptorBytes(path, name, isFolder));
        if (written) {
            planSlotMoves(slotFiles(slot), setAsideFiles(), *present, DescriptorGoes::First, change.moves);
            planSlotMoves(incoming, slotFiles(slot), {true, true, true}, DescriptorGoes::Last, change.moves);
        }
    } catch (const std::bad_alloc&) {
        written = false;
    }
    if (!written || !startFileChange(change) || !finishFileChange(change)) {
        // While a journal stays, it still needs them to tell what was done.
        if (!findEntry(journalFilePath()).found)
            for (const std::string& file : incoming)
                if (findEntry(file).found)
                    deleteFile(file);
        return false;
    }

    SlotRecord& record = slotTable[slot];
    record.face = keepPicture(std::move(*face));
    record.name = name;
    record.isFolder = isFolder;
    record.path = path;
    return true;
}
