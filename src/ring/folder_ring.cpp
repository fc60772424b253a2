#include "ring/folder_ring.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>
#include <utility>

#include "ring/ring_geometry.h"
#include "ring/ring_window.h"
#include "skin/face.h"
#include "store/paths.h"
#include "store/picture_handles.h"
#include "store/settings.h"
#include "store/slot_table.h"

namespace {

struct FolderRing {
    int from = NO_CONTROL; // the control whose folder it shows
    std::vector<FolderItem> items;
    ScreenPoint origin;             // the centre of that control: the middle of the fan
    int reach = 0;                  // from there to the outermost row
    ScreenPoint corner;             // the window's top-left corner on the screen
    std::vector<ScreenPoint> slots; // the slots' top-left corners in the window
};

// Level L at index L.
std::vector<FolderRing> rings;

// The rest of the pointer: on which control, since when, and whether it has
// been acted on.
int restControl = NO_CONTROL;
std::uint64_t restSince = 0;
bool restTaken = false;
int restDelay = 0;

int ringLevelOf(int control) { return (control - FOLDER_RING_CONTROL) / FOLDER_RING_SLOTS; }

bool near(ScreenPoint point, std::int64_t cornerX, std::int64_t cornerY)
{
    const std::int64_t dx = point.x - (cornerX + FACE_SIZE / 2);
    const std::int64_t dy = point.y - (cornerY + FACE_SIZE / 2);
    return dx * dx + dy * dy < static_cast<std::int64_t>(FACE_SIZE / 2) * (FACE_SIZE / 2);
}

// The centre of a slot or entry on the screen.
ScreenPoint centreOf(int control)
{
    std::int64_t x = 0;
    std::int64_t y = 0;
    if (isSlotIndex(control)) {
        const ScreenRect ring = windowRect(RING_WINDOW);
        const ScreenPoint slot = slotPosition(control);
        x = static_cast<std::int64_t>(ring.left) + slot.x;
        y = static_cast<std::int64_t>(ring.top) + slot.y;
    } else {
        const FolderRing& ring = rings[static_cast<std::size_t>(ringLevelOf(control))];
        const ScreenPoint slot = ring.slots[static_cast<std::size_t>((control - FOLDER_RING_CONTROL) % FOLDER_RING_SLOTS)];
        x = static_cast<std::int64_t>(ring.corner.x) + slot.x;
        y = static_cast<std::int64_t>(ring.corner.y) + slot.y;
    }
    return {clampToInt(x + FACE_SIZE / 2), clampToInt(y + FACE_SIZE / 2)};
}

// Lower-case extension of a file name, without its dot; empty without one.
std::string extensionOf(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find('\\', dot) != std::string::npos)
        return "";
    std::string extension = name.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

// Whether a file's icon is its type's, the same for every file of that type
// (documents), or its own (programs, shortcuts, icon files and the like).
bool iconOfItsType(const FolderItem& item)
{
    static const char* const OWN_ICONS[] = {"exe", "com", "lnk", "url", "pif", "ico", "cur", "ani", "scr", "dll",
                                            "cpl", "msc", "msi", "appref-ms", "website", "theme", ""};
    const std::string extension = extensionOf(item.path);
    return !item.isFolder &&
           std::none_of(std::begin(OWN_ICONS), std::end(OWN_ICONS), [&](const char* e) { return extension == e; });
}

std::string asFolder(const std::string& path)
{
    return !path.empty() && path.back() == '\\' ? path : path + '\\';
}

// The main ring's slots on the screen, around the ring's centre.
RingOnScreen mainRingOnScreen()
{
    const ScreenRect window = windowRect(RING_WINDOW);
    RingOnScreen ring;
    ring.centre = {clampToInt(static_cast<std::int64_t>(window.left) + ringCentre.x),
                   clampToInt(static_cast<std::int64_t>(window.top) + ringCentre.y)};
    ring.reach = std::abs(static_cast<std::int64_t>(settings.radius));
    for (std::int64_t n = 0; n <= settings.programs; ++n) {
        const ScreenPoint slot = slotPosition(static_cast<int>(n));
        ring.slots.push_back({clampToInt(static_cast<std::int64_t>(window.left) + slot.x),
                              clampToInt(static_cast<std::int64_t>(window.top) + slot.y)});
    }
    return ring;
}

// Opens folder ring `level` (rings.size()) for a folder, fanned out around
// the control centred on `centre`, clear of every ring below it and wholly
// on the pointer's monitor. A folder that is gone, cannot be read, is empty,
// or lies where listing it might hang, opens no ring; nor does one for which
// the monitor has no room left.
void openFolderRing(int level, int from, const std::string& path, ScreenPoint centre, ScreenPoint pointer)
{
    const std::string folder = asFolder(path);
    if (folder.rfind("\\\\", 0) == 0 || folder.rfind("//", 0) == 0 || !folderReadyForListing(folder))
        return;
    std::optional<std::vector<FolderEntry>> entries = listFolderEntries(folder, FOLDER_RING_LISTED);
    if (!entries)
        return;
    FolderRing ring;
    ring.from = from;
    ring.items = folderRingItems(folder, std::move(*entries));
    if (ring.items.empty())
        return;

    const int count = static_cast<int>(ring.items.size());
    std::vector<RingOnScreen> below{mainRingOnScreen()};
    for (const FolderRing& lower : rings) {
        RingOnScreen& on = below.emplace_back();
        on.centre = lower.origin;
        on.reach = lower.reach;
        for (const ScreenPoint& slot : lower.slots)
            on.slots.push_back({lower.corner.x + slot.x, lower.corner.y + slot.y});
    }
    // Away from the middle of the ring that the folder belongs to.
    const Fan fan = fanOut(count, centre, below.back().centre, below, monitorAt(pointer));
    if (fan.slots.empty())
        return;
    ring.origin = centre;
    ring.reach = fan.reach;
    // The window just holds the slots: every slot is on the monitor, so is it.
    std::int64_t left = fan.slots.front().x;
    std::int64_t top = fan.slots.front().y;
    std::int64_t right = left;
    std::int64_t bottom = top;
    for (const ScreenPoint& slot : fan.slots) {
        left = std::min<std::int64_t>(left, slot.x);
        top = std::min<std::int64_t>(top, slot.y);
        right = std::max<std::int64_t>(right, slot.x);
        bottom = std::max<std::int64_t>(bottom, slot.y);
    }
    ring.corner = {static_cast<int>(left), static_cast<int>(top)};
    for (const ScreenPoint& slot : fan.slots)
        ring.slots.push_back({static_cast<int>(slot.x - left), static_cast<int>(slot.y - top)});
    const int width = static_cast<int>(right - left) + FACE_SIZE;
    const int height = static_cast<int>(bottom - top) + FACE_SIZE;

    // Filled above the screen, then moved into sight whole.
    const int window = FOLDER_RING_WINDOW + level;
    const ScreenRect screen = virtualScreen();
    openWindow(window, WindowKind::Ring, screen.left, clampToInt(static_cast<std::int64_t>(screen.top) - height),
               width, height, "", ANCHOR_WINDOW);
    setWindowBackground(window, KEY_COLOUR);
    makeWindowLayered(window, KEY_COLOUR);
    // Documents of one type share their type's icon: the shell is asked once
    // per type, by name alone. The faces go once the controls have their copies.
    std::map<std::string, std::optional<Picture>> typeFaces;
    for (int i = 0; i < count; ++i) {
        const FolderItem& item = ring.items[static_cast<std::size_t>(i)];
        const int control = FOLDER_RING_CONTROL + level * FOLDER_RING_SLOTS + i;
        createPictureControl(control, window, ring.slots[static_cast<std::size_t>(i)].x,
                             ring.slots[static_cast<std::size_t>(i)].y, FACE_SIZE, FACE_SIZE);
        const bool shared = iconOfItsType(item);
        const auto known = shared ? typeFaces.find(extensionOf(item.path)) : typeFaces.end();
        std::optional<Picture> face;
        if (known == typeFaces.end()) {
            std::optional<Picture> icon = shared ? typeIconPicture(item.path.substr(item.path.rfind('\\') + 1))
                                                 : shellIconPicture(item.path);
            face = icon ? faceFromIcon(std::move(*icon)) : std::nullopt;
            if (shared)
                typeFaces[extensionOf(item.path)] = face;
        }
        const std::optional<Picture>& shown = known == typeFaces.end() ? face : known->second;
        setControlPicture(control, shown ? &*shown : pictureOf(BASE_LAYER));
        setControlTooltip(control, item.name);
    }
    const ScreenPoint corner = ring.corner;
    rings.push_back(std::move(ring));
    moveWindow(window, corner.x, corner.y, width, height);
    // Above the main ring and the rings below it, without taking the keyboard.
    raiseWindow(window);
}

// The pointer has rested on a control for the delay.
void restOn(int control, ScreenPoint pointer)
{
    // The level of the ring that a folder here would open.
    int level = 0;
    std::string path;
    bool opens = false;
    if (isSlotIndex(control)) {
        const SlotRecord& record = slotTable[static_cast<std::size_t>(control)];
        path = record.path;
        opens = record.isFolder == 1 && !record.path.empty();
    } else if (const FolderItem* item = folderItemOf(control)) {
        level = ringLevelOf(control) + 1;
        path = item->path;
        opens = item->isFolder && !item->isTheFolder;
    } else {
        return;
    }
    if (static_cast<int>(rings.size()) > level && rings[static_cast<std::size_t>(level)].from == control)
        return;
    closeFolderRings(level);
    if (opens && level < FOLDER_RING_DEPTH)
        openFolderRing(level, control, path, centreOf(control), pointer);
}

} // namespace

std::string entryTooltip(const std::string& name)
{
    if (name.size() <= 4)
        return name;
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (extension == ".lnk" || extension == ".url" || extension == ".pif")
        return name.substr(0, name.size() - 4);
    return name;
}

std::vector<FolderItem> folderRingItems(const std::string& folder, std::vector<FolderEntry> entries)
{
    std::erase_if(entries, [](const FolderEntry& e) { return e.hidden || e.name.empty() || e.name == "." || e.name == ".."; });
    const bool full = entries.size() > static_cast<std::size_t>(FOLDER_RING_SLOTS);
    const std::size_t shown = full ? FOLDER_RING_SLOTS - 1 : entries.size();
    // Only the entries shown are put in order: a folder of thousands opens as fast.
    std::partial_sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(shown), entries.end(),
                      [](const FolderEntry& a, const FolderEntry& b) {
                          if (a.isFolder != b.isFolder)
                              return a.isFolder;
                          return compareNamesLogically(a.name, b.name) < 0;
                      });
    std::vector<FolderItem> items;
    for (std::size_t k = 0; k < shown; ++k) {
        const FolderEntry& e = entries[k];
        items.push_back({entryTooltip(e.name), folder + e.name + (e.isFolder ? "\\" : ""), e.isFolder, false});
    }
    if (full)
        items.push_back({filePart(folder.substr(0, folder.size() - 1)), folder, true, true});
    return items;
}

const FolderItem* folderItemOf(int control)
{
    if (control < FOLDER_RING_CONTROL)
        return nullptr;
    const std::size_t level = static_cast<std::size_t>(ringLevelOf(control));
    const std::size_t index = static_cast<std::size_t>((control - FOLDER_RING_CONTROL) % FOLDER_RING_SLOTS);
    if (level >= rings.size() || index >= rings[level].items.size())
        return nullptr;
    return &rings[level].items[index];
}

int openFolderRings() { return static_cast<int>(rings.size()); }

void closeFolderRings(int level)
{
    while (static_cast<int>(rings.size()) > std::max(level, 0)) {
        closeWindow(FOLDER_RING_WINDOW + static_cast<int>(rings.size()) - 1);
        rings.pop_back();
    }
}

int controlAt(ScreenPoint point)
{
    for (std::size_t level = rings.size(); level-- > 0;) {
        const FolderRing& ring = rings[level];
        for (std::size_t i = 0; i < ring.slots.size(); ++i)
            if (near(point, static_cast<std::int64_t>(ring.corner.x) + ring.slots[i].x,
                     static_cast<std::int64_t>(ring.corner.y) + ring.slots[i].y))
                return FOLDER_RING_CONTROL + static_cast<int>(level) * FOLDER_RING_SLOTS + static_cast<int>(i);
    }
    const ScreenRect ring = windowRect(RING_WINDOW);
    for (std::int64_t n = 0; n <= settings.programs; ++n) {
        const ScreenPoint slot = slotPosition(static_cast<int>(n));
        if (near(point, static_cast<std::int64_t>(ring.left) + slot.x, static_cast<std::int64_t>(ring.top) + slot.y))
            return static_cast<int>(n);
    }
    return NO_CONTROL;
}

void startResting()
{
    restControl = NO_CONTROL;
    restTaken = false;
    restDelay = std::max(submenuDelay(), 0);
}

void followPointer()
{
    const ScreenPoint pointer = cursorPos();
    const int control = controlAt(pointer);
    const std::uint64_t now = tickCount();
    if (control != restControl) {
        restControl = control;
        restSince = now;
        restTaken = false;
    }
    if (restTaken || control == NO_CONTROL || now - restSince < static_cast<std::uint64_t>(restDelay))
        return;
    restTaken = true;
    restOn(control, pointer);
}

int nextWait(int pollInterval)
{
    if (restTaken || restControl == NO_CONTROL)
        return pollInterval;
    const std::uint64_t rested = tickCount() - restSince;
    const std::uint64_t delay = static_cast<std::uint64_t>(restDelay);
    return rested >= delay ? 0 : static_cast<int>(std::min<std::uint64_t>(delay - rested, pollInterval));
}
