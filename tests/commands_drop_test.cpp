#include "profile_fixture.h"

#include <map>

#include "app/main_loop.h"
#include "platform/files.h"
#include "commands/drop.h"
#include "commands/skin_chooser.h"
#include "commands/slot_menu.h"
#include "ring/ring_reveal.h"
#include "ring/ring_window.h"
#include "store/paths.h"
#include "ui_events.h"

using namespace fixture;

namespace {

const std::string NOTHING_TAKEN = "messageBox Error|Die abgelegten Dateien existieren nicht mehr\r"
                                  "oder ihr Name ist zu lang oder ung\xFCltig!|ok";

class DropTest : public SkinTest {
protected:
    std::filesystem::path stuff; // the files a user drags, outside the data folder
    std::string stuffPath;       // the same as a Windows path

    void SetUp() override
    {
        SkinTest::SetUp();
        stuff = dir / "Stuff";
        stuffPath = dir.string() + "\\Stuff";
        std::filesystem::create_directories(stuff);
        selectedSlot = 0;
        revealedFlag = 0;
        quitFlag = 0;
    }

    // A file or folder to drag, as its Windows path; it gets a shell icon.
    std::string item(const std::string& name, bool folder = false)
    {
        const std::filesystem::path p = stuff / name;
        if (folder)
            std::filesystem::create_directories(p);
        else
            writeBytes(p, "x");
        const std::string path = stuffPath + "\\" + name;
        scriptedUi.shellIcons[path] = testIcon(32, 32);
        scriptedUi.shellIcons[path + "\\"] = testIcon(32, 32);
        return path;
    }
    void openRing()
    {
        openAnchor();
        ::openRing(hiddenPosition().x, hiddenPosition().y);
        scriptedUi.log.clear();
        effects.clear();
    }
    std::vector<std::string> paths() const
    {
        std::vector<std::string> p;
        for (const SlotRecord& r : slotTable)
            p.push_back(r.path);
        return p;
    }
    // The drop as the main loop receives it.
    void drop(int slot, const std::vector<std::string>& items)
    {
        scriptedUi.events = {dropEvent(slot, items)};
        mainLoopPass();
    }
};

TEST_F(DropTest, ItemsOnAnEmptySlotFillTheRing)
{
    struct Case {
        const char* name;
        int programs;
        std::vector<int> bound;      // slots bound beforehand
        int slot;                    // where the items are dropped
        int count;                   // items dropped: a.exe, b.exe, ...
        std::vector<int> targets;    // where they end up, in order
        int programsAfter;
    } cases[] = {
        {"one program", 5, {}, 3, 1, {3}, 5},
        {"next empty slots in slot order, wrapping round", 5, {0, 3, 5}, 4, 3, {4, 1, 2}, 5},
        {"no empty slot left: new slots at the end", 5, {0, 1, 3, 4, 5}, 2, 3, {2, 6, 7}, 7},
        {"the only slot", 0, {}, 0, 2, {0, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCaseAfresh();
        settings = Settings{};
        settings.programs = c.programs;
        allocateSlotTable();
        for (int i = 0; i <= c.programs; ++i)
            clearSlot(i);
        for (int n : c.bound)
            bind(n, item("bound" + std::to_string(n) + ".exe"));
        const std::vector<std::string> before = paths();
        openRing();
        recordEffects();
        std::vector<std::string> items;
        for (int i = 0; i < c.count; ++i)
            items.push_back(item(std::string(1, static_cast<char>('a' + i)) + ".exe"));

        drop(c.slot, items);

        std::vector<std::string> expected = before;
        expected.resize(static_cast<std::size_t>(c.programsAfter) + 1);
        for (std::size_t i = 0; i < c.targets.size(); ++i)
            expected[c.targets[i]] = items[i];
        EXPECT_EQ(paths(), expected);
        EXPECT_EQ(settings.programs, c.programsAfter);
        EXPECT_EQ(settings.radius, 100 + 10 * (c.programsAfter - c.programs)) << "ten pixels a slot";
        for (std::size_t i = 0; i < c.targets.size(); ++i) {
            const int n = c.targets[i];
            // Path, CR LF, the name the path ends in, CR LF, the folder byte 0.
            const std::string name = std::string(1, static_cast<char>('a' + i)) + ".exe";
            EXPECT_EQ(slotTable[n].name, name);
            EXPECT_EQ(*dataFile("icon_" + std::to_string(n) + "_p.zv"),
                      stuffPath + "\\" + name + "\r\n" + name + "\r\n" + std::string(1, '\0'));
            EXPECT_EQ(scriptedUi.controls[n].tooltip, name);
            EXPECT_EQ(scriptedUi.controls[n].picture->pixels, pictureOf(slotTable[n].face)->pixels);
        }

        const std::vector<std::string> files = fileEffects();
        const std::size_t rebuilds = scriptedCalls("closeWindow 0").size();
        if (c.programsAfter == c.programs) {
            EXPECT_FALSE(exists("data.ini")) << "nothing added, nothing saved";
            EXPECT_EQ(rebuilds, 0u);
        } else {
            EXPECT_EQ(rebuilds, 1u) << "once per drop";
            EXPECT_EQ(*dataFile("data.ini"), "[General]\r\nprograms = " + std::to_string(c.programsAfter) +
                                                  "\r\nradius = " + std::to_string(100 + 10 * (c.programsAfter - c.programs)) +
                                                  "\r\nskin = skin1\r\n");
            // The settings are written before the first file of an added slot.
            const std::string firstAdded = "icon_" + std::to_string(c.programs + 1);
            const auto saved = std::find(files.begin(), files.end(), "write data.ini");
            const auto added = std::find_if(files.begin(), files.end(), [&](const std::string& e) {
                return e.find(firstAdded) != std::string::npos;
            });
            EXPECT_NE(added, files.end());
            EXPECT_LT(saved, added);
            EXPECT_EQ(scriptedUi.controls.size(), static_cast<std::size_t>(c.programsAfter) + 1);
        }
        watch.stop();
        scriptedUi.onCall = nullptr;
        effects.clear();
    }
}

TEST_F(DropTest, AFolderIsBoundWithItsBackslash)
{
    openRing();
    const std::string folder = item("My Docs", true);
    drop(1, {folder});
    EXPECT_EQ(slotTable[1].path, folder + "\\");
    EXPECT_EQ(slotTable[1].name, "My Docs");
    EXPECT_EQ(slotTable[1].isFolder, 1);
    EXPECT_EQ(scriptedUi.controls[1].tooltip, "My Docs");
}

TEST_F(DropTest, AtTheSlotCapItemsBeyondItAreLeftOff)
{
    // Only the records matter here: every slot but 0 counts as bound.
    settings.programs = MAX_PROGRAMS - 1;
    allocateSlotTable();
    for (int i = 1; i <= settings.programs; ++i)
        slotTable[i].path = "C:\\x.exe";
    clearSlot(0);
    openRing();
    const std::vector<std::string> items = {item("a.exe"), item("b.exe"), item("c.exe")};
    drop(0, items);
    EXPECT_EQ(settings.programs, 4999);
    EXPECT_EQ(slotTable.size(), 5000u);
    EXPECT_EQ(slotTable[0].path, items[0]);
    EXPECT_EQ(slotTable[4999].path, items[1]);
    EXPECT_FALSE(exists("icon_5000_p.zv"));
    EXPECT_EQ(*dataFile("data.ini"), "[General]\r\nprograms = 4999\r\nradius = 110\r\nskin = skin1\r\n");
    EXPECT_TRUE(scriptedCalls("messageBox").empty());

    // Full, with slot 0 empty again: a further drop binds its first item
    // there and adds no slot for the second.
    slotTable[0].path.clear();
    drop(0, {item("d.exe"), item("e.exe")});
    EXPECT_EQ(settings.programs, 4999);
    EXPECT_EQ(slotTable[0].path, stuffPath + "\\d.exe");
    const std::vector<std::string> bound = paths();
    EXPECT_EQ(std::count(bound.begin(), bound.end(), stuffPath + "\\e.exe"), 0);
}

TEST_F(DropTest, AddedSlotsThatCannotBeSavedAreNotBound)
{
    settings.programs = 0;
    allocateSlotTable();
    clearSlot(0);
    openRing();
    const std::vector<std::string> items = {item("a.exe"), item("b.exe")};
    failFileStep = [](FileStep, const std::string& path) { return path.find("data.ini") != std::string::npos; };
    drop(0, items);
    failFileStep = nullptr;
    EXPECT_EQ(settings.programs, 0);
    EXPECT_EQ(settings.radius, 100);
    EXPECT_EQ(paths(), std::vector<std::string>{items[0]});
    EXPECT_FALSE(exists("icon_1_p.zv"));
    EXPECT_TRUE(scriptedCalls("closeWindow 0").empty());
}

TEST_F(DropTest, ItemsOnAProgramSlotOpenWithItsProgram)
{
    openRing();
    const std::string program = item("Edit Tool.exe");
    bind(2, program);
    const std::string a = item("a b.txt");
    const std::string folder = item("Docs", true);
    struct Case {
        const char* name;
        std::vector<std::string> items;
        bool processStarts;
        std::vector<std::string> calls;
    } cases[] = {
        // From the program's own folder, as a click starts it.
        {"one item", {a}, true, {"createProcess \"" + program + "\" \"" + a + "\"|" + stuffPath + "\\"}},
        {"several items in the order dropped", {folder, a}, true,
         {"createProcess \"" + program + "\" \"" + folder + "\" \"" + a + "\"|" + stuffPath + "\\"}},
        {"the shell gets the same parameters when the program does not start", {a, folder}, false,
         {"createProcess \"" + program + "\" \"" + a + "\" \"" + folder + "\"|" + stuffPath + "\\",
          "shellExecute " + program + "|\"" + a + "\" \"" + folder + "\"|" + stuffPath + "\\"}},
    };
    for (const Case& c : cases) {
        scriptedUi.log.clear();
        scriptedUi.createProcessSucceeds = c.processStarts;
        drop(2, c.items);
        std::vector<std::string> calls = scriptedCalls("createProcess");
        for (const std::string& e : scriptedCalls("shellExecute"))
            calls.push_back(e);
        EXPECT_EQ(calls, c.calls) << c.name;
    }
    EXPECT_EQ(slotTable[2].path, program) << "the slot stays bound as it was";
    EXPECT_FALSE(exists("data.ini"));

    std::filesystem::remove(stuff / "Edit Tool.exe");
    scriptedUi.log.clear();
    drop(2, {a});
    EXPECT_EQ(scriptedCalls("messageBox"),
              std::vector<std::string>{"messageBox Error|Das Programm existiert nicht oder befindet\r"
                                       "sich auf einem nicht angeschlossenen Medium!|ok"});
    EXPECT_TRUE(scriptedCalls("createProcess").empty());
}

TEST_F(DropTest, TheCommandLineStopsAtWhatCreateProcessTakes)
{
    openRing();
    const std::string program = item("p.exe");
    bind(0, program);
    const std::string base = "\"" + program + "\"";
    // Each item adds its path, two quotes and a space; the items fill the line
    // to its last character and one more does not fit.
    std::vector<std::size_t> lengths;
    std::size_t room = COMMAND_LINE_LIMIT - 1 - base.size();
    while (room >= 2 * 223 + 40) {
        lengths.push_back(220);
        room -= 223;
    }
    lengths.push_back((room - 6) / 2);
    lengths.push_back(room - 6 - lengths.back());
    lengths.push_back(220);
    std::vector<std::string> items;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        std::string name = std::to_string(i) + "-";
        name += std::string(lengths[i] - stuffPath.size() - 1 - name.size(), 'n');
        items.push_back(item(name));
        ASSERT_EQ(items.back().size(), lengths[i]);
    }
    drop(0, items);
    const std::vector<std::string> calls = scriptedCalls("createProcess ");
    ASSERT_EQ(calls.size(), 1u);
    const std::string prefix = "createProcess ";
    const std::string line = calls[0].substr(prefix.size(), calls[0].rfind('|') - prefix.size());
    EXPECT_EQ(line.size(), 32766u) << "up to the last character, the terminating zero beyond";
    std::string expected = base;
    for (std::size_t i = 0; i + 1 < items.size(); ++i)
        expected += " \"" + items[i] + "\"";
    EXPECT_EQ(line, expected) << "every item but the last, which no longer fits";
}

TEST_F(DropTest, ItemsOnAFolderSlotAreCopiedIntoIt)
{
    openRing();
    const std::string folder = item("Target", true);
    bind(4, folder + "\\");
    const std::string a = item("a.txt");
    const std::string sub = item("Sub", true);
    revealedFlag = 1;
    scriptedUi.log.clear();
    drop(4, {a, sub});
    EXPECT_EQ(scriptedCalls("copyIntoFolder"),
              std::vector<std::string>{"copyIntoFolder " + folder + "\\|" + a + "|" + sub});
    EXPECT_TRUE(scriptedCalls("createProcess").empty());
    // The shell's progress and questions may stay for minutes: the ring goes
    // out of sight before them, and the next reveal brings it back.
    const std::vector<std::string> moves = scriptedCalls("moveWindow");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], "moveWindow 0 0 -264 264 264") << "above the screen";
    const auto log = scriptedUi.log;
    EXPECT_LT(std::find(log.begin(), log.end(), moves[0]) - log.begin(),
              std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("copyIntoFolder", 0) == 0; }) -
                  log.begin());
    EXPECT_EQ(revealedFlag, 0);

    std::filesystem::remove_all(stuff / "Target");
    scriptedUi.log.clear();
    drop(4, {a});
    EXPECT_EQ(scriptedCalls("messageBox"),
              std::vector<std::string>{"messageBox Error|Der Ordner existiert nicht oder befindet\r"
                                       "sich auf einem nicht angeschlossenen Medium!|ok"});
    EXPECT_TRUE(scriptedCalls("copyIntoFolder").empty());
}

TEST_F(DropTest, WhatCannotBeTakenIsSkipped)
{
    openRing();
    const std::string good = item("good.exe");
    const std::string vanished = item("gone.exe");
    std::filesystem::remove(stuff / "gone.exe");
    const std::string question = stuffPath + "\\caf?.exe"; // a name outside the code page
    writeBytes(stuff / "caf?.exe", "x");
    // A folder path that fits as dropped but not with its backslash, and a
    // file path one character longer than the limit.
    const std::string deep = std::string(PATH_LIMIT - 1 - stuffPath.size() - 2 - 60, 'd');
    std::filesystem::create_directories(stuff / deep / std::string(60, 'e'));
    writeBytes(stuff / deep / std::string(61, 'f'), "x");
    const std::string folderTooLong = stuffPath + "\\" + deep + "\\" + std::string(60, 'e');
    const std::string fileTooLong = stuffPath + "\\" + deep + "\\" + std::string(61, 'f');
    ASSERT_EQ(folderTooLong.size() + 1, 260u);
    ASSERT_EQ(fileTooLong.size(), 260u);
    scriptedUi.shellIcons[folderTooLong + "\\"] = testIcon(32, 32);
    scriptedUi.shellIcons[fileTooLong] = testIcon(32, 32);

    struct Case {
        const char* name;
        std::vector<std::string> items;
        std::vector<std::string> boxes;
        std::string slot0;
    } cases[] = {
        {"none of them", {vanished, question, folderTooLong, fileTooLong, ""}, {NOTHING_TAKEN}, ""},
        {"the good one among them", {question, vanished, good, folderTooLong, fileTooLong}, {}, good},
    };
    for (const Case& c : cases) {
        scriptedUi.log.clear();
        drop(0, c.items);
        EXPECT_EQ(scriptedCalls("messageBox"), c.boxes) << c.name;
        EXPECT_EQ(slotTable[0].path, c.slot0) << c.name;
        EXPECT_EQ(scriptedCalls("setControl").size(), c.slot0.empty() ? 0u : 2u) << c.name;
    }
    EXPECT_EQ(paths(), (std::vector<std::string>{good, "", "", "", "", ""}));
    EXPECT_EQ(dataFiles(), (std::vector<std::string>{"icon_0.png", "icon_0_org.png", "icon_0_p.zv"}));
}

TEST_F(DropTest, ADropOutsideTheSlotsOrDuringTheSkinChooserChangesNothing)
{
    installBuiltinSkinFiles();
    openRing();
    const std::string a = item("a.exe");
    const int cancel = settings.programs + 4;
    // The chooser waits for its own events and passes over a drop.
    scriptedUi.events = {menuEvent(5), dropEvent(0, {a}), controlEvent(cancel, ClickKind::LeftClick)};
    mainLoopPass();
    mainLoopPass();
    drop(-1, {a});
    drop(settings.programs + 1, {a});
    EXPECT_EQ(paths(), std::vector<std::string>(6, ""));
    EXPECT_TRUE(dataFiles().empty());
    EXPECT_TRUE(scriptedCalls("messageBox").empty());
    EXPECT_TRUE(scriptedUi.events.empty());
}

} // namespace
