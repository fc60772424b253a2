/*
 * Tests the slot menu commands. They cover building the popup menu and placing it, mapping command
 * ids to actions through runSlotCommand, and deleting and adding slots. They also cover
 * reassigning a slot to a program or folder through scripted dialogs. CommandsTest builds on
 * SkinTest: it binds slots, opens the ring and clears the scripted UI log, so each check sees only
 * the calls its command makes. Deletion cases record file effects and compare them with the
 * expected journal-and-rename order, then reload the slots to show the saved table reads back the
 * same. Reassign tests script box answers and chooser results, then check which face, name, path
 * and files change.
 */
#include "profile_fixture.h"

#include <cstdint>
#include <limits>

#include "commands/slot_menu.h"
#include "ring/ring_window.h"
#include "skin/face.h"
#include "store/picture_handles.h"

using namespace fixture;

// Helpers for a ring of bound slots and for reading back slot names and file effects after a
// command.
class CommandsTest : public SkinTest {
protected:
    // A table of count slots, each bound to a program named after its index.
    void bindSlots(int count)
    {
        // programs holds the highest slot index, not the count, and must be set before
        // allocateSlotTable, which sizes the table from it: count 4 gives programs 3 and four
        // slots.
        settings.programs = count - 1;
        allocateSlotTable();
        for (int i = 0; i < count; ++i)
            bind(i, "C:\\Apps\\app" + std::to_string(i) + ".exe");
        openRing();
    }
    void openRing()
    {
        // The global openRing is named with :: because the member of the same name hides it;
        // clearing the log afterwards leaves only the calls made by the command under test.
        openAnchor();
        ::openRing(hiddenPosition().x, hiddenPosition().y);
        scriptedUi.log.clear();
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> n;
        // Names come back in slot index order; empty slots show as "leer" in the tests below.
        for (const SlotRecord& r : slotTable)
            n.push_back(r.name);
        return n;
    }
    // Effects without the ui calls in between, but with the ring rebuild marked.
    std::vector<std::string> effectsWithRebuild()
    {
        // fileEffects is called before effects is read. The loop keeps only write, delete and
        // rename entries (rfind at 0 is a prefix test) and turns each closeWindow 0 into
        // rebuildRing, so a case can check where the ring is rebuilt among the file steps.
        fileEffects();
        std::vector<std::string> picked;
        for (const std::string& e : effects)
            if (e.rfind("write ", 0) == 0 || e.rfind("delete ", 0) == 0 || e.rfind("rename ", 0) == 0 ||
                e == "closeWindow 0")
                picked.push_back(e == "closeWindow 0" ? "rebuildRing" : e);
        return picked;
    }
};

// Entries with id -1 and empty text are separators. Display order differs from id order: id 5 is
// listed before id 4, and Quit (id 3) comes last.
TEST_F(CommandsTest, SlotMenuHasItsEntriesInDisplayOrder)
{
    buildSlotMenu();
    const std::vector<ScriptedMenuEntry>& menu = scriptedUi.menus[SLOT_MENU];
    const std::vector<std::pair<int, std::string>> expected = {
        {0, "Button neu belegen"}, {1, "Diesen Button l\xF6schen"}, {-1, ""}, {2, "Neuen Button hinzufuegen"},
        {5, "Skin \xE4ndern"},     {-1, ""},                         {4, "Info"}, {-1, ""},
        {3, "Beenden"}};
    ASSERT_EQ(menu.size(), expected.size());
    for (std::size_t i = 0; i < menu.size(); ++i) {
        EXPECT_EQ(menu[i].id, expected[i].first) << i;
        EXPECT_EQ(menu[i].text, expected[i].second) << i;
    }
    // The menu is created as the first UI call of buildSlotMenu.
    EXPECT_EQ(scriptedUi.log.front(), "createPopupMenu 0");
}

TEST_F(CommandsTest, SlotMenuOpensOneLeftAndAboveThePointer)
{
    buildSlotMenu();
    // Opening the ring again clears the log, so only the calls of showSlotMenu remain.
    openRing();
    // With the pointer at (300, 7) the menu is shown at (299, 6), one pixel left and one up; the
    // window is brought to the foreground before the menu opens.
    scriptedUi.cursor = {300, 7};
    showSlotMenu();
    EXPECT_EQ(scriptedUi.log, (std::vector<std::string>{"cursorPos", "foregroundHandle", "setForegroundWindow 0",
                                                        "showPopupMenu 0 0 299 6"}));
}

TEST_F(CommandsTest, UnknownCommandIdsDoNothing)
{
    // Ids outside 0 to 5 fall through: Continue is returned and no UI call is made.
    for (int id : {-1, 6, 100}) {
        EXPECT_EQ(runSlotCommand(id, 0), CommandResult::Continue) << id;
        EXPECT_TRUE(scriptedUi.log.empty()) << id;
    }
    // Quit is only reported to the caller; the command itself makes no UI call.
    EXPECT_EQ(runSlotCommand(3, 0), CommandResult::Quit);
    EXPECT_TRUE(scriptedUi.log.empty());
}

TEST_F(CommandsTest, InfoBoxShowsSeventeenLines)
{
    const std::string text = infoText();
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each CR ends a line and the text after the last CR is the final line, so 16 CRs give 17
    // lines; the text must hold no LF at all.
    for (std::size_t cr; (cr = text.find('\r', start)) != std::string::npos; start = cr + 1)
        lines.push_back(text.substr(start, cr - start));
    lines.push_back(text.substr(start));
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(lines[0], "Version 1.0");
    EXPECT_EQ(lines[1], "===========");
    EXPECT_EQ(lines[2], "");
    for (int i = 3; i <= 6; ++i)
        EXPECT_FALSE(lines[i].empty()) << i;
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[8], std::string(22, '\xB1'));
    EXPECT_EQ(lines[9], "");
    EXPECT_FALSE(lines[10].empty());
    EXPECT_EQ(lines[11], "velquor, 2026");
    EXPECT_EQ(lines[12], "das velquor-Team");
    EXPECT_EQ(lines[13], "");
    EXPECT_EQ(lines[14], "Kontakt:");
    EXPECT_EQ(lines[15], "-> kontakt@velquor.example");
    EXPECT_EQ(lines[16], "-> https://velquor.example");

    // Id 4 shows this same text in one ok message box and makes no other UI call.
    runSlotCommand(4, 0);
    EXPECT_EQ(scriptedUi.log, (std::vector<std::string>{"messageBox ZV Velquor|" + text + "|ok"}));
}

// The later slots move down one place, each with its three files; the
// deleted slot's files are set aside behind the journal and removed only at
// the end. The count reaches data.ini before the journal says the change
// held; the only slot is emptied in place and saves nothing.
TEST_F(CommandsTest, DeletingASlotMovesTheLaterOnesDown)
{
    const std::vector<std::string> gone0 = {"rename icon_0_p.zv ~vqgone_p.zv", "rename icon_0.png ~vqgone.png",
                                            "rename icon_0_org.png ~vqgone_org.png"};
    const std::vector<std::string> cleanUp = {"delete ~vqgone_p.zv", "delete ~vqgone.png", "delete ~vqgone_org.png"};
    // One deletion per case. Radius falls by 10 for each removed slot (130 to 120, 100 to 90). In
    // the only-slot case it stays at 64 and nothing is saved. An empty selected slot has no files
    // to set aside, so no gone renames appear. A slot that moves takes its png, org png and
    // descriptor, in that order. The journal is written first, written again after data.ini, then
    // deleted. Only after that are the set-aside files removed.
    struct Case {
        const char* what;
        std::vector<std::string> bound; // the program of each slot, "" for an empty one
        int radius;
        int selected;
        std::vector<std::string> effects;
        std::vector<std::string> namesAfter;
        int radiusAfter;
        std::vector<std::string> filesAfter;
    } cases[] = {
        {"the first of four",
         {"app0.exe", "app1.exe", "app2.exe", "app3.exe"},
         130,
         0,
         {"write ~vqchange.zv", "rename icon_0_p.zv ~vqgone_p.zv", "rename icon_0.png ~vqgone.png",
          "rename icon_0_org.png ~vqgone_org.png", "rename icon_1.png icon_0.png", "rename icon_1_org.png icon_0_org.png",
          "rename icon_1_p.zv icon_0_p.zv", "rename icon_2.png icon_1.png", "rename icon_2_org.png icon_1_org.png",
          "rename icon_2_p.zv icon_1_p.zv", "rename icon_3.png icon_2.png", "rename icon_3_org.png icon_2_org.png",
          "rename icon_3_p.zv icon_2_p.zv", "write data.ini", "write ~vqchange.zv", "delete ~vqchange.zv",
          "delete ~vqgone_p.zv", "delete ~vqgone.png", "delete ~vqgone_org.png", "rebuildRing"},
         {"app1.exe", "app2.exe", "app3.exe"},
         120,
         {"data.ini", "icon_0.png", "icon_0_org.png", "icon_0_p.zv", "icon_1.png", "icon_1_org.png", "icon_1_p.zv",
          "icon_2.png", "icon_2_org.png", "icon_2_p.zv"}},
        {"the second of four",
         {"app0.exe", "app1.exe", "app2.exe", "app3.exe"},
         130,
         1,
         {"write ~vqchange.zv", "rename icon_1_p.zv ~vqgone_p.zv", "rename icon_1.png ~vqgone.png",
          "rename icon_1_org.png ~vqgone_org.png", "rename icon_2.png icon_1.png", "rename icon_2_org.png icon_1_org.png",
          "rename icon_2_p.zv icon_1_p.zv", "rename icon_3.png icon_2.png", "rename icon_3_org.png icon_2_org.png",
          "rename icon_3_p.zv icon_2_p.zv", "write data.ini", "write ~vqchange.zv", "delete ~vqchange.zv",
          "delete ~vqgone_p.zv", "delete ~vqgone.png", "delete ~vqgone_org.png", "rebuildRing"},
         {"app0.exe", "app2.exe", "app3.exe"},
         120,
         {"data.ini", "icon_0.png", "icon_0_org.png", "icon_0_p.zv", "icon_1.png", "icon_1_org.png", "icon_1_p.zv",
          "icon_2.png", "icon_2_org.png", "icon_2_p.zv"}},
        {"the highest: nothing moves",
         {"app0.exe", "app1.exe", "app2.exe"},
         100,
         2,
         {"write ~vqchange.zv", "rename icon_2_p.zv ~vqgone_p.zv", "rename icon_2.png ~vqgone.png",
          "rename icon_2_org.png ~vqgone_org.png", "write data.ini", "write ~vqchange.zv", "delete ~vqchange.zv",
          "delete ~vqgone_p.zv", "delete ~vqgone.png", "delete ~vqgone_org.png", "rebuildRing"},
         {"app0.exe", "app1.exe"},
         90,
         {"data.ini", "icon_0.png", "icon_0_org.png", "icon_0_p.zv", "icon_1.png", "icon_1_org.png", "icon_1_p.zv"}},
        {"an empty slot between bound ones",
         {"a.exe", "", "c.exe"},
         100,
         1,
         {"write ~vqchange.zv", "rename icon_2.png icon_1.png", "rename icon_2_org.png icon_1_org.png",
          "rename icon_2_p.zv icon_1_p.zv", "write data.ini", "write ~vqchange.zv", "delete ~vqchange.zv",
          "rebuildRing"},
         {"a.exe", "c.exe"},
         90,
         {"data.ini", "icon_0.png", "icon_0_org.png", "icon_0_p.zv", "icon_1.png", "icon_1_org.png", "icon_1_p.zv"}},
        {"a bound slot before an empty one",
         {"p0.exe", "", "p2.exe"},
         100,
         0,
         {"write ~vqchange.zv", "rename icon_0_p.zv ~vqgone_p.zv", "rename icon_0.png ~vqgone.png",
          "rename icon_0_org.png ~vqgone_org.png", "rename icon_2.png icon_1.png", "rename icon_2_org.png icon_1_org.png",
          "rename icon_2_p.zv icon_1_p.zv", "write data.ini", "write ~vqchange.zv", "delete ~vqchange.zv",
          "delete ~vqgone_p.zv", "delete ~vqgone.png", "delete ~vqgone_org.png", "rebuildRing"},
         {"leer", "p2.exe"},
         90,
         {"data.ini", "icon_1.png", "icon_1_org.png", "icon_1_p.zv"}},
        {"the only slot: emptied in place, nothing saved",
         {"app0.exe"},
         64,
         0,
         {"write ~vqchange.zv", "rename icon_0_p.zv ~vqgone_p.zv", "rename icon_0.png ~vqgone.png",
          "rename icon_0_org.png ~vqgone_org.png", "write ~vqchange.zv", "delete ~vqchange.zv", "delete ~vqgone_p.zv",
          "delete ~vqgone.png", "delete ~vqgone_org.png"},
         {"leer"},
         64,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startCaseAfresh();
        effects.clear();
        // Settings takes the highest index, the radius and the skin name, so the count here is one
        // less than the number of bound entries.
        settings = Settings{static_cast<int>(c.bound.size()) - 1, c.radius, "skin1"};
        allocateSlotTable();
        for (std::size_t n = 0; n < c.bound.size(); ++n) {
            // An empty entry leaves the slot without files; each other entry binds the program
            // under C:\Apps\.
            if (c.bound[n].empty())
                clearSlot(static_cast<int>(n));
            else
                bind(static_cast<int>(n), "C:\\Apps\\" + c.bound[n], 16 + 4 * static_cast<int>(n));
        }
        openRing();
        // Each slot's files and face as they were, to follow them to their new place.
        std::vector<std::vector<std::optional<std::string>>> slotFiles;
        std::vector<int> faces;
        for (std::size_t n = 0; n < c.bound.size(); ++n) {
            const std::string i = std::to_string(n);
            // Missing files read as nullopt, so an absent file must also be absent at the slot's
            // new place.
            slotFiles.push_back({readBytes(file("icon_" + i + ".png")), readBytes(file("icon_" + i + "_org.png")),
                                 readBytes(file("icon_" + i + "_p.zv"))});
            faces.push_back(slotTable[n].face);
        }
        // Recording starts only now, so binding the slots is not part of the compared effects.
        recordEffects();
        runSlotCommand(1, c.selected);

        EXPECT_EQ(effectsWithRebuild(), c.effects);
        EXPECT_EQ(names(), c.namesAfter);
        EXPECT_EQ(settings.programs, static_cast<int>(c.namesAfter.size()) - 1);
        EXPECT_EQ(settings.radius, c.radiusAfter);
        EXPECT_EQ(dataFiles(), c.filesAfter);
        // data.ini is checked only where a case expects it; deleting the only slot writes none.
        if (std::count(c.filesAfter.begin(), c.filesAfter.end(), "data.ini")) {
            EXPECT_EQ(readBytes(file("data.ini")), "[General]\r\nprograms = " + std::to_string(c.namesAfter.size() - 1) +
                                                       "\r\nradius = " + std::to_string(c.radiusAfter) +
                                                       "\r\nskin = skin1\r\n");
        }
        // Only a bound slot owns a face to release; an empty slot shares the empty marker, which
        // must stay alive.
        if (!c.bound[c.selected].empty()) {
            EXPECT_EQ(pictureOf(faces[c.selected]), nullptr) << "the deleted face is released";
        }
        EXPECT_NE(pictureOf(EMPTY_LAYER), nullptr) << "the empty marker is never released";
        for (std::size_t k = 0; k < c.namesAfter.size(); ++k) {
            SCOPED_TRACE("slot " + std::to_string(k));
            const std::string i = std::to_string(k);
            // Slots before the deleted one keep their index and later ones came from one place
            // higher: deleting 1 of 4 makes slot 1 come from slot 2. When the count is unchanged
            // (only slot emptied in place), nothing moved.
            const std::size_t from = c.namesAfter.size() == c.bound.size() || static_cast<int>(k) < c.selected ? k : k + 1;
            const std::string& name = c.namesAfter[k];
            EXPECT_EQ(scriptedUi.controls[static_cast<int>(k)].tooltip, name);
            // An emptied slot has the marker face, no path and the empty layer's pixels on its
            // button.
            if (name == "leer") {
                EXPECT_EQ(slotTable[k].face, EMPTY_MARKER);
                EXPECT_EQ(slotTable[k].path, "");
                EXPECT_EQ(scriptedUi.controls[static_cast<int>(k)].picture->pixels, pictureOf(EMPTY_LAYER)->pixels);
                continue;
            }
            // Path, CR LF, name, CR LF, the folder byte 0.
            EXPECT_EQ(*readBytes(file("icon_" + i + "_p.zv")),
                      "C:\\Apps\\" + name + "\r\n" + name + "\r\n" + std::string(1, '\0'));
            EXPECT_EQ(slotTable[k].face, faces[from]) << "the face moves with its slot";
            const std::vector<std::optional<std::string>> now = {
                readBytes(file("icon_" + i + ".png")), readBytes(file("icon_" + i + "_org.png")),
                readBytes(file("icon_" + i + "_p.zv"))};
            EXPECT_EQ(now, slotFiles[from]) << "the files of slot " << from;
        }
        // The button past the new last slot is gone.
        EXPECT_EQ(scriptedUi.controls.count(static_cast<int>(c.namesAfter.size())), 0u);
        // When the only slot is emptied, the last two UI calls repaint its 64 by 64 button with
        // the empty face and the "leer" tooltip.
        if (c.namesAfter.size() == c.bound.size()) {
            const std::vector<std::string> log = uiLog();
            ASSERT_GE(log.size(), 2u);
            EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
                      (std::vector<std::string>{"setControlPicture 0 64 64", "setControlTooltip 0 leer"}))
                << "the emptied slot shows the empty face";
        }

        // The next reading of the slots finds the same table.
        const std::vector<std::string> shown = names();
        // Every face is released and the table is rebuilt from settings before loadSlots reads the
        // files back, so the names come only from what was saved.
        for (std::size_t n = 0; n < slotTable.size(); ++n)
            releaseFace(static_cast<int>(n));
        allocateSlotTable();
        loadSlots();
        EXPECT_EQ(names(), shown);
        // The watcher is stopped and the call hook cleared so the next case's setup is not
        // recorded.
        watch.stop();
        scriptedUi.onCall = nullptr;
    }

    // Slot files without a descriptor read as an empty slot: deleting it sets
    // them aside all the same, and no other file moves.
    std::filesystem::remove_all(data);
    // Ten empty slots, programs 9 and radius 190, with two picture files for slot 4 but no
    // descriptor.
    std::filesystem::create_directories(skins);
    effects.clear();
    settings = Settings{9, 190, "skin1"};
    allocateSlotTable();
    for (int n = 0; n <= 9; ++n)
        clearSlot(n);
    writeBytes(file("icon_4.png"), "face 4");
    writeBytes(file("icon_4_org.png"), "captured 4");
    openRing();
    recordEffects();
    runSlotCommand(1, 4);
    // Only the two existing files are set aside and later deleted; no other slot moves, and
    // data.ini is still written because the count changes.
    EXPECT_EQ(effectsWithRebuild(),
              (std::vector<std::string>{"write ~vqchange.zv", "rename icon_4.png ~vqgone.png",
                                        "rename icon_4_org.png ~vqgone_org.png", "write data.ini",
                                        "write ~vqchange.zv", "delete ~vqchange.zv", "delete ~vqgone.png",
                                        "delete ~vqgone_org.png", "rebuildRing"}));
    EXPECT_EQ(dataFiles(), std::vector<std::string>{"data.ini"});
    // Nine slots remain, all empty.
    EXPECT_EQ(names(), std::vector<std::string>(9, "leer"));
}

TEST_F(CommandsTest, FiveDeletionsFromTheDefaultsLeaveOneSlotAndRadius50)
{
    // From the defaults, six slots and radius 100, each deletion of slot 0 removes one slot and 10
    // from the radius: five deletions leave programs 0 and radius 50.
    openRing();
    for (int i = 0; i < 5; ++i)
        deleteSlot(0);
    EXPECT_EQ(settings.programs, 0);
    EXPECT_EQ(settings.radius, 50);
    EXPECT_EQ(readBytes(file("data.ini")), settingsBytes(Settings{0, 50, "skin1"}));
    EXPECT_EQ(slotTable.size(), 1u);

    std::filesystem::remove(file("data.ini"));
    // A sixth deletion empties the last slot in place, so programs and radius stay and data.ini is
    // not written again.
    deleteSlot(0);
    EXPECT_EQ(settings.programs, 0);
    EXPECT_EQ(settings.radius, 50);
    EXPECT_FALSE(exists("data.ini"));
}

// The added slot's count reaches the file at once: a binding made there
// must not lie beyond the count that the next start reads.
TEST_F(CommandsTest, AddingASlotWritesTheSettingsAndNothingElse)
{
    openRing();
    recordEffects();
    // Id 2 appends one empty slot: programs 5 to 6 and radius 100 to 110.
    runSlotCommand(2, 0);
    EXPECT_EQ(settings.programs, 6);
    EXPECT_EQ(settings.radius, 110);
    ASSERT_EQ(slotTable.size(), 7u);
    EXPECT_EQ(slotTable[6].face, EMPTY_MARKER);
    EXPECT_EQ(slotTable[6].name, "leer");
    // Only data.ini is written before the ring is rebuilt; the new slot has no files yet.
    EXPECT_EQ(effectsWithRebuild(), (std::vector<std::string>{"write data.ini", "rebuildRing"}));
    EXPECT_EQ(readBytes(file("data.ini")), settingsBytes(Settings{6, 110, "skin1"}));
    EXPECT_EQ(scriptedUi.controls[6].tooltip, "leer");
    // The ring window is twice the radius plus a 64 pixel button wide: 2 * 110 + 64 = 284.
    EXPECT_EQ(scriptedUi.windows[RING_WINDOW].rect.width, 2 * 110 + 64);

    EXPECT_EQ(runSlotCommand(3, 0), CommandResult::Quit);
    // Quitting writes nothing, so the add's data.ini write is still the only effect.
    EXPECT_EQ(fileEffects(), (std::vector<std::string>{"write data.ini"}));
}

TEST_F(CommandsTest, AddingBeyondTheTableLimitChangesNothing)
{
    // The radius is three below the int32 maximum, so any step applied here would show up in it.
    settings.programs = MAX_PROGRAMS;
    settings.radius = std::numeric_limits<std::int32_t>::max() - 3;
    allocateSlotTable();
    // At MAX_PROGRAMS, addSlot leaves the count, the radius and the table unchanged and makes no
    // UI call.
    addSlot();
    EXPECT_EQ(settings.programs, MAX_PROGRAMS);
    EXPECT_EQ(settings.radius, std::numeric_limits<std::int32_t>::max() - 3);
    EXPECT_EQ(slotTable.size(), static_cast<std::size_t>(MAX_PROGRAMS) + 1);
    EXPECT_TRUE(uiLog().empty());
}

TEST_F(CommandsTest, RadiusStepsSaturate)
{
    settings.programs = 1;
    settings.radius = std::numeric_limits<std::int32_t>::max() - 3;
    allocateSlotTable();
    clearSlot(0);
    clearSlot(1);
    openRing();
    // Adding 10 to max - 3 stops at the int32 maximum instead of wrapping.
    addSlot();
    EXPECT_EQ(settings.radius, std::numeric_limits<std::int32_t>::max());

    settings.radius = std::numeric_limits<std::int32_t>::min() + 3;
    // Subtracting 10 from min + 3 stops at the int32 minimum; the table goes from three slots back
    // to two, so programs is 1.
    deleteSlot(2);
    EXPECT_EQ(settings.radius, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(settings.programs, 1);
}

// Opens the ring before each test so the slot buttons exist for reassignment to repaint.
class ReassignTest : public CommandsTest {
protected:
    void SetUp() override
    {
        CommandsTest::SetUp();
        openRing();
    }
};

TEST_F(ReassignTest, AsksProgramOrFolderWithItsTexts)
{
    // Yes asks for a program file and No for a folder. No choices are scripted, so both choosers
    // return nothing and slot 0 stays empty with no files written.
    scriptedUi.boxAnswers = {BoxAnswer::Yes};
    reassignSlot(0);
    scriptedUi.boxAnswers = {BoxAnswer::No};
    reassignSlot(0);
    EXPECT_EQ(uiLog(),
              (std::vector<std::string>{
                  "messageBox Frage|Wollen sie ein Programm hinzuf\xFCgen? (Ja)\rAnsonsten k\xF6nnen sie einen Ordner "
                  "w\xE4hlen. (Nein)|yesno",
                  "chooseProgramFile Programm ausw\xE4hlen|",
                  "messageBox Frage|Wollen sie ein Programm hinzuf\xFCgen? (Ja)\rAnsonsten k\xF6nnen sie einen Ordner "
                  "w\xE4hlen. (Nein)|yesno",
                  "chooseFolder Ordner ausw\xE4hlen"}));
    EXPECT_EQ(slotTable[0].face, EMPTY_MARKER);
    EXPECT_TRUE(dataFiles().empty());
}

TEST_F(ReassignTest, BindsAProgramAndShowsIt)
{
    const std::string path = "C:\\Program Files\\Tool\\tool.exe";
    scriptedUi.shellIcons[path] = testIcon(32, 32);
    scriptedUi.boxAnswers = {BoxAnswer::Yes};
    scriptedUi.fileChoices = {path};
    // Id 0 reassigns the selected slot, here 3. The name is the last part of the path, and the 32
    // by 32 shell icon is shown on a 64 by 64 button.
    runSlotCommand(0, 3);
    EXPECT_EQ(slotTable[3].name, "tool.exe");
    EXPECT_EQ(slotTable[3].path, path);
    EXPECT_NE(pictureOf(EMPTY_LAYER), nullptr) << "an empty slot releases nothing";
    const std::vector<std::string> tail(scriptedUi.log.end() - 2, scriptedUi.log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"setControlPicture 3 64 64", "setControlTooltip 3 tool.exe"}));
    EXPECT_EQ(scriptedUi.controls[3].picture->pixels, pictureOf(slotTable[3].face)->pixels);
    // Reassigning saves neither the settings nor rebuilds the ring.
    EXPECT_FALSE(exists("data.ini"));
    EXPECT_TRUE(scriptedCalls("closeWindow").empty());
}

TEST_F(ReassignTest, FolderChoicesEndWithABackslash)
{
    struct Case {
        const char* chosen;
        const char* path;
        const char* name;
    } cases[] = {{"C:\\My Data", "C:\\My Data\\", "My Data"}, {"C:\\My Data\\", "C:\\My Data\\", "My Data"},
                 {"D:\\", "D:\\", "D:"}};
    for (const Case& c : cases) {
        scriptedUi.shellIcons[c.path] = testIcon(32, 32);
        scriptedUi.boxAnswers = {BoxAnswer::No};
        scriptedUi.folderChoices = {std::string(c.chosen)};
        reassignSlot(0);
        EXPECT_EQ(slotTable[0].path, c.path);
        EXPECT_EQ(slotTable[0].name, c.name);
        EXPECT_EQ(slotTable[0].isFolder, 1);
    }
    EXPECT_EQ(scriptedCalls("shellIconPicture"),
              (std::vector<std::string>{"shellIconPicture C:\\My Data\\", "shellIconPicture C:\\My Data\\",
                                        "shellIconPicture D:\\"}));
}

TEST_F(ReassignTest, ANewFaceReplacesTheOldOne)
{
    bind(0, "C:\\old.exe");
    const int oldFace = slotTable[0].face;
    scriptedUi.shellIcons["C:\\new.exe"] = testIcon(48, 48);
    scriptedUi.boxAnswers = {BoxAnswer::Yes};
    scriptedUi.fileChoices = {"C:\\new.exe"};
    // The old face's picture is released and a new face handle replaces it.
    reassignSlot(0);
    EXPECT_EQ(pictureOf(oldFace), nullptr);
    EXPECT_NE(slotTable[0].face, oldFace);
    EXPECT_NE(pictureOf(slotTable[0].face), nullptr);
    EXPECT_EQ(slotTable[0].name, "new.exe");
}

TEST_F(ReassignTest, CancelledAndSlashResultsChangeNothing)
{
    bind(0, "C:\\old.exe");
    const int oldFace = slotTable[0].face;
    const std::string descriptor = *readBytes(file("icon_0_p.zv"));
    scriptedUi.log.clear();
    recordEffects();

    scriptedUi.boxAnswers = {BoxAnswer::Yes, BoxAnswer::Yes, BoxAnswer::No, BoxAnswer::No};
    scriptedUi.fileChoices = {"", "/"};
    scriptedUi.folderChoices = {std::nullopt, std::string("/")};
    for (int i = 0; i < 3; ++i)
        reassignSlot(0);
    EXPECT_EQ(scriptedUi.folderChoices.size(), 1u);
    // Only the question boxes and choosers appear; no icon lookup or repaint follows a cancelled
    // or "/" result.
    for (const std::string& line : uiLog())
        EXPECT_TRUE(line.rfind("messageBox", 0) == 0 || line.rfind("choose", 0) == 0) << line;
    EXPECT_EQ(slotTable[0].face, oldFace);
    EXPECT_NE(pictureOf(oldFace), nullptr);
    EXPECT_TRUE(fileEffects().empty());
    EXPECT_EQ(*readBytes(file("icon_0_p.zv")), descriptor);
}

// The program chooser opens where the slot's program lies; for an empty or
// a folder slot in the Programs folder (asked for with no folder).
TEST_F(ReassignTest, TheProgramChooserOpensWhereTheSlotsProgramLies)
{
    bind(0, "C:\\Tools\\Edit\\edit.exe");
    bind(1, "D:\\Fotos\\");
    // Slot 0 opens in its program's folder with a trailing backslash. Slot 1 is a folder and slot
    // 2 is empty; for both, no folder is given.
    for (int slot : {0, 1, 2}) {
        scriptedUi.boxAnswers = {BoxAnswer::Yes};
        reassignSlot(slot);
    }
    EXPECT_EQ(scriptedCalls("chooseProgramFile"),
              (std::vector<std::string>{"chooseProgramFile Programm ausw\xE4hlen|C:\\Tools\\Edit\\",
                                        "chooseProgramFile Programm ausw\xE4hlen|",
                                        "chooseProgramFile Programm ausw\xE4hlen|"}));
}

// A path the code page cannot hold and without a short name comes back from
// the choosers with '?': it is said so, and nothing changes.
TEST_F(ReassignTest, AChosenPathTheCodePageCannotHoldIsReportedAndBindsNothing)
{
    bind(0, "C:\\old.exe");
    const SlotRecord before = slotTable[0];
    scriptedUi.log.clear();
    recordEffects();
    // Each call answers the question and then acknowledges an error box: Yes then Ok for the
    // program, No then Ok for the folder.
    scriptedUi.boxAnswers = {BoxAnswer::Yes, BoxAnswer::Ok, BoxAnswer::No, BoxAnswer::Ok};
    scriptedUi.fileChoices = {"C:\\Tools\\?odz.exe"};
    scriptedUi.folderChoices = {std::string("D:\\?\\")};
    reassignSlot(0);
    reassignSlot(0);
    const std::string refused = "messageBox Error|Der gew\xE4hlte Pfad enth\xE4lt Zeichen, die das Programm\r"
                                "nicht verarbeiten kann. Bitte benennen Sie ihn um!|ok";
    const std::vector<std::string> boxes = scriptedCalls("messageBox Error");
    EXPECT_EQ(boxes, (std::vector<std::string>{refused, refused}));
    // A refused path never reaches the icon lookup, so face, path and files stay as they were.
    EXPECT_TRUE(scriptedCalls("shellIconPicture").empty());
    EXPECT_EQ(slotTable[0].path, before.path);
    EXPECT_EQ(slotTable[0].face, before.face);
    EXPECT_TRUE(fileEffects().empty());
}

TEST_F(ReassignTest, ADeclinedAssignmentKeepsTheOldFace)
{
    bind(0, "C:\\old.exe");
    const SlotRecord before = slotTable[0];
    const std::vector<std::uint8_t> pixels = pictureOf(before.face)->pixels;
    scriptedUi.log.clear();
    recordEffects();

    // A virtual folder has no file-system path: the chooser result becomes "\".
    scriptedUi.boxAnswers = {BoxAnswer::No, BoxAnswer::Yes};
    // An empty folder result is turned into "\", which is declined without an icon lookup.
    // noicon.exe has no scripted shell icon, so it is declined after the lookup.
    scriptedUi.folderChoices = {std::string("")};
    scriptedUi.fileChoices = {"C:\\noicon.exe"};
    reassignSlot(0);
    reassignSlot(0);

    EXPECT_EQ(scriptedCalls("shellIconPicture"), (std::vector<std::string>{"shellIconPicture C:\\noicon.exe"}));
    EXPECT_EQ(slotTable[0].face, before.face);
    EXPECT_EQ(slotTable[0].name, before.name);
    EXPECT_EQ(slotTable[0].path, before.path);
    ASSERT_NE(pictureOf(before.face), nullptr);
    EXPECT_EQ(pictureOf(before.face)->pixels, pixels);
    // The button still shows the old pixels and tooltip, and no file was touched.
    EXPECT_EQ(scriptedUi.controls[0].picture->pixels, pixels);
    EXPECT_EQ(scriptedUi.controls[0].tooltip, "old.exe");
    EXPECT_TRUE(fileEffects().empty());
}
