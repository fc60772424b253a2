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
// Letters outside ASCII stay as they are, so that no such extension matches a known one.
std::u16string extensionOf(const std::u16string& name)
{
    const std::size_t dot = name.rfind(u'.');
    if (dot == std::u16string::npos || name.find(u'\\', dot) != std::u16string::npos)
        return u"";
    std::u16string extension = name.substr(dot + 1);
    for (char16_t& c : extension)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return extension;
}

// The last name of a path, a folder's without its backslash.
std::u16string lastName(const std::u16string& path)
{
    const std::u16string trimmed = !path.empty() && path.back() == u'\\' ? path.substr(0, path.size() - 1) : path;
    const std::size_t slash = trimmed.rfind(u'\\');
    return slash == std::u16string::npos ? trimmed : trimmed.substr(slash + 1);
}

// Where an entry's face comes from. Nothing a folder ring asks may wait for
// a server, a drive or a cloud provider: what lies elsewhere, or may, shows
// its type's icon, asked by name alone.
enum class IconSource {
    Type, // by name: the same for every file (or folder) of the type
    Own   // by path: programs, their shortcuts, icon files, folders
};

IconSource iconSource(const FolderItem& item)
{
    // Online-only and offline entries are downloaded or waited for when the
    // shell reads their icon; a reparse point may lead anywhere.
    if (item.remote || item.reparsePoint)
        return IconSource::Type;
    if (item.isFolder)
        return IconSource::Own;
    const std::u16string extension = extensionOf(item.path);
    // The shell reads a shortcut's icon from its target.
    if (extension == u"lnk")
        return shortcutTargetIsLocal(item.path) ? IconSource::Own : IconSource::Type;
    // Files whose icon is their own; internet shortcuts (.url, .website) and
    // DOS ones (.pif) lead where no drive check reaches, and show their type's.
    static const char16_t* const OWN_ICONS[] = {u"exe", u"com", u"ico", u"cur", u"ani", u"scr", u"dll", u"cpl",
                                                u"msc", u"msi", u"appref-ms", u"theme", u""};
    return std::any_of(std::begin(OWN_ICONS), std::end(OWN_ICONS), [&](const char16_t* e) { return extension == e; })
               ? IconSource::Own
               : IconSource::Type;
}

std::u16string asFolder(const std::u16string& path)
{
    return !path.empty() && path.back() == u'\\' ? path : path + u'\\';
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
void openFolderRing(int level, int from, const std::u16string& path, ScreenPoint centre, ScreenPoint pointer)
{
    const std::u16string folder = asFolder(path);
    if (folder.rfind(u"\\\\", 0) == 0 || folder.rfind(u"//", 0) == 0 || !folderReadyForListing(folder))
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
    // Entries of one type share their type's icon: the shell is asked once
    // per type, by name alone. The others' own icons are asked together,
    // with a deadline, after which their type's icon stands in.
    std::vector<bool> own(static_cast<std::size_t>(count));
    std::vector<std::u16string> ownPaths;
    for (int i = 0; i < count; ++i) {
        const FolderItem& item = ring.items[static_cast<std::size_t>(i)];
        own[static_cast<std::size_t>(i)] = iconSource(item) == IconSource::Own;
        if (own[static_cast<std::size_t>(i)])
            ownPaths.push_back(item.path);
    }
    std::vector<EntryIcon> ownIcons = shellIconPictures(ownPaths, FOLDER_RING_ICON_WAIT);
    std::size_t next = 0;
    // The faces go once the controls have their copies.
    std::map<std::u16string, std::optional<Picture>> typeFaces;
    for (int i = 0; i < count; ++i) {
        const FolderItem& item = ring.items[static_cast<std::size_t>(i)];
        const int control = FOLDER_RING_CONTROL + level * FOLDER_RING_SLOTS + i;
        createPictureControl(control, window, ring.slots[static_cast<std::size_t>(i)].x,
                             ring.slots[static_cast<std::size_t>(i)].y, FACE_SIZE, FACE_SIZE);
        std::optional<Picture> face;
        const std::optional<Picture>* shown = &face;
        EntryIcon* ownIcon = own[static_cast<std::size_t>(i)] ? &ownIcons[next++] : nullptr;
        if (ownIcon && ownIcon->inTime) {
            face = ownIcon->picture ? faceFromIcon(std::move(*ownIcon->picture)) : std::nullopt;
        } else {
            // A folder's type is no extension; '\\' is in no file's name.
            const std::u16string type = item.isFolder ? u"\\" : extensionOf(item.path);
            auto known = typeFaces.find(type);
            if (known == typeFaces.end()) {
                std::optional<Picture> icon = typeIconPicture(lastName(item.path), item.isFolder);
                known = typeFaces.emplace(type, icon ? faceFromIcon(std::move(*icon)) : std::nullopt).first;
            }
            shown = &known->second;
        }
        setControlPicture(control, *shown ? &**shown : pictureOf(BASE_LAYER));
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
    std::u16string path;
    bool opens = false;
    if (isSlotIndex(control)) {
        const SlotRecord& record = slotTable[static_cast<std::size_t>(control)];
        path = widePath(record.path);
        opens = record.isFolder == 1 && !record.path.empty();
    } else if (const FolderItem* item = folderItemOf(control)) {
        level = ringLevelOf(control) + 1;
        path = item->path;
        // Listing an online-only folder downloads it; a junction or link may
        // lead to a server.
        opens = item->isFolder && !item->isTheFolder && !item->remote && !item->linksElsewhere;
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

std::u16string entryTooltip(const std::u16string& name)
{
    if (name.size() <= 4)
        return name;
    std::u16string extension = name.substr(name.size() - 4);
    for (char16_t& c : extension)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    if (extension == u".lnk" || extension == u".url" || extension == u".pif")
        return name.substr(0, name.size() - 4);
    return name;
}

std::vector<FolderItem> folderRingItems(const std::u16string& folder, std::vector<FolderEntry> entries)
{
    std::erase_if(entries, [](const FolderEntry& e) { return e.hidden || e.name.empty() || e.name == u"." || e.name == u".."; });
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
        items.push_back({entryTooltip(e.name), folder + e.name + (e.isFolder ? u"\\" : u""), e.isFolder, false,
                         e.remote, e.reparsePoint, e.linksElsewhere});
    }
    if (full)
        items.push_back({lastName(folder), folder, true, true});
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
