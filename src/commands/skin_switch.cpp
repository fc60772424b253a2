#include "commands/skin_switch.h"

#include <array>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "commands/settle_changes.h"
#include "commands/slot_menu.h"
#include "platform/files.h"
#include "ring/ring_window.h"
#include "skin/face.h"
#include "skin/skin_layers.h"
#include "store/journal.h"
#include "store/paths.h"
#include "store/picture_files.h"
#include "store/picture_handles.h"
#include "store/settings.h"
#include "store/slot_table.h"

namespace {

// Where slot k's face in the new skin waits, and where its old face is set
// aside, while the switch is under way.
std::string newFacePath(int k) { return dataFolderPath() + TEMPORARY_PREFIX + "face" + std::to_string(k) + ".png"; }
std::string oldFacePath(int k) { return dataFolderPath() + TEMPORARY_PREFIX + "old" + std::to_string(k) + ".png"; }

struct NewFace {
    int slot;
    Picture face;
};

void restoreLayers(std::array<std::optional<Picture>, 3>& layers)
{
    for (int number = 0; number < 3; ++number)
        putPicture(number, std::move(layers[number]));
}

} // namespace

// A switch needs the new skin's name in the settings file: a start on the
// old name would show faces made for the new one.
void switchSkin(const std::string& name)
{
    if (name == settings.skin || !settleChanges())
        return;
    if (!settingsFileWritable()) {
        reportSettingsNotSaved();
        return;
    }
    const Settings before = settings;
    settings.skin = name;
    if (!applySkin(before))
        settings = before;
}

// All or nothing. The new layers are loaded and every new face is written
// under a temporary name first; then, after a journal, each old face file is
// set aside and the new one takes its name, and the settings are saved with
// the new skin; only when that holds do the faces in memory change. The
// first failure takes every step back: the old layers, faces and files stay.
// When the process dies after any step the next start takes the switch back
// from the journal (old skin, old faces) or, once the journal says it held,
// has the new skin with every new face; either way each face file is its own
// slot's, built from its own captured icon.
bool applySkin(const Settings& before)
{
    if (findEntry(journalFilePath()).found)
        return false;
    std::array<std::optional<Picture>, 3> oldLayers;
    std::vector<NewFace> faces;
    FileChange change;
    bool ok = true;
    try {
        for (int number = 0; number < 3; ++number)
            if (const Picture* layer = pictureOf(number))
                oldLayers[number] = *layer;
        loadSkinLayers();
        // Without a base layer no face can be built: every slot keeps the face it has.
        const bool buildFaces = pictureOf(BASE_LAYER) != nullptr;
        for (int k = 0; ok && buildFaces && k <= settings.programs; ++k) {
            if (slotTable[k].face == EMPTY_MARKER)
                continue;
            // A slot whose captured icon cannot be read keeps the face it has:
            // there is nothing better to show.
            std::optional<Picture> captured = loadPicture(capturedIconFilePath(k));
            if (!captured)
                continue;
            const std::optional<std::array<bool, 3>> present = slotFilesPresent(slotFiles(k));
            std::optional<Picture> face;
            ok = present && (face = composeFace(std::move(*captured), newFacePath(k)));
            if (!ok)
                break;
            faces.push_back({k, std::move(*face)});
            if ((*present)[1])
                change.moves.push_back({faceFilePath(k), oldFacePath(k)});
            change.moves.push_back({newFacePath(k), faceFilePath(k)});
        }
        change.settingsBefore = before;
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok || !startFileChange(change) || !finishFileChange(change)) {
        // While a journal stays, it still needs them to tell what was done.
        if (!findEntry(journalFilePath()).found)
            for (const NewFace& f : faces)
                if (findEntry(newFacePath(f.slot)).found)
                    deleteFile(newFacePath(f.slot));
        restoreLayers(oldLayers);
        return false;
    }
    for (NewFace& f : faces) {
        const int handle = keepPicture(std::move(f.face));
        releaseFace(f.slot);
        slotTable[f.slot].face = handle;
    }
    for (int k = 0; k <= settings.programs; ++k)
        setSlotPicture(k);
    return true;
}
