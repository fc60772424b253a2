// Folder rings: resting the pointer on a folder slot fans out the folder's
// entries on arcs around it, clear of the rings below. A folder ring is a
// view: it lives in memory alone and is gone once it closes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/ui.h"

// Folder rings open from folder rings up to this many levels deep.
constexpr int FOLDER_RING_DEPTH = 4;
// Entries a folder ring shows; a fuller folder shows one less and, as the
// last one, the folder itself.
constexpr int FOLDER_RING_SLOTS = 24;
// A folder listing stops after this many names.
constexpr std::size_t FOLDER_RING_LISTED = 65536;
// How long a folder ring waits for the entries' own icons, in milliseconds:
// a ring opens within 150 ms, and a late icon's type stands in.
constexpr int FOLDER_RING_ICON_WAIT = 100;
// Folder ring level L (0 for the one opened from the main ring) is window
// FOLDER_RING_WINDOW + L; its entry i is control
// FOLDER_RING_CONTROL + L * FOLDER_RING_SLOTS + i, above every slot and
// every control of the skin chooser.
constexpr int FOLDER_RING_WINDOW = 3;
constexpr int FOLDER_RING_CONTROL = 10000;
// No control under the pointer.
constexpr int NO_CONTROL = -1;

// Names and paths exactly as the file system holds them (see ui.h).
struct FolderItem {
    std::u16string name;      // the tooltip
    std::u16string path;      // a folder's ends in a backslash
    bool isFolder = false;
    bool isTheFolder = false; // the last slot of a full ring: the folder itself
    bool remote = false;         // as the listing gave them
    bool reparsePoint = false;
    bool linksElsewhere = false;
};

// What a folder ring of `folder` (ending in a backslash) shows, from the
// folder's entries: hidden and system ones left out, folders first, then
// files, each in Explorer's order of names.
std::vector<FolderItem> folderRingItems(const std::u16string& folder, std::vector<FolderEntry> entries);
// The name a folder ring shows for an entry: shortcuts without their extension.
std::u16string entryTooltip(const std::u16string& name);

// The folder item behind a control of a folder ring, or nullptr.
const FolderItem* folderItemOf(int control);
// How many folder rings are open.
int openFolderRings();
// Closes the folder rings from `level` up, releasing their pictures.
void closeFolderRings(int level);
// The control under a point on the screen: an entry of the uppermost folder
// ring there, a slot of the main ring, or NO_CONTROL.
int controlAt(ScreenPoint point);

// Called in every pass while the ring is shown: a rest of the submenu delay
// on a folder opens its ring, on any other slot closes the rings above it.
void followPointer();
// How long the next wait may last: up to the end of a rest that has begun.
int nextWait(int pollInterval);
// A new reveal: no rest has begun, and the user's delay is read again.
void startResting();
