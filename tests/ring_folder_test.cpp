#include "profile_fixture.h"

#include <climits>

#include "app/main_loop.h"
#include "commands/launch.h"
#include "ctrl_hold.h"
#include "platform/files.h"
#include "ring/folder_ring.h"
#include "ring/ring_window.h"
#include "store/paths.h"
#include "ui_events.h"

using namespace fixture;

namespace {

// Entries named in Windows-1252, as the tests write names; what the ring
// shows comes back in UTF-8.
FolderEntry fileEntry(const std::string& name, bool hidden = false) { return {widePath(name), false, hidden}; }
FolderEntry folderEntry(const std::string& name, bool hidden = false) { return {widePath(name), true, hidden}; }

std::string utf8(const std::u16string& text) { return scriptedUtf8(text); }

std::vector<std::string> namesOf(const std::vector<FolderItem>& items)
{
    std::vector<std::string> names;
    for (const FolderItem& item : items)
        names.push_back(utf8(item.name));
    return names;
}

TEST(FolderRingItems, HiddenLeftOutFoldersFirstInExplorersOrder)
{
    const std::vector<FolderItem> items = folderRingItems(
        u"C:\\Spiele\\", {fileEntry("Teil 10.txt"), folderEntry("Zubeh\xF6r"), fileEntry(".", false), folderEntry(".."), fileEntry("Teil 2.txt"),
                         fileEntry("desktop.ini", true), folderEntry("$RECYCLE.BIN", true), fileEntry("\xC4pfel.lnk"),
                         fileEntry("apfel.exe"), folderEntry("Alt"), fileEntry("Zahl 007.txt"), fileEntry("Zahl 7b.txt"),
                         fileEntry("Bahn.URL"), fileEntry("Alt.pif"), fileEntry("x.lnk.exe"), fileEntry(".lnk")});
    EXPECT_EQ(namesOf(items), (std::vector<std::string>{"Alt", "Zubeh\u00F6r", ".lnk", "Alt", "apfel.exe", "\u00C4pfel",
                                                        "Bahn", "Teil 2.txt", "Teil 10.txt", "x.lnk.exe",
                                                        "Zahl 007.txt", "Zahl 7b.txt"}));
    ASSERT_EQ(items.size(), 12u);
    EXPECT_EQ(items[0].path, u"C:\\Spiele\\Alt\\");
    EXPECT_TRUE(items[0].isFolder);
    EXPECT_EQ(items[3].path, u"C:\\Spiele\\Alt.pif");
    EXPECT_FALSE(items[3].isFolder);
    EXPECT_EQ(items[5].path, u"C:\\Spiele\\\u00C4pfel.lnk");
    for (const FolderItem& item : items)
        EXPECT_FALSE(item.isTheFolder);
}

TEST(FolderRingItems, TwentyFourShownAndAFullerFolderEndsWithItself)
{
    std::vector<FolderEntry> entries;
    for (int i = 24; i >= 1; --i)
        entries.push_back(fileEntry("f" + std::to_string(i)));
    const std::vector<FolderItem> exactly = folderRingItems(u"D:\\Viele\\", entries);
    ASSERT_EQ(exactly.size(), 24u);
    EXPECT_EQ(exactly.front().name, u"f1");
    EXPECT_EQ(exactly.back().name, u"f24");
    EXPECT_FALSE(exactly.back().isTheFolder);

    entries.push_back(folderEntry("sub"));
    entries.push_back(fileEntry("hidden", true)); // hidden entries do not count
    const std::vector<FolderItem> full = folderRingItems(u"D:\\Viele\\", entries);
    ASSERT_EQ(full.size(), 24u);
    EXPECT_EQ(full[0].name, u"sub");
    EXPECT_EQ(full[1].name, u"f1");
    EXPECT_EQ(full[22].name, u"f22");
    EXPECT_EQ(full[23].name, u"Viele");
    EXPECT_EQ(full[23].path, u"D:\\Viele\\");
    EXPECT_TRUE(full[23].isFolder);
    EXPECT_TRUE(full[23].isTheFolder);

    // Ten thousand entries: the first ones in order, the folder last.
    std::vector<FolderEntry> many;
    for (int i = 10000; i >= 1; --i)
        many.push_back(fileEntry("n" + std::to_string(i)));
    const std::vector<FolderItem> big = folderRingItems(u"D:\\", many);
    ASSERT_EQ(big.size(), 24u);
    EXPECT_EQ(big[0].name, u"n1");
    EXPECT_EQ(big[22].name, u"n23");
    EXPECT_EQ(big[23].name, u"D:");
    EXPECT_TRUE(big[23].isTheFolder);
}

// The main ring shown at (500, 400) with its default six slots; slot 2 is
// bound to a real folder "Spiele" of the test's profile folder.
class FolderRingTest : public SkinTest {
protected:
    std::string spiele;              // "...\\Spiele\\"
    const ScreenPoint slot2{587, 450}; // slot 2's centre on the screen
    const ScreenPoint slot4{413, 450};
    const ScreenPoint nowhere{500, 400};

    void SetUp() override
    {
        SkinTest::SetUp();
        spiele = dir.string() + "\\Spiele\\";
        std::filesystem::create_directories(dir / "Spiele" / "Sub");
        writeBytes(dir / "Spiele" / "game.exe", "MZ");
        writeBytes(dir / "Spiele" / "liesmich.txt", "hallo");
        scriptedUi.folders[spiele] = {fileEntry("liesmich.txt"), fileEntry("game.exe"), folderEntry("Sub"), fileEntry("geheim", true)};
        scriptedUi.folders[spiele + "Sub\\"] = {fileEntry("inner.exe")};
        scriptedUi.shellIcons[spiele + "game.exe"] = testIcon(32, 32);
        bind(2, spiele);
        selectedSlot = 0;
        revealedFlag = 0;
        quitFlag = 0;
        resetCtrlHold();
        openAnchor();
        const ScreenPoint hidden = hiddenPosition();
        openRing(hidden.x, hidden.y);
        scriptedUi.cursor = nowhere;
        holdCtrlUntilDecided(); // revealed
        scriptedUi.log.clear();
    }
    void TearDown() override
    {
        closeFolderRings(0);
        SkinTest::TearDown();
    }
    void bind(int n, const std::string& path)
    {
        slotTable[n].path = path;
        slotTable[n].name = filePart(path.substr(0, path.size() - 1));
        slotTable[n].isFolder = 1;
    }
    void pass() { ASSERT_TRUE(mainLoopPass()); }
    // Passes until the pointer at `at` has been still for ms milliseconds.
    void restAt(ScreenPoint at, std::uint64_t ms)
    {
        scriptedUi.cursor = at;
        pass(); // the pointer is seen there
        const std::uint64_t until = scriptedUi.clock + ms;
        while (scriptedUi.clock < until)
            pass();
    }
    bool shown(int level) const { return scriptedUi.windows.count(FOLDER_RING_WINDOW + level) == 1; }
    std::vector<std::string> tooltips(int level) const
    {
        std::vector<std::string> found;
        for (const auto& [number, control] : scriptedUi.controls)
            if (control.window == FOLDER_RING_WINDOW + level)
                found.push_back(control.tooltip);
        return found;
    }
};

TEST_F(FolderRingTest, RestingForTheDelayOpensTheFoldersRingAboveTheFolderSlot)
{
    restAt(slot2, 300);
    EXPECT_FALSE(shown(0)) << "not before the delay";
    EXPECT_TRUE(scriptedCalls("listFolderEntries").empty()) << "nothing read before";
    restAt(slot2, 0);
    pass();
    EXPECT_TRUE(shown(0));
    restAt(slot2, 100);
    ASSERT_TRUE(shown(0));

    // Three slots, the hidden file left out; folders first, then files.
    EXPECT_EQ(tooltips(0), (std::vector<std::string>{"Sub", "game.exe", "liesmich.txt"}));
    const ScriptedWindow& ring = scriptedUi.windows.at(FOLDER_RING_WINDOW);
    // On the first row around the folder slot (587, 450), fanned out away
    // from the ring's centre; the window just holds them.
    EXPECT_EQ(ring.rect.left, 588);
    EXPECT_EQ(ring.rect.top, 398);
    EXPECT_EQ(ring.rect.width, 131);
    EXPECT_EQ(ring.rect.height, 181);
    EXPECT_TRUE(ring.layered);
    EXPECT_EQ(ring.colourKey, 0x111111u);
    EXPECT_EQ(ring.kind, WindowKind::Ring);
    const ScreenRect first = scriptedUi.controls.at(FOLDER_RING_CONTROL).rect;
    const ScreenRect second = scriptedUi.controls.at(FOLDER_RING_CONTROL + 1).rect;
    const ScreenRect third = scriptedUi.controls.at(FOLDER_RING_CONTROL + 2).rect;
    EXPECT_EQ((std::vector<int>{first.left, first.top, second.left, second.top, third.left, third.top}),
              (std::vector<int>{67, 0, 55, 71, 0, 117}));
    // The program's face is its icon set into the skin, the others the base.
    ASSERT_TRUE(scriptedUi.controls.at(FOLDER_RING_CONTROL + 1).picture);
    const Picture& face = *scriptedUi.controls.at(FOLDER_RING_CONTROL + 1).picture;
    EXPECT_EQ(face.width, 64);
    EXPECT_TRUE(face.hasAlpha);
    EXPECT_NE(face.pixels, pictureOf(BASE_LAYER)->pixels);
    EXPECT_EQ(scriptedUi.controls.at(FOLDER_RING_CONTROL + 2).picture->pixels, pictureOf(BASE_LAYER)->pixels);
    // Raised without being activated; moved into sight only when filled.
    EXPECT_EQ(scriptedCalls("raiseWindow").back(), "raiseWindow 3");
    EXPECT_TRUE(scriptedCalls("setWindowTopmost").empty());
}

TEST_F(FolderRingTest, DocumentsOfOneTypeAskTheShellOnceProgramsAndFoldersEach)
{
    scriptedUi.folders[spiele] = {fileEntry("a.txt"), fileEntry("b.txt"), fileEntry("C.TXT"), fileEntry("p.exe"),
                                  fileEntry("q.exe"), fileEntry("r.lnk"), fileEntry("s.lnk"), fileEntry("ohne"),
                                  fileEntry("ohne2"), folderEntry("d1"), folderEntry("d2"), fileEntry("x.doc")};
    scriptedUi.typeIcons["a.txt"] = testIcon(32, 32);
    scriptedUi.localShortcuts = {spiele + "r.lnk", spiele + "s.lnk"};
    restAt(slot2, 400);
    ASSERT_TRUE(shown(0));
    // Folders, programs and shortcuts to local programs by path; documents by
    // name alone, once per type.
    const std::string asked = "shellIconPicture " + spiele;
    EXPECT_EQ(scriptedCalls("shellIconPicture"),
              (std::vector<std::string>{asked + "d1\\", asked + "d2\\", asked + "ohne", asked + "ohne2",
                                        asked + "p.exe", asked + "q.exe", asked + "r.lnk", asked + "s.lnk"}));
    EXPECT_EQ(scriptedCalls("typeIconPicture"),
              (std::vector<std::string>{"typeIconPicture a.txt", "typeIconPicture x.doc"}));
    // b.txt and C.TXT show the face made for a.txt.
    const auto faceOf = [](int i) { return scriptedUi.controls.at(FOLDER_RING_CONTROL + i).picture->pixels; };
    EXPECT_EQ(faceOf(3), faceOf(2));
    EXPECT_EQ(faceOf(4), faceOf(2));
    EXPECT_NE(faceOf(2), faceOf(5)) << "a document without an icon of its own shows the base";
}

// What lies elsewhere, or may, is never asked for its own icon: the table
// lists the entries in the order the ring shows them, with the one call each
// makes ("" when an entry of its type asked already).
TEST_F(FolderRingTest, WhereTheIconComesFromByAttributesAndTargetDrive)
{
    FolderEntry cloudFolder = folderEntry("Wolke");
    cloudFolder.remote = true; // recall on open: listing it downloads
    cloudFolder.reparsePoint = true;
    FolderEntry junction = folderEntry("Zum Server");
    junction.reparsePoint = true;
    junction.linksElsewhere = true;
    FolderEntry placeholder = folderEntry("Zuhause"); // a cloud folder whose listing is here
    placeholder.reparsePoint = true;
    FolderEntry onlineProgram = fileEntry("b online.exe");
    onlineProgram.remote = true;
    onlineProgram.reparsePoint = true;
    FolderEntry offlineIcon = fileEntry("c band.ico");
    offlineIcon.remote = true; // offline storage: no reparse point
    FolderEntry linkedProgram = fileEntry("d verkn\xFCpft.exe");
    linkedProgram.reparsePoint = true;
    linkedProgram.linksElsewhere = true;
    FolderEntry onlineLink = fileEntry("h online.lnk");
    onlineLink.remote = true;
    const struct {
        FolderEntry entry;
        bool byPath;      // its own icon asked
        std::string type; // the type's icon asked by name ("" when asked already)
    } cases[] = {
        {folderEntry("Ordner"), true, ""},
        {cloudFolder, false, "Wolke folder"},
        {placeholder, false, ""}, // the folder type's face, asked for Wolke
        {junction, false, ""},
        {fileEntry("a local.exe"), true, ""},
        {onlineProgram, false, "b online.exe"},
        {offlineIcon, false, "c band.ico"},
        {linkedProgram, false, ""}, // the .exe type's face, asked for b online.exe
        {fileEntry("e lokal.lnk"), true, ""},
        {fileEntry("f server.lnk"), false, "f server.lnk"},
        {fileEntry("g wechsel.lnk"), false, ""}, // not local either: the .lnk type's face
        {onlineLink, false, ""},
        {fileEntry("i seite.url"), false, "i seite.url"},
        {fileEntry("j alt.pif"), false, "j alt.pif"},
        {fileEntry("k langsam.scr"), true, "k langsam.scr"}, // its own icon came too late
    };
    std::vector<FolderEntry> entries;
    std::vector<std::string> byPath;
    std::vector<std::string> byType;
    for (const auto& c : cases) {
        entries.push_back(c.entry);
        if (c.byPath)
            byPath.push_back("shellIconPicture " + spiele + utf8(c.entry.name) + (c.entry.isFolder ? "\\" : ""));
        if (!c.type.empty())
            byType.push_back("typeIconPicture " + c.type);
    }
    scriptedUi.folders[spiele] = entries;
    scriptedUi.localShortcuts = {spiele + "e lokal.lnk"};
    scriptedUi.lateIcons = {spiele + "k langsam.scr"};
    restAt(slot2, 400);
    ASSERT_TRUE(shown(0));
    EXPECT_EQ(scriptedCalls("iconsWithin"), (std::vector<std::string>{"iconsWithin 100 4"})) << "asked together";
    EXPECT_EQ(scriptedCalls("shellIconPicture"), byPath);
    EXPECT_EQ(scriptedCalls("typeIconPicture"), byType);
    // Only the links that lie here are read, never an online-only one.
    EXPECT_EQ(scriptedCalls("shortcutTargetIsLocal"),
              (std::vector<std::string>{"shortcutTargetIsLocal " + spiele + "e lokal.lnk",
                                        "shortcutTargetIsLocal " + spiele + "f server.lnk",
                                        "shortcutTargetIsLocal " + spiele + "g wechsel.lnk"}));
    EXPECT_EQ(tooltips(0).size(), std::size(cases));

    // Resting on a folder opens its ring unless listing it would download it
    // or could reach a server.
    const struct {
        int index;
        bool opens;
    } rests[] = {{0, true}, {1, false}, {2, true}, {3, false}};
    for (const auto& r : rests) {
        SCOPED_TRACE(r.index);
        const std::string name = utf8(cases[r.index].entry.name);
        scriptedUi.folders[spiele + name + "\\"] = {fileEntry("drin.txt")};
        const ScreenRect ring = scriptedUi.windows.at(FOLDER_RING_WINDOW).rect;
        const ScreenRect slot = scriptedUi.controls.at(FOLDER_RING_CONTROL + r.index).rect;
        scriptedUi.log.clear();
        restAt({ring.left + slot.left + 32, ring.top + slot.top + 32}, 400);
        EXPECT_EQ(shown(1), r.opens);
        EXPECT_EQ(scriptedCalls("listFolderEntries").size(), r.opens ? 1u : 0u);
    }
}

// Ten shortcuts to a server that does not answer among 24 entries: the ring
// opens with every entry, and none of the ten is asked for its own icon,
// which the shell would read from the server.
TEST_F(FolderRingTest, ShortcutsToAServerNeverHoldUpTheRing)
{
    std::vector<FolderEntry> entries;
    for (int i = 0; i < 10; ++i)
        entries.push_back(fileEntry("Server " + std::to_string(i) + ".lnk"));
    for (int i = 0; i < 7; ++i)
        entries.push_back(fileEntry("Programm " + std::to_string(i) + ".exe"));
    for (int i = 0; i < 7; ++i)
        entries.push_back(fileEntry("Brief " + std::to_string(i) + ".txt"));
    scriptedUi.folders[spiele] = entries;
    restAt(slot2, 400);
    ASSERT_TRUE(shown(0));
    EXPECT_EQ(tooltips(0).size(), 24u);
    for (const std::string& line : scriptedCalls("shellIconPicture"))
        EXPECT_EQ(line.find(".lnk"), std::string::npos) << line;
    EXPECT_EQ(scriptedCalls("shellIconPicture").size(), 7u) << "the programs' own icons";
    EXPECT_EQ(scriptedCalls("typeIconPicture"),
              (std::vector<std::string>{"typeIconPicture Brief 0.txt", "typeIconPicture Server 0.lnk"}));
    EXPECT_EQ(scriptedCalls("shortcutTargetIsLocal").size(), 10u) << "each link read, none resolved";
    for (int i = 0; i < 24; ++i)
        EXPECT_TRUE(scriptedUi.controls.at(FOLDER_RING_CONTROL + i).picture) << i;
}

// Names the code page lacks, beside their look-alikes: each shows as it is
// and opens exactly its own file.
TEST_F(FolderRingTest, NamesOutsideTheCodePageShowAndOpenExactly)
{
    const std::u16string lodzPolish = u"\u0141\u00F3d\u017A.txt";
    const std::u16string tokyo = u"\u6771\u4EAC";
    const std::u16string quoted = u"\uFF02Zitat\uFF02.exe"; // fullwidth quotes
    for (const std::u16string& name : {lodzPolish, quoted})
        writeBytes(dir / "Spiele" / utf8(name), "x");
    writeBytes(dir / "Spiele" / "Lodz.txt", "x");
    std::filesystem::create_directories(dir / "Spiele" / utf8(tokyo));
    scriptedUi.folders[spiele] = {{lodzPolish}, {u"Lodz.txt"}, {tokyo, true}, {quoted}};
    restAt(slot2, 400);
    ASSERT_TRUE(shown(0));
    EXPECT_EQ(tooltips(0), (std::vector<std::string>{utf8(tokyo), "Lodz.txt", utf8(lodzPolish), utf8(quoted)}));
    scriptedUi.log.clear();
    scriptedUi.events = {controlEvent(FOLDER_RING_CONTROL + 2, ClickKind::LeftClick),
                         controlEvent(FOLDER_RING_CONTROL + 1, ClickKind::LeftClick),
                         controlEvent(FOLDER_RING_CONTROL + 3, ClickKind::LeftClick),
                         controlEvent(FOLDER_RING_CONTROL + 0, ClickKind::LeftClick),
                         dropEvent(FOLDER_RING_CONTROL + 3, {spiele + "Lodz.txt"}),
                         dropEvent(FOLDER_RING_CONTROL + 0, {spiele + "Lodz.txt"})};
    for (int i = 0; i < 6; ++i)
        pass();
    EXPECT_EQ(scriptedCalls("shellExecute"),
              (std::vector<std::string>{"shellExecute " + spiele + utf8(lodzPolish) + "||" + spiele,
                                        "shellExecute " + spiele + "Lodz.txt||" + spiele}));
    EXPECT_EQ(scriptedCalls("createProcess"),
              (std::vector<std::string>{
                  "createProcess \"" + spiele + utf8(quoted) + "\"|" + spiele,
                  "createProcess \"" + spiele + utf8(quoted) + "\" \"" + spiele + "Lodz.txt\"|" + spiele}));
    EXPECT_EQ(scriptedCalls("openFolder"), (std::vector<std::string>{"openFolder " + spiele + utf8(tokyo) + "\\"}));
    EXPECT_EQ(scriptedCalls("copyIntoFolder"),
              (std::vector<std::string>{"copyIntoFolder " + spiele + utf8(tokyo) + "\\|" + spiele + "Lodz.txt"}));
    EXPECT_TRUE(scriptedCalls("messageBox").empty());
}

TEST_F(FolderRingTest, TheWaitEndsWhenTheRestDoes)
{
    scriptedUi.menuShowDelay = 250;
    releaseCtrl();
    holdCtrlUntilDecided(); // a new reveal reads the delay again
    scriptedUi.log.clear();
    restAt(slot2, 250);
    EXPECT_EQ(scriptedCalls("waitEvent"),
              (std::vector<std::string>{"waitEvent 100", "waitEvent 100", "waitEvent 100", "waitEvent 50"}));
    EXPECT_TRUE(shown(0));
    pass();
    EXPECT_EQ(scriptedCalls("waitEvent").back(), "waitEvent 100") << "nothing more to wait for";
    // Hidden, the loop waits its usual time and reads neither pointer nor clock.
    scriptedUi.ctrlAfter = 0;
    pass();
    scriptedUi.log.clear();
    pass();
    EXPECT_EQ(scriptedUi.log, (std::vector<std::string>{"waitEvent 100", "ctrlKeyDown 0"}));
}

TEST_F(FolderRingTest, RestingElsewhereClosesAndAnotherFolderOpensItsOwn)
{
    std::filesystem::create_directories(dir / "Musik");
    const std::string musik = dir.string() + "\\Musik\\";
    scriptedUi.folders[musik] = {fileEntry("a.mp3"), fileEntry("b.mp3")};
    bind(4, musik);
    restAt(slot2, 400);
    ASSERT_TRUE(shown(0));
    // Between the slots nothing changes.
    restAt(nowhere, 1000);
    EXPECT_TRUE(shown(0));
    // The folder slot in the middle of its own ring keeps it.
    restAt(slot2, 1000);
    EXPECT_TRUE(shown(0));
    EXPECT_EQ(scriptedCalls("openWindow 3").size(), 1u);
    // Another folder slot: its ring instead.
    restAt(slot4, 400);
    EXPECT_TRUE(shown(0));
    EXPECT_EQ(tooltips(0), (std::vector<std::string>{"a.mp3", "b.mp3"}));
    // A slot that is no folder closes it.
    restAt({500, 300}, 300);
    EXPECT_TRUE(shown(0)) << "not before the delay";
    restAt({500, 300}, 100);
    EXPECT_FALSE(shown(0));
    EXPECT_EQ(openFolderRings(), 0);
}

TEST_F(FolderRingTest, CtrlReleasedPutsEveryRingAwayAndTheNextRevealShowsTheMainRingAlone)
{
    restAt(slot2, 400);
    ASSERT_TRUE(shown(0));
    // Sub is the first entry, centred at (687, 430).
    restAt({687, 430}, 400);
    ASSERT_TRUE(shown(1));
    EXPECT_EQ(tooltips(1), (std::vector<std::string>{"inner.exe"}));
    const ScriptedLiveCounts before = scriptedLiveCounts();
    EXPECT_EQ(before.windows, 4);

    scriptedUi.ctrlAfter = 0;
    pass();
    EXPECT_FALSE(shown(0));
    EXPECT_FALSE(shown(1));
    EXPECT_EQ(revealedFlag, 0);
    EXPECT_EQ(scriptedLiveCounts().windows, 2);
    EXPECT_EQ(scriptedLiveCounts().controls, 6);

    scriptedUi.cursor = nowhere;
    holdCtrlUntilDecided();
    EXPECT_EQ(revealedFlag, 1);
    EXPECT_FALSE(shown(0));
    restAt(slot2, 400);
    EXPECT_TRUE(shown(0));
}

TEST_F(FolderRingTest, FourLevelsDeepAtMost)
{
    // Each folder holds one subfolder, down to a fifth level; every ring has
    // its one entry 102 pixels out from the folder it shows, on the line
    // from the main ring's centre through slot 2: 88 right and 51 down.
    std::string path = spiele;
    scriptedUi.folders[path] = {folderEntry("d")};
    for (int level = 0; level < 5; ++level) {
        path += "d\\";
        scriptedUi.folders[path] = {folderEntry("d")};
    }
    ScreenPoint at = slot2;
    for (int level = 0; level < FOLDER_RING_DEPTH; ++level) {
        restAt(at, 400);
        ASSERT_TRUE(shown(level)) << level;
        at.x += 88;
        at.y += 51;
    }
    restAt(at, 2000);
    EXPECT_EQ(openFolderRings(), 4);
    EXPECT_FALSE(shown(4));
    EXPECT_EQ(scriptedCalls("listFolderEntries").size(), 4u);
}

TEST_F(FolderRingTest, WhatEachEntryDoes)
{
    restAt(slot2, 400);
    ASSERT_TRUE(shown(0));
    scriptedUi.log.clear();
    // A program from its own folder; a text file as a slot would; a folder
    // through the shell; a copy into a folder last, which puts every ring out
    // of sight while the shell shows its progress.
    scriptedUi.events = {controlEvent(FOLDER_RING_CONTROL + 1, ClickKind::LeftClick),
                         controlEvent(FOLDER_RING_CONTROL + 2, ClickKind::RightClick),
                         controlEvent(FOLDER_RING_CONTROL + 0, ClickKind::LeftClick),
                         dropEvent(FOLDER_RING_CONTROL + 1, {spiele + "liesmich.txt"}),
                         dropEvent(FOLDER_RING_CONTROL + 0, {spiele + "liesmich.txt"})};
    for (int i = 0; i < 4; ++i)
        pass();
    EXPECT_TRUE(shown(0));
    pass();
    EXPECT_EQ(scriptedCalls("createProcess"),
              (std::vector<std::string>{"createProcess \"" + spiele + "game.exe\"|" + spiele,
                                        "createProcess \"" + spiele + "game.exe\" \"" + spiele + "liesmich.txt\"|" +
                                            spiele}));
    EXPECT_EQ(scriptedCalls("openFolder"), (std::vector<std::string>{"openFolder " + spiele + "Sub\\"}));
    EXPECT_EQ(scriptedCalls("copyIntoFolder"),
              (std::vector<std::string>{"copyIntoFolder " + spiele + "Sub\\|" + spiele + "liesmich.txt"}));
    EXPECT_TRUE(scriptedCalls("messageBox").empty());
    EXPECT_TRUE(scriptedCalls("showPopupMenu").empty()) << "a right click on an entry does nothing";
    EXPECT_EQ(selectedSlot, -1);
    EXPECT_FALSE(shown(0));

    // Gone since the ring opened: today's messages.
    releaseCtrl(); // Ctrl let go
    scriptedUi.cursor = nowhere;
    holdCtrlUntilDecided(); // revealed where the ring was at the start
    restAt(slot2, 400);
    ASSERT_TRUE(shown(0));
    std::filesystem::remove_all(dir / "Spiele");
    scriptedUi.log.clear();
    scriptedUi.events = {controlEvent(FOLDER_RING_CONTROL + 1, ClickKind::LeftClick),
                         controlEvent(FOLDER_RING_CONTROL + 0, ClickKind::LeftClick)};
    pass();
    pass();
    EXPECT_EQ(scriptedCalls("messageBox"),
              (std::vector<std::string>{
                  "messageBox Error|Das Programm existiert nicht oder befindet\rsich auf einem nicht angeschlossenen Medium!|ok",
                  "messageBox Error|Der Ordner existiert nicht oder befindet\rsich auf einem nicht angeschlossenen Medium!|ok"}));
}

// Every kind of start from a click on a slot or an entry: the click itself
// made velquor the foreground, the disk is looked at after that, and the
// start comes last, with the foreground still velquor's. The targets appear
// only when the foreground is taken, as a sleeping drive wakes late: a look
// at the disk before it would find nothing.
TEST_F(FolderRingTest, EachStartTakesTheForegroundAtTheClickBeforeTheDiskIsLookedAt)
{
    restAt(slot2, 400);
    ASSERT_TRUE(shown(0));
    const std::string later = dir.string() + "\\Later\\";
    const auto program = [&](int n, const std::string& path, std::uint8_t isFolder) {
        slotTable[n].path = path;
        slotTable[n].name = "x";
        slotTable[n].isFolder = isFolder;
    };
    program(0, later + "tool.exe", 0);
    program(1, later + "brief.txt", 0);
    program(3, later, 1);
    program(4, later + "gone.exe", 0);
    program(5, later + "weg\\", 1);
    const std::string programMissing =
        "messageBox Error|Das Programm existiert nicht oder befindet\rsich auf einem nicht angeschlossenen Medium!|ok";
    const std::string folderMissing =
        "messageBox Error|Der Ordner existiert nicht oder befindet\rsich auf einem nicht angeschlossenen Medium!|ok";
    scriptedUi.onCall = [&](const std::string& line) {
        if (line != "takeForeground")
            return;
        std::filesystem::create_directories(dir / "Later");
        writeBytes(dir / "Later" / "tool.exe", "MZ");
        writeBytes(dir / "Later" / "brief.txt", "hallo");
        std::filesystem::create_directories(dir / "Spiele" / "Sub");
        writeBytes(dir / "Spiele" / "game.exe", "MZ");
        writeBytes(dir / "Spiele" / "liesmich.txt", "hallo");
    };
    const struct {
        const char* what;
        int control;
        bool createWorks;
        std::vector<std::string> calls; // after the click's takeForeground
    } cases[] = {
        {"a program slot", 0, true, {"createProcess \"" + later + "tool.exe\"|" + later}},
        {"a program that CreateProcess refuses", 0, false,
         {"createProcess \"" + later + "tool.exe\"|" + later, "shellExecute " + later + "tool.exe||" + later}},
        {"a document slot", 1, true, {"shellExecute " + later + "brief.txt||" + later}},
        {"a folder slot", 3, true, {"openFolder " + later}},
        {"a program entry", FOLDER_RING_CONTROL + 1, true, {"createProcess \"" + spiele + "game.exe\"|" + spiele}},
        {"a document entry", FOLDER_RING_CONTROL + 2, true, {"shellExecute " + spiele + "liesmich.txt||" + spiele}},
        {"a folder entry", FOLDER_RING_CONTROL + 0, true, {"openFolder " + spiele + "Sub\\"}},
        {"a program slot whose file is gone", 4, true, {programMissing, "restoreForeground 77"}},
        {"a folder slot whose folder is gone", 5, true, {folderMissing, "restoreForeground 77"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir / "Later");
        std::filesystem::remove_all(dir / "Spiele" / "Sub");
        std::filesystem::remove(dir / "Spiele" / "game.exe");
        std::filesystem::remove(dir / "Spiele" / "liesmich.txt");
        startForeground.reset();
        scriptedUi.foregroundWindow = 77; // the editor the user types in
        scriptedUi.createProcessSucceeds = c.createWorks;
        scriptedUi.log.clear();
        scriptedUi.events = {controlEvent(c.control, ClickKind::LeftClick)};
        pass();
        std::vector<std::string> seen;
        for (const std::string& line : scriptedUi.log)
            for (const char* call : {"takeForeground", "createProcess", "shellExecute", "openFolder", "messageBox",
                                     "restoreForeground"})
                if (line.rfind(call, 0) == 0)
                    seen.push_back(line);
        std::vector<std::string> expected{"takeForeground"};
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(seen, expected);
        const bool started = c.calls.back().rfind("restoreForeground", 0) != 0;
        EXPECT_EQ(startForeground, started ? std::optional<ForegroundHandle>(77) : std::nullopt);
        ASSERT_TRUE(shown(0));
    }
    scriptedUi.onCall = nullptr;
    scriptedUi.createProcessSucceeds = true;

    // Refused at the click (another program got input first): one more try
    // right before the start, which goes ahead either way.
    startForeground.reset();
    scriptedUi.takeForegroundWorks = false;
    scriptedUi.log.clear();
    scriptedUi.events = {controlEvent(0, ClickKind::LeftClick)};
    pass();
    EXPECT_EQ(scriptedCalls("takeForeground").size(), 2u);
    EXPECT_EQ(scriptedCalls("createProcess").size(), 1u);
    EXPECT_FALSE(startForeground.has_value());
    EXPECT_TRUE(scriptedCalls("restoreForeground").empty());
    scriptedUi.takeForegroundWorks = true;
}

TEST_F(FolderRingTest, NothingIsWrittenAndNothingIsLeftBehind)
{
    makeDataFolder();
    std::vector<std::string> steps;
    failFileStep = [&](FileStep, const std::string& path) {
        steps.push_back(path);
        return false;
    };
    watch.start(data);
    const ScriptedLiveCounts before = scriptedLiveCounts();
    for (int round = 0; round < 200; ++round) {
        restAt(slot2, 400);
        ASSERT_TRUE(shown(0));
        restAt({687, 430}, 400);
        ASSERT_TRUE(shown(1));
        scriptedUi.events = {controlEvent(FOLDER_RING_CONTROL + 1, ClickKind::LeftClick)};
        pass();
        releaseCtrl();
        ASSERT_EQ(scriptedLiveCounts(), before) << round;
        scriptedUi.cursor = nowhere;
        holdCtrlUntilDecided();
    }
    failFileStep = nullptr;
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(watch.events().empty());
}

TEST_F(FolderRingTest, NetworkUnreadyGoneAndEmptyFoldersOpenNoRing)
{
    const struct {
        const char* what;
        std::string path;
        bool asked; // whether the system is asked about it at all
    } cases[] = {
        {"server", "\\\\server\\share\\Spiele\\", false},
        {"server, forward slashes", "//server/share/", false},
        {"drive not ready", "E:\\Spiele\\", true},
        {"gone", dir.string() + "\\Weg\\", true},
        {"empty but for hidden", dir.string() + "\\Leer\\", true},
    };
    scriptedUi.unreadyFolders = {"E:\\Spiele\\"};
    scriptedUi.folders[dir.string() + "\\Leer\\"] = {fileEntry("desktop.ini", true)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bind(2, c.path);
        scriptedUi.log.clear();
        restAt(nowhere, 100);
        restAt(slot2, 1000);
        EXPECT_FALSE(shown(0));
        EXPECT_EQ(scriptedCalls("folderReadyForListing").size(), c.asked ? 1u : 0u);
        EXPECT_TRUE(c.asked || scriptedCalls("listFolderEntries").empty());
    }
}

TEST_F(FolderRingTest, TheFolderRingLiesWhollyOnThePointersMonitor)
{
    // A second monitor left of the primary one; the main ring at its right
    // edge, the folder slot (slot 2) close to that edge.
    scriptedUi.monitors = {{0, 0, 1920, 1080}, {-1280, 0, 1280, 1024}};
    std::vector<FolderEntry> many;
    for (int i = 1; i <= 24; ++i)
        many.push_back(fileEntry("f" + std::to_string(i)));
    scriptedUi.folders[spiele] = many;
    releaseCtrl();
    scriptedUi.cursor = {-10, 1020};
    holdCtrlUntilDecided();
    ASSERT_EQ(scriptedUi.windows.at(RING_WINDOW).rect.left, -264);
    ASSERT_EQ(scriptedUi.windows.at(RING_WINDOW).rect.top, 760);
    // Slot 2's centre: (-264 + 187 + 32, 760 + 150 + 32) = (-45, 942).
    restAt({-45, 942}, 400);
    ASSERT_TRUE(shown(0));
    // Outward is off the monitor: the fan turns up and left, every entry on
    // the left monitor and clear of the main ring's slots.
    EXPECT_EQ(tooltips(0).size(), 24u);
    const ScreenRect ring = scriptedUi.windows.at(FOLDER_RING_WINDOW).rect;
    const ScreenRect main = scriptedUi.windows.at(RING_WINDOW).rect;
    for (const auto& [number, control] : scriptedUi.controls) {
        if (control.window != FOLDER_RING_WINDOW)
            continue;
        const int left = ring.left + control.rect.left;
        const int top = ring.top + control.rect.top;
        EXPECT_TRUE(left >= -1280 && left + 64 <= 0 && top >= 0 && top + 64 <= 1024) << number;
        for (int slot = 0; slot < 6; ++slot) {
            const ScreenRect s = scriptedUi.controls.at(slot).rect;
            EXPECT_FALSE(left < main.left + s.left + 64 && main.left + s.left < left + 64 &&
                         top < main.top + s.top + 64 && main.top + s.top < top + 64)
                << number << " covers slot " << slot;
        }
    }
}

} // namespace
