// Commands that change several files, with each single file step failing in
// turn, and with the process dying after each step (that step and every later
// one fail): what memory, the ring and the next start see.
#include "profile_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>

#include "app/main_loop.h"
#include "app/startup.h"
#include "commands/bind_slot.h"
#include "commands/drop.h"
#include "commands/skin_switch.h"
#include "commands/slot_menu.h"
#include "platform/files.h"
#include "ring/ring_reveal.h"
#include "ring/ring_window.h"
#include "skin/face.h"
#include "skin/skin_layers.h"
#include "store/journal.h"
#include "store/paths.h"
#include "ui_events.h"

using namespace fixture;

namespace {

using Snapshot = std::map<std::string, std::string>; // data file name -> bytes

// The program's own start, as a new process on the files as they lie, up to
// its loop's first wait; there it ends at once, as if killed, and memory holds
// what that start read and shows: settings, slots, faces and the ring.
void startAsANewProcess()
{
    struct LoopReached {};
    const std::function<void(const std::string&)> before = scriptedUi.onCall;
    const auto events = scriptedUi.events;
    scriptedUi.events.clear();
    bool reached = false;
    scriptedUi.onCall = [&reached](const std::string& line) {
        if (line.rfind("waitEvent", 0) == 0) {
            reached = true;
            throw LoopReached{};
        }
    };
    try {
        startup();
    } catch (const LoopReached&) {
    } catch (const ProcessEnded& ended) {
        ADD_FAILURE() << "the start ended the process with " << ended.exitCode;
    }
    scriptedUi.onCall = before;
    scriptedUi.events = events;
    EXPECT_TRUE(reached) << "the start reached its loop";
}

class FileFaultsTest : public SkinTest {
protected:
    void TearDown() override
    {
        failFileStep = nullptr;
        SkinTest::TearDown();
    }

    // Slots 0..count-1 bound to app<i>.exe with icons of different sizes, so
    // that every slot's files differ; the ring open and the settings saved.
    void bindSlots(int count)
    {
        failFileStep = nullptr;
        for (const std::string& name : dataFiles())
            std::filesystem::remove(file(name));
        releaseAllPictures();
        useBuiltinSkin(1);
        settings = Settings{count - 1, 130, "skin1"};
        allocateSlotTable();
        for (int i = 0; i < count; ++i)
            bind(i, appPath(i), 16 + 4 * i);
        ASSERT_TRUE(saveSettings());
        openAnchor();
        openRing(hiddenPosition().x, hiddenPosition().y);
        scriptedUi.log.clear();
    }
    static std::string appPath(int i) { return "C:\\Apps\\app" + std::to_string(i) + ".exe"; }

    Snapshot snapshot() const
    {
        Snapshot files;
        for (const std::string& name : dataFiles())
            files[name] = *readBytes(file(name));
        return files;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> n;
        for (const SlotRecord& r : slotTable)
            n.push_back(r.name);
        return n;
    }
    std::vector<std::string> temporaries() const
    {
        std::vector<std::string> found;
        for (const std::string& name : dataFiles())
            if (name.rfind(TEMPORARY_PREFIX, 0) == 0)
                found.push_back(name);
        return found;
    }

    // Counts the steps of the next command; makes step `failAt` (from 1) fail,
    // and with `dying` every step after it too.
    void injectFault(int failAt, bool dying)
    {
        steps = 0;
        failFileStep = [this, failAt, dying](FileStep, const std::string&) {
            ++steps;
            return dying ? steps >= failAt : steps == failAt;
        };
    }

    // The next start, as far as the slots go.
    std::vector<std::string> namesAtNextStart()
    {
        failFileStep = nullptr;
        startAsANewProcess();
        EXPECT_FALSE(findEntry(journalFilePath()).found) << "the start resolved every change";
        return names();
    }

    // Every descriptor on disk comes with pictures of its own binding or with none:
    // the files of slot n are traced back to the slot they were made for.
    void expectNoBindingWithOthersFiles(const Snapshot& made, const Snapshot& now, int failAt)
    {
        std::map<std::string, std::string> origin; // bytes -> "<kind> <slot>"
        for (const auto& [name, bytes] : made) {
            const std::size_t digits = name.find_first_of("0123456789");
            if (name.rfind("icon_", 0) == 0)
                origin[bytes] = name.substr(digits, name.find_first_not_of("0123456789", digits) - digits);
        }
        for (int n = 0; n <= 9; ++n) {
            const std::string index = std::to_string(n);
            auto descriptor = now.find("icon_" + index + "_p.zv");
            if (descriptor == now.end())
                continue;
            const std::string owner = origin[descriptor->second];
            for (const std::string& picture : {"icon_" + index + ".png", "icon_" + index + "_org.png"}) {
                auto it = now.find(picture);
                if (it != now.end()) {
                    EXPECT_EQ(origin[it->second], owner) << picture << " after step " << failAt;
                }
            }
        }
    }

    // The files without the temporaries that a change may leave for later removal.
    Snapshot slotFilesOnDisk() const
    {
        Snapshot files = snapshot();
        for (auto it = files.begin(); it != files.end();)
            it = it->first.rfind(TEMPORARY_PREFIX, 0) == 0 ? files.erase(it) : std::next(it);
        return files;
    }

    // What memory shows for every bound slot is what its face file holds.
    void expectFacesAsOnDisk(const std::string& trace) const
    {
        for (std::size_t n = 0; n < slotTable.size(); ++n) {
            const Picture* face = pictureOf(slotTable[n].face);
            if (slotTable[n].face == EMPTY_MARKER || !face)
                continue;
            const std::optional<Picture> onDisk = loadPicture(faceFilePath(static_cast<int>(n)));
            ASSERT_TRUE(onDisk) << "slot " << n << ", " << trace;
            EXPECT_EQ(face->pixels, onDisk->pixels) << "slot " << n << ", " << trace;
        }
    }

    // Counts the steps of a command run with step `failAt` failing.
    template <class Command>
    int stepsWithFailureAt(int failAt, Command command)
    {
        injectFault(failAt, false);
        command();
        failFileStep = nullptr;
        return steps;
    }

    int steps = 0;
};

// Slots a and b swapped as a drag onto the ring at the pointer makes it.
void dragSlot(int a, int b)
{
    revealedFlag = 1;
    scriptedUi.events = {slotDragEvent(a, b)};
    scriptedUi.ctrlStates = {1, 1};
    mainLoopPass();
}

TEST_F(FileFaultsTest, ADeletionFailingAtAnyStepIsCompleteOrLeavesEverythingAsItWas)
{
    bindSlots(4);
    injectFault(0, false);
    deleteSlot(1);
    const int total = steps;
    ASSERT_GT(total, 10);
    EXPECT_EQ(names(), (std::vector<std::string>{"app0.exe", "app2.exe", "app3.exe"}));

    for (int failAt = 1; failAt <= total; ++failAt) {
        bindSlots(4);
        const Snapshot before = snapshot();
        const Settings saved = settings;
        const std::vector<std::string> namesBefore = names();
        injectFault(failAt, false);
        deleteSlot(1);
        failFileStep = nullptr;

        const bool deleted = settings.programs == 2;
        if (!deleted) {
            EXPECT_EQ(snapshot(), before) << "step " << failAt;
            EXPECT_EQ(settings.programs, saved.programs) << "step " << failAt;
            EXPECT_EQ(settings.radius, saved.radius) << "step " << failAt;
            EXPECT_EQ(names(), namesBefore) << "step " << failAt;
            EXPECT_TRUE(scriptedCalls("closeWindow").empty()) << "ring rebuilt after step " << failAt;
            EXPECT_EQ(scriptedUi.controls.count(3), 1u) << "step " << failAt;
            EXPECT_EQ(scriptedUi.controls[1].tooltip, "app1.exe") << "step " << failAt;
        } else {
            const Snapshot after = snapshot();
            EXPECT_EQ(names(), (std::vector<std::string>{"app0.exe", "app2.exe", "app3.exe"})) << "step " << failAt;
            EXPECT_EQ(after.at("data.ini"), settingsBytes(Settings{2, 120, "skin1"})) << "step " << failAt;
            for (const char* kind : {".png", "_org.png", "_p.zv"}) {
                const std::string k(kind);
                EXPECT_EQ(after.at("icon_0" + k), before.at("icon_0" + k)) << "step " << failAt;
                EXPECT_EQ(after.at("icon_1" + k), before.at("icon_2" + k)) << "step " << failAt;
                EXPECT_EQ(after.at("icon_2" + k), before.at("icon_3" + k)) << "step " << failAt;
                EXPECT_EQ(after.count("icon_3" + k), 0u) << "step " << failAt;
            }
            EXPECT_EQ(scriptedUi.controls.count(3), 0u) << "step " << failAt;
            EXPECT_EQ(scriptedUi.controls[1].tooltip, "app2.exe") << "step " << failAt;
            // Only what could not be removed stays, for the next start to remove:
            // the journal and, while it stays, the set-aside files.
            EXPECT_LE(temporaries().size(), 4u) << "step " << failAt;
        }
        const std::vector<std::string> ringNames = names();
        EXPECT_EQ(namesAtNextStart(), ringNames) << "step " << failAt;
    }
}

TEST_F(FileFaultsTest, DeletingTheOnlySlotFailingAtAnyStepKeepsItOrEmptiesIt)
{
    bindSlots(1);
    injectFault(0, false);
    deleteSlot(0);
    const int total = steps;
    for (int failAt = 1; failAt <= total; ++failAt) {
        bindSlots(1);
        const Snapshot before = snapshot();
        injectFault(failAt, false);
        deleteSlot(0);
        failFileStep = nullptr;
        if (slotTable[0].name == "app0.exe") {
            EXPECT_EQ(snapshot(), before) << "step " << failAt;
            EXPECT_EQ(scriptedUi.controls[0].tooltip, "app0.exe") << "step " << failAt;
        } else {
            EXPECT_EQ(slotTable[0].face, EMPTY_MARKER) << "step " << failAt;
            EXPECT_EQ(scriptedUi.controls[0].tooltip, "leer") << "step " << failAt;
            EXPECT_FALSE(exists("icon_0_p.zv")) << "step " << failAt;
        }
        const std::vector<std::string> ringNames = names();
        EXPECT_EQ(namesAtNextStart(), ringNames) << "step " << failAt;
    }
}

// The process really ends before step `killAt` of `command`: a child process
// runs it and leaves at once, with no undo and no clean-up.
template <class Command>
void killedBeforeStep(int killAt, Command command)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int steps = 0;
        failFileStep = [&steps, killAt](FileStep, const std::string&) {
            if (++steps == killAt)
                _exit(0);
            return false;
        };
        command();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
}

TEST_F(FileFaultsTest, ACommandKilledBeforeAnyStepLosesNoBindingAndMixesNoFiles)
{
    const std::string newPath = "C:\\Apps\\other.exe";
    const std::vector<std::string> old = {"app0.exe", "app1.exe", "app2.exe", "app3.exe"};
    struct Case {
        const char* what;
        std::function<void()> command;
        std::vector<std::vector<std::string>> outcomes; // beside the old ring
    } cases[] = {
        {"deletion of slot 1", [] { deleteSlot(1); }, {{"app0.exe", "app2.exe", "app3.exe"}}},
        {"reassignment of slot 2",
         [&] { assignSlot(newPath, 2); },
         {{"app0.exe", "app1.exe", "other.exe", "app3.exe"}, {"app0.exe", "app1.exe", "leer", "app3.exe"}}},
        {"swap of slots 1 and 2", [] { dragSlot(1, 2); }, {{"app0.exe", "app2.exe", "app1.exe", "app3.exe"}}},
    };
    for (const Case& c : cases) {
        bindSlots(4);
        const Snapshot made = snapshot();
        scriptedUi.shellIcons[newPath] = testIcon(40, 40);
        injectFault(0, false);
        c.command();
        const int total = steps;
        for (int killAt = 1; killAt <= total + 1; ++killAt) {
            SCOPED_TRACE(std::string(c.what) + " killed before step " + std::to_string(killAt));
            bindSlots(4);
            scriptedUi.shellIcons[newPath] = testIcon(40, 40);
            killedBeforeStep(killAt, c.command);
            const std::vector<std::string> next = namesAtNextStart();
            EXPECT_TRUE(next == old || std::find(c.outcomes.begin(), c.outcomes.end(), next) != c.outcomes.end())
                << ::testing::PrintToString(next);
            expectNoBindingWithOthersFiles(made, snapshot(), killAt);
        }
    }
}

TEST_F(FileFaultsTest, ADeletionDyingAfterAnyStepLosesNoBindingAndMixesNoFiles)
{
    bindSlots(4);
    const Snapshot made = snapshot();
    injectFault(0, false);
    deleteSlot(1);
    const int total = steps;
    for (int failAt = 1; failAt <= total + 1; ++failAt) {
        bindSlots(4);
        injectFault(failAt, true);
        deleteSlot(1);
        const std::vector<std::string> next = namesAtNextStart();
        const Snapshot now = snapshot();
        for (const char* kept : {"app0.exe", "app2.exe", "app3.exe"})
            EXPECT_EQ(std::count(next.begin(), next.end(), kept), 1) << kept << " after step " << failAt;
        expectNoBindingWithOthersFiles(made, now, failAt);
        // Every binding keeps its order.
        std::vector<std::string> bound;
        for (const std::string& name : next)
            if (name != "leer")
                bound.push_back(name);
        EXPECT_TRUE(std::is_sorted(bound.begin(), bound.end())) << "after step " << failAt;
    }
}

TEST_F(FileFaultsTest, AReassignmentDyingAfterAnyStepShowsTheOldBindingTheNewOneOrAnEmptySlot)
{
    bindSlots(2);
    const std::string newPath = "C:\\Apps\\other.exe";
    scriptedUi.shellIcons[newPath] = testIcon(40, 40);
    const Snapshot made = snapshot();
    injectFault(0, false);
    ASSERT_TRUE(assignSlot(newPath, 1));
    failFileStep = nullptr;
    const int total = steps;
    const Snapshot assigned = snapshot();

    for (int failAt = 1; failAt <= total + 1; ++failAt) {
        bindSlots(2);
        injectFault(failAt, true);
        assignSlot(newPath, 1);
        const std::vector<std::string> next = namesAtNextStart();
        EXPECT_TRUE(next[1] == "app1.exe" || next[1] == "other.exe" || next[1] == "leer")
            << next[1] << " after step " << failAt;
        EXPECT_EQ(next[0], "app0.exe");
        const Snapshot now = snapshot();
        if (next[1] == "app1.exe") {
            EXPECT_EQ(now.at("icon_1.png"), made.at("icon_1.png")) << "after step " << failAt;
            EXPECT_EQ(now.at("icon_1_org.png"), made.at("icon_1_org.png")) << "after step " << failAt;
        } else if (next[1] == "other.exe") {
            EXPECT_EQ(now.at("icon_1.png"), assigned.at("icon_1.png")) << "after step " << failAt;
            EXPECT_EQ(now.at("icon_1_org.png"), assigned.at("icon_1_org.png")) << "after step " << failAt;
        }
    }
}

TEST_F(FileFaultsTest, AReassignmentFailingAtAnyStepIsCompleteOrLeavesEverythingAsItWas)
{
    const std::string newPath = "C:\\Apps\\other.exe";
    bindSlots(3);
    scriptedUi.shellIcons[newPath] = testIcon(40, 40);
    const int total = stepsWithFailureAt(0, [&] { assignSlot(newPath, 1); });
    const Snapshot assigned = slotFilesOnDisk();
    ASSERT_GT(total, 12);

    for (int failAt = 1; failAt <= total; ++failAt) {
        SCOPED_TRACE("step " + std::to_string(failAt));
        bindSlots(3);
        scriptedUi.shellIcons[newPath] = testIcon(40, 40);
        const Snapshot before = snapshot();
        const int oldFace = slotTable[1].face;
        injectFault(failAt, false);
        const bool bound = assignSlot(newPath, 1);
        failFileStep = nullptr;
        if (bound) {
            EXPECT_EQ(names(), (std::vector<std::string>{"app0.exe", "other.exe", "app2.exe"}));
            EXPECT_EQ(slotFilesOnDisk(), assigned);
        } else {
            EXPECT_EQ(names(), (std::vector<std::string>{"app0.exe", "app1.exe", "app2.exe"}));
            EXPECT_EQ(slotTable[1].face, oldFace);
            EXPECT_EQ(snapshot(), before);
        }
        expectFacesAsOnDisk("assigned: " + std::to_string(bound));
        const std::vector<std::string> ringNames = names();
        EXPECT_EQ(namesAtNextStart(), ringNames);
    }
}

// A slot file held open by another program refuses to be moved or deleted:
// the command changes no file, no binding and no count, and the next start
// shows the same ring.
TEST_F(FileFaultsTest, ACommandWithASlotFileHeldElsewhereChangesNothing)
{
    const std::string newPath = "C:\\Apps\\other.exe";
    const std::vector<std::string> old = {"app0.exe", "app1.exe", "app2.exe", "app3.exe"};
    struct Case {
        const char* command;
        const char* held;
    } cases[] = {
        {"deletion", "icon_1_p.zv"},     {"deletion", "icon_1.png"},  {"deletion", "icon_1_org.png"},
        {"deletion", "icon_2.png"},      {"deletion", "icon_3_org.png"}, {"deletion", "icon_3_p.zv"},
        {"reassignment", "icon_1_p.zv"}, {"reassignment", "icon_1.png"}, {"reassignment", "icon_1_org.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " with " + c.held + " held");
        bindSlots(4);
        scriptedUi.shellIcons[newPath] = testIcon(40, 40);
        const Snapshot before = snapshot();
        const std::string held = dataFolderPath() + c.held;
        failFileStep = [&held](FileStep step, const std::string& path) {
            return (step == FileStep::Rename || step == FileStep::Delete) && path == held;
        };
        if (std::string(c.command) == "deletion") {
            deleteSlot(1);
        } else {
            EXPECT_FALSE(assignSlot(newPath, 1));
        }
        failFileStep = nullptr;
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(settings.programs, 3);
        EXPECT_EQ(names(), old);
        EXPECT_TRUE(scriptedCalls("closeWindow").empty());
        expectFacesAsOnDisk(c.held);
        EXPECT_EQ(namesAtNextStart(), old);
    }
}

// A first step fails, and then one step of taking the change back is refused
// too: the change stays in the journal; memory keeps the old state, no other
// change runs while the refusal lasts, and the next command or start takes
// the change back completely.
TEST_F(FileFaultsTest, AChangeWhoseUndoIsRefusedLosesNothing)
{
    const std::string newPath = "C:\\Apps\\other.exe";
    for (const bool deleting : {true, false}) {
        auto command = [&] {
            if (deleting)
                deleteSlot(1);
            else
                assignSlot(newPath, 2);
        };
        bindSlots(4);
        scriptedUi.shellIcons[newPath] = testIcon(40, 40);
        const int total = stepsWithFailureAt(0, command);
        for (int failAt = 1; failAt <= total; ++failAt) {
            bindSlots(4);
            scriptedUi.shellIcons[newPath] = testIcon(40, 40);
            const int run = stepsWithFailureAt(failAt, command);
            for (int refusedAt = failAt + 1; refusedAt <= run; ++refusedAt) {
                SCOPED_TRACE((deleting ? "deletion, step " : "reassignment, step ") + std::to_string(failAt) +
                             " failing, step " + std::to_string(refusedAt) + " refused");
                bindSlots(4);
                scriptedUi.shellIcons[newPath] = testIcon(40, 40);
                const Snapshot before = slotFilesOnDisk();
                const std::vector<std::string> namesBefore = names();
                steps = 0;
                std::string refusedPath;
                failFileStep = [&](FileStep, const std::string& path) {
                    ++steps;
                    if (steps == refusedAt)
                        refusedPath = path;
                    return steps == failAt || steps == refusedAt;
                };
                command();
                const bool changed = names() != namesBefore;
                // While the refused file stays refused, no other change runs.
                failFileStep = [&](FileStep, const std::string& path) { return path == refusedPath; };
                const Snapshot stuck = slotFilesOnDisk();
                const std::vector<std::string> namesStuck = names();
                if (findEntry(journalFilePath()).found) {
                    deleteSlot(0);
                    EXPECT_EQ(names(), namesStuck);
                    EXPECT_EQ(slotFilesOnDisk(), stuck);
                }
                failFileStep = nullptr;
                EXPECT_TRUE(resolvePendingChange());
                if (!changed) {
                    EXPECT_EQ(slotFilesOnDisk(), before);
                    EXPECT_EQ(namesAtNextStart(), namesBefore);
                } else {
                    EXPECT_EQ(namesAtNextStart(), namesStuck);
                }
            }
        }
    }
}

// The process really ends at any step of a command, also while it takes a
// failed change back: the next start has the whole old state or the whole new one.
TEST_F(FileFaultsTest, AChangeKilledAtAnyStepEvenWhileTakenBackIsWholeAtTheNextStart)
{
    const std::string newPath = "C:\\Apps\\other.exe";
    const std::vector<std::string> old = {"app0.exe", "app1.exe", "app2.exe"};
    for (const int kind : {0, 1, 2, 3}) {
        const std::vector<std::string> changed =
            kind == 0   ? std::vector<std::string>{"app0.exe", "app2.exe"}
            : kind == 1 ? std::vector<std::string>{"app0.exe", "app1.exe", "other.exe"}
            : kind == 3 ? std::vector<std::string>{"app2.exe", "app1.exe", "app0.exe"}
                        : old;
        auto command = [&] {
            if (kind == 0)
                deleteSlot(1);
            else if (kind == 1)
                assignSlot(newPath, 2);
            else if (kind == 2)
                switchSkin("skin2");
            else
                dragSlot(0, 2); // a swap, whose renames pass through the set-aside names
        };
        installBuiltinSkinFiles();
        bindSlots(3);
        scriptedUi.shellIcons[newPath] = testIcon(40, 40);
        const int total = stepsWithFailureAt(0, command);
        const Snapshot afterChange = slotFilesOnDisk();
        for (int failAt = 0; failAt <= total; ++failAt) {
            const int run = failAt == 0 ? total : stepsWithFailureAt(failAt, command);
            for (int killAt = failAt + 1; killAt <= run + 1; ++killAt) {
                SCOPED_TRACE("command " + std::to_string(kind) + ", step " + std::to_string(failAt) +
                             " failing, killed before step " + std::to_string(killAt));
                bindSlots(3);
                scriptedUi.shellIcons[newPath] = testIcon(40, 40);
                const Snapshot before = snapshot();
                const pid_t child = fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    int step = 0;
                    failFileStep = [&](FileStep, const std::string&) {
                        if (++step == killAt)
                            _exit(0);
                        return step == failAt;
                    };
                    command();
                    _exit(0);
                }
                int status = 0;
                ASSERT_EQ(waitpid(child, &status, 0), child);
                const std::vector<std::string> next = namesAtNextStart();
                const bool isOld = kind == 2 ? settings.skin == "skin1" : next == old;
                EXPECT_TRUE(isOld || next == changed) << ::testing::PrintToString(next);
                EXPECT_EQ(slotFilesOnDisk(), isOld ? before : afterChange) << "old: " << isOld;
            }
        }
    }
}

TEST_F(FileFaultsTest, AnUnreadableSettingsFileIsNeitherReplacedNorOverwritten)
{
    makeDataFolder();
    // Opens and lists like a file, but every read fails.
    std::filesystem::create_symlink("/proc/self/mem", file("data.ini"));
    loadSettings();
    EXPECT_EQ(settings.programs, 5);
    EXPECT_EQ(settings.radius, 100);
    EXPECT_EQ(settings.skin, "skin1");
    settings.programs = 7;
    EXPECT_FALSE(saveSettings());
    EXPECT_TRUE(std::filesystem::is_symlink(file("data.ini")));

    // A readable file at the next start is written again.
    std::filesystem::remove(file("data.ini"));
    writeBytes(file("data.ini"), settingsBytes(Settings{9, 190, "skin2"}));
    loadSettings();
    EXPECT_EQ(settings.programs, 9);
    settings.programs = 10;
    EXPECT_TRUE(saveSettings());
    EXPECT_EQ(readBytes(file("data.ini")), settingsBytes(Settings{10, 190, "skin2"}));
    // So is a missing one.
    std::filesystem::remove(file("data.ini"));
    loadSettings();
    EXPECT_TRUE(saveSettings());
    EXPECT_EQ(readBytes(file("data.ini")), settingsBytes(Settings{}));
}

TEST_F(FileFaultsTest, ASaveThatFailsSaysSoAndKeepsTheOldFile)
{
    makeDataFolder();
    const std::string old = settingsBytes(Settings{7, 170, "old"});
    writeBytes(file("data.ini"), old);
    loadSettings();
    failFileStep = [](FileStep step, const std::string&) { return step == FileStep::Replace; };
    EXPECT_FALSE(saveSettings());
    failFileStep = nullptr;
    EXPECT_EQ(readBytes(file("data.ini")), old);
    EXPECT_TRUE(temporaries().empty());
}

TEST_F(FileFaultsTest, ASwapFailingAtAnyStepIsCompleteOrLeavesEverythingAsItWas)
{
    // Four slots, the last one empty.
    const auto prepare = [this] {
        bindSlots(4);
        for (const char* kind : {".png", "_org.png", "_p.zv"})
            std::filesystem::remove(file(std::string("icon_3") + kind));
        releaseFace(3);
        clearSlot(3);
        setSlotPicture(3);
        setSlotTooltip(3);
    };
    for (const int other : {2, 3}) { // a bound slot, an empty one
        SCOPED_TRACE("slot 0 onto slot " + std::to_string(other));
        prepare();
        const int total = stepsWithFailureAt(0, [&] { dragSlot(0, other); });
        ASSERT_GT(total, 6);
        for (int failAt = 1; failAt <= total; ++failAt) {
            prepare();
            scriptedUi.log.clear();
            const Snapshot before = slotFilesOnDisk();
            const std::vector<std::string> namesBefore = names();
            stepsWithFailureAt(failAt, [&] { dragSlot(0, other); });
            const std::string trace = "step " + std::to_string(failAt);
            const bool swapped = slotTable[0].name == namesBefore[other];
            const Snapshot now = slotFilesOnDisk();
            std::vector<std::string> expected = namesBefore;
            if (swapped) {
                std::swap(expected[0], expected[other]);
                for (const char* kind : {".png", "_org.png", "_p.zv"}) {
                    const std::string k(kind);
                    const std::string a = "icon_0" + k, b = "icon_" + std::to_string(other) + k;
                    EXPECT_EQ(now.count(a) ? now.at(a) : "", before.count(b) ? before.at(b) : "") << a << ", " << trace;
                    EXPECT_EQ(now.count(b) ? now.at(b) : "", before.count(a) ? before.at(a) : "") << b << ", " << trace;
                }
            } else {
                EXPECT_EQ(now, before) << trace;
                EXPECT_TRUE(scriptedCalls("setControl").empty()) << trace;
            }
            EXPECT_EQ(names(), expected) << trace;
            EXPECT_EQ(scriptedUi.controls[0].tooltip, expected[0]) << trace;
            EXPECT_EQ(scriptedUi.controls[other].tooltip, expected[other]) << trace;
            expectFacesAsOnDisk(trace);
            EXPECT_EQ(namesAtNextStart(), expected) << trace;
        }
    }
}

TEST_F(FileFaultsTest, APlanWhoseProgressTheNamesCannotTellIsRefusedBeforeAnyStep)
{
    // Renamed in place, a swap leaves the same names before and after it.
    bindSlots(2);
    const Snapshot before = snapshot();
    const std::string folder = dataFolderPath();
    FileChange cycle;
    cycle.moves = {{folder + "icon_0.png", folder + "~vqx.png"},
                   {folder + "icon_1.png", folder + "icon_0.png"},
                   {folder + "~vqx.png", folder + "icon_1.png"}};
    FileChange twice; // one name filled twice
    twice.moves = {{folder + "icon_0.png", folder + "~vqx.png"}, {folder + "~vqx.png", folder + "~vqy.png"},
                   {folder + "icon_1.png", folder + "~vqx.png"}};
    for (FileChange* change : {&cycle, &twice}) {
        injectFault(0, false);
        EXPECT_FALSE(startFileChange(*change));
        EXPECT_EQ(steps, 0);
        EXPECT_EQ(snapshot(), before);
    }
}

// What the user sees: the names of the slots and the skin.
struct Ring {
    std::vector<std::string> names;
    std::string skin;
    bool operator==(const Ring&) const = default;
};

std::string printRing(const Ring& r) { return ::testing::PrintToString(r.names) + " " + r.skin; }

// Pairs of faults and kills, each followed by another command and a start:
// the ring always equals what the next start shows, and every change of it
// is a whole command applied to what the user saw.
class RingAsOnDiskTest : public FileFaultsTest {
protected:
    enum Command { Swap, Deletion, Reassignment, SkinSwitch, FillingDrop, Restart };
    static constexpr Command COMMANDS[] = {Swap, Deletion, Reassignment, SkinSwitch, FillingDrop};
    static const char* commandName(Command c)
    {
        static const char* const names[] = {"swap", "deletion", "reassignment", "skin switch", "filling drop",
                                            "restart"};
        return names[c];
    }
    const std::string newPath = "C:\\Apps\\other.exe";
    std::vector<std::string> items;
    // The slot the drop goes to: empty after prepare().
    static constexpr std::size_t DROP_SLOT = 3;

    // Slots 0 to 2 bound, slot 3 empty; both skins installed; two files to drop.
    void prepare()
    {
        installBuiltinSkinFiles();
        bindSlots(4);
        for (const char* kind : {".png", "_org.png", "_p.zv"})
            std::filesystem::remove(file(std::string("icon_3") + kind));
        releaseFace(3);
        clearSlot(3);
        setSlotPicture(3);
        setSlotTooltip(3);
        scriptedUi.shellIcons[newPath] = testIcon(40, 40);
        std::filesystem::create_directories(dir / "Stuff");
        items.clear();
        for (const char* name : {"d0.txt", "d1.txt"}) {
            writeBytes(dir / "Stuff" / name, name);
            items.push_back(dir.string() + "\\Stuff\\" + name);
            scriptedUi.shellIcons[items.back()] = testIcon(32, 32);
        }
        scriptedUi.log.clear();
    }

    Ring shown() const { return {names(), settings.skin}; }

    void run(Command c)
    {
        switch (c) {
        case Swap: dragSlot(0, 2); break;
        case Deletion: deleteSlot(1); break;
        case Reassignment:
            scriptedUi.boxAnswers = {BoxAnswer::Yes};
            scriptedUi.fileChoices = {newPath};
            reassignSlot(2);
            break;
        case SkinSwitch: switchSkin(settings.skin == "skin1" ? "skin2" : "skin1"); break;
        case FillingDrop: dropOnSlot(DROP_SLOT, items); break;
        case Restart: break;
        }
    }

    // Every ring that command c may leave when run on ring r: r itself, or r
    // with the command made whole (a drop binds each item or not).
    static std::vector<Ring> outcomes(Command c, const Ring& r)
    {
        std::vector<Ring> rings{r};
        Ring changed = r;
        switch (c) {
        case Swap: std::swap(changed.names[0], changed.names[2]); break;
        case Deletion:
            changed.names.erase(changed.names.begin() + 1);
            break;
        case Reassignment: changed.names[2] = "other.exe"; break;
        case SkinSwitch: changed.skin = r.skin == "skin1" ? "skin2" : "skin1"; break;
        case FillingDrop:
            if (changed.names.size() > DROP_SLOT && changed.names[DROP_SLOT] == "leer") {
                // The slot dropped on takes d0.txt or stays empty; d1.txt goes
                // to the next empty slot, counting round, or to one added at
                // the end, which may stay empty.
                const std::size_t count = r.names.size();
                std::size_t next = count;
                for (std::size_t k = 1; k < count && next == count; ++k)
                    if (r.names[(DROP_SLOT + k) % count] == "leer")
                        next = (DROP_SLOT + k) % count;
                for (const bool first : {false, true}) {
                    Ring one = r;
                    one.names[DROP_SLOT] = first ? "d0.txt" : "leer";
                    rings.push_back(one);
                    for (const bool second : {false, true}) {
                        Ring two = one;
                        if (next == count)
                            two.names.push_back("leer");
                        two.names[next] = second ? "d1.txt" : "leer";
                        rings.push_back(two);
                    }
                }
            }
            return rings;
        case Restart: return rings;
        }
        rings.push_back(changed);
        return rings;
    }

    // The slot files of every binding are its own: the captured icon has the
    // size its program was bound with, and the face is that icon over the
    // skin's layers.
    void expectWholeBindings(const std::string& trace)
    {
        static const std::map<std::string, int> iconSizes = {
            {"app0.exe", 16}, {"app1.exe", 20}, {"app2.exe", 24}, {"app3.exe", 28},
            {"app4.exe", 32}, {"other.exe", 40},  {"d0.txt", 32},   {"d1.txt", 32}};
        useBuiltinSkin(settings.skin == "skin2" ? 2 : 1);
        for (std::size_t n = 0; n < slotTable.size(); ++n) {
            const std::string& name = slotTable[n].name;
            if (name == "leer")
                continue;
            std::optional<Picture> icon = loadPicture(capturedIconFilePath(static_cast<int>(n)));
            const std::optional<Picture> face = loadPicture(faceFilePath(static_cast<int>(n)));
            ASSERT_TRUE(icon && face) << name << " at " << n << ", " << trace;
            ASSERT_TRUE(iconSizes.count(name)) << name << ", " << trace;
            EXPECT_EQ(icon->width, iconSizes.at(name)) << name << " at " << n << ", " << trace;
            const std::optional<Picture> composed = composeFace(std::move(*icon), (dir / "composed.png").string());
            ASSERT_TRUE(composed);
            EXPECT_EQ(face->pixels, composed->pixels) << name << " at " << n << ", " << trace;
        }
    }

    // The ring shown equals the next start, pictures included, whose files
    // hold whole bindings.
    Ring expectRingAsNextStart(const std::string& trace)
    {
        const Ring ring = shown();
        std::vector<std::optional<std::vector<std::uint8_t>>> faces;
        for (std::size_t n = 0; n < slotTable.size(); ++n) {
            EXPECT_EQ(scriptedUi.controls[n].tooltip, slotTable[n].name) << "slot " << n << ", " << trace;
            const Picture* face = pictureOf(slotTable[n].face);
            faces.push_back(slotTable[n].face != EMPTY_MARKER && face ? std::optional(face->pixels) : std::nullopt);
        }
        const std::vector<std::string> next = namesAtNextStart();
        EXPECT_EQ((Ring{next, settings.skin}), ring) << trace;
        for (std::size_t n = 0; n < faces.size() && n < slotTable.size(); ++n) {
            if (!faces[n])
                continue;
            const std::optional<Picture> onDisk = loadPicture(faceFilePath(static_cast<int>(n)));
            EXPECT_TRUE(onDisk && onDisk->pixels == *faces[n]) << "face of slot " << n << ", " << trace;
        }
        expectWholeBindings(trace);
        return ring;
    }

    static bool oneOf(const Ring& r, const std::vector<Ring>& rings)
    {
        return std::find(rings.begin(), rings.end(), r) != rings.end();
    }

    // After `first` ran into its faults (the ring then shows `left`, the
    // files as the faults left them), the faults end and `then` runs: the
    // ring it leaves is a whole state of the first command with or without
    // the second applied, and the next start shows the same.
    void followUp(Command first, Command then, const Ring& before, const Ring& left, const std::string& trace)
    {
        std::vector<Ring> allowed;
        for (const Ring& r : outcomes(first, before))
            for (const Ring& after : outcomes(then, r))
                allowed.push_back(after);
        failFileStep = nullptr;
        run(then);
        const Ring now = shown();
        EXPECT_TRUE(oneOf(now, outcomes(then, left)) || oneOf(now, outcomes(first, before)))
            << printRing(now) << " after " << printRing(left) << ", " << trace;
        EXPECT_TRUE(oneOf(now, allowed)) << printRing(now) << ", " << trace;
        expectRingAsNextStart(trace);
    }
};

TEST_F(RingAsOnDiskTest, AFaultAndARefusedUndoOrCleanUpThenAnyCommandLeaveTheRingAsTheNextStartShowsIt)
{
    for (const Command first : COMMANDS) {
        prepare();
        const int total = stepsWithFailureAt(0, [&] { run(first); });
        for (int failAt = 1; failAt <= total; ++failAt) {
            prepare();
            const int afterFault = stepsWithFailureAt(failAt, [&] { run(first); });
            for (int refusedAt = failAt + 1; refusedAt <= afterFault; ++refusedAt) {
                {
                    // Each pair is followed by one command, each command in turn.
                    const Command then = static_cast<Command>((failAt + refusedAt + first) % 6);
                    const std::string trace = std::string(commandName(first)) + ": step " + std::to_string(failAt) +
                                              " failing, step " + std::to_string(refusedAt) + " refused; then " +
                                              commandName(then);
                    SCOPED_TRACE(trace);
                    prepare();
                    const Ring before = shown();
                    steps = 0;
                    failFileStep = [&](FileStep, const std::string&) {
                        ++steps;
                        return steps == failAt || steps == refusedAt;
                    };
                    run(first);
                    const Ring left = shown();
                    EXPECT_TRUE(oneOf(left, outcomes(first, before))) << printRing(left);
                    followUp(first, then, before, left, trace);
                }
            }
        }
    }
}


// A start during which a slot file stays held by another program: the change
// left pending cannot be resolved, and the ring shows the files as they lie.
void startWithFileHeld(const std::string& held)
{
    failFileStep = [held](FileStep step, const std::string& path) {
        return (step == FileStep::Rename || step == FileStep::Delete) && path == dataFolderPath() + held;
    };
    startAsANewProcess();
    EXPECT_TRUE(findEntry(journalFilePath()).found) << "the change stays pending";
}

TEST_F(RingAsOnDiskTest, AFileHeldThroughAStartThenAnyCommandLeaveTheRingAsTheNextStartShowsIt)
{
    // A deletion of slot 1 of four killed once slot 2's files have moved down.
    const Ring old{{"app0.exe", "app1.exe", "app2.exe", "app3.exe"}, "skin1"};
    for (const Command then : {Swap, Deletion, Reassignment, SkinSwitch, FillingDrop, Restart}) {
        SCOPED_TRACE(commandName(then));
        prepare();
        bind(3, appPath(3), 28);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            failFileStep = [](FileStep step, const std::string& path) {
                if (step == FileStep::Rename && path == dataFolderPath() + "icon_3.png")
                    _exit(0);
                return false;
            };
            deleteSlot(1);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        startWithFileHeld("icon_1_p.zv");
        const Ring asTheyLie{{"app0.exe", "app2.exe", "leer", "app3.exe"}, "skin1"};
        EXPECT_EQ(shown(), asTheyLie);
        expectFacesAsOnDisk("held");
        // The file is freed; the user acts on the ring as shown, on the
        // slot that shows empty where a command takes one (the drop too).
        failFileStep = nullptr;
        if (then == FillingDrop)
            dropOnSlot(2, items);
        else
            run(then);
        if (then == Restart) {
            // Nothing ran: the next start takes the deletion back.
            EXPECT_EQ(namesAtNextStart(), old.names);
            continue;
        }
        EXPECT_TRUE(oneOf(shown(), outcomes(then, old))) << printRing(shown());
        expectRingAsNextStart(commandName(then));
    }
}

TEST_F(RingAsOnDiskTest, ACommandKilledAtAnyStepThenAnyCommandLeaveTheRingAsTheNextStartShowsIt)
{
    for (const Command first : COMMANDS) {
        // The steps of the command, and the one that writes the journal's mark that it held.
        prepare();
        std::vector<std::pair<FileStep, std::string>> trail;
        failFileStep = [&](FileStep step, const std::string& path) {
            trail.emplace_back(step, path);
            return false;
        };
        run(first);
        failFileStep = nullptr;
        const int total = static_cast<int>(trail.size());
        int markedAt = 0;
        for (int i = 0, journalWrites = 0; i < total; ++i)
            if (trail[i] == std::pair{FileStep::Replace, journalFilePath()} && ++journalWrites == 2)
                markedAt = i + 1;
        ASSERT_TRUE(first == FillingDrop || markedAt > 0);
        for (int killAt = 1; killAt <= total + 1; ++killAt) {
            const Command then = static_cast<Command>((killAt + first) % 6);
            const std::string trace = std::string(commandName(first)) + " killed before step " +
                                      std::to_string(killAt) + ", then " + commandName(then);
            SCOPED_TRACE(trace);
            prepare();
            const Ring before = shown();
            killedBeforeStep(killAt, [&] { run(first); });
            startAsANewProcess();
            EXPECT_FALSE(findEntry(journalFilePath()).found) << "the next start resolved the change";
            const Ring started = shown();
            EXPECT_TRUE(oneOf(started, outcomes(first, before))) << printRing(started);
            // Killed before the journal says that the change held: not made; after: made.
            if (first != FillingDrop) {
                EXPECT_EQ(started, outcomes(first, before)[killAt <= markedAt ? 0 : 1]);
            }
            run(then);
            EXPECT_TRUE(oneOf(shown(), outcomes(then, started))) << printRing(shown());
            expectRingAsNextStart(trace);
        }
    }
}

TEST_F(RingAsOnDiskTest, ASlotAddedByMenuOrDropIsSavedBeforeItIsBound)
{
    // Killed right after the command, without the save at the end of the run.
    prepare();
    scriptedUi.boxAnswers = {BoxAnswer::Yes};
    scriptedUi.fileChoices = {newPath};
    killedBeforeStep(1000, [&] {
        addSlot();
        reassignSlot(4);
        dropOnSlot(3, items);
    });
    EXPECT_EQ(namesAtNextStart(),
              (std::vector<std::string>{"app0.exe", "app1.exe", "app2.exe", "d0.txt", "other.exe", "d1.txt"}));
    expectWholeBindings("added");
    EXPECT_EQ(settings.radius, 130 + 2 * RADIUS_STEP);

    // The same in this process: the ring is what the next start shows.
    prepare();
    addSlot();
    EXPECT_EQ(shown().names.size(), 5u);
    EXPECT_EQ(readBytes(file("data.ini")), settingsBytes(Settings{4, 140, "skin1"}));
    dropOnSlot(3, items);
    expectRingAsNextStart("added in this run");
}

TEST_F(RingAsOnDiskTest, ASettingsFileThatIsNotWrittenAddsNothingAndSaysSo)
{
    const std::string keyless = "[Other]\r\nprograms = 40\r\n";
    const std::string told = "messageBox Error|data.ini l\xE4sst sich nicht speichern.\r"
                             "Diese \xC4nderung wurde nicht ausgef\xFChrt.|ok";
    prepare();
    writeBytes(file("data.ini"), keyless);
    loadSettings(); // the defaults: six slots, the files of the first three bound
    releaseAllPictures();
    loadSkinLayers();
    allocateSlotTable();
    loadSlots();
    openAnchor();
    openRing(hiddenPosition().x, hiddenPosition().y);
    const Ring before = shown();
    ASSERT_EQ(before.names.size(), 6u);
    struct Case {
        const char* what;
        std::function<void()> command;
        std::vector<std::string> names;
    } cases[] = {
        {"add", [] { addSlot(); }, before.names},
        {"delete", [] { deleteSlot(1); }, before.names},
        {"skin", [] { switchSkin("skin2"); }, before.names},
        // The empty slots there (4, 5 and, wrapping round, 3) take items; none is added.
        {"drop", [&] { dropOnSlot(4, {items[0], items[1], items[0], items[1]}); },
         {"app0.exe", "app1.exe", "app2.exe", "d0.txt", "d0.txt", "d1.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scriptedUi.log.clear();
        c.command();
        EXPECT_EQ(scriptedCalls("messageBox"), std::vector<std::string>{told});
        EXPECT_EQ(names(), c.names);
        EXPECT_EQ(settings.skin, "skin1");
        EXPECT_EQ(readBytes(file("data.ini")), keyless);
    }
    expectRingAsNextStart("keyless");
}

TEST_F(RingAsOnDiskTest, ASkinNameIsReadOnlyAsLongAsItsLayerFilesCanBeNamed)
{
    // The journal of a change holds the settings before it; whatever name was
    // read, a deletion killed at any step comes back whole.
    prepare();
    bind(3, appPath(3), 28);
    const int total = stepsWithFailureAt(0, [] { deleteSlot(1); });
    for (const std::size_t length : {std::size_t{252}, std::size_t{253}, std::size_t{255}, std::size_t{256},
                                     std::size_t{5000}, MAX_READ_SIZE - 100}) {
        const std::string name(length, 's');
        const std::string expected = length <= MAX_SKIN_NAME ? name : "skin1";
        for (int killAt = 1; killAt <= total + 1; killAt += length == 252 ? 1 : 4) {
            SCOPED_TRACE("skin name of " + std::to_string(length) + ", killed before step " + std::to_string(killAt));
            prepare();
            bind(3, appPath(3), 28);
            writeBytes(file("data.ini"), "[General]\r\nprograms = 3\r\nradius = 130\r\nskin = " + name + "\r\n");
            loadSettings();
            ASSERT_EQ(settings.skin, expected);
            killedBeforeStep(killAt, [] {
                deleteSlot(1);
            });
            const std::vector<std::string> next = namesAtNextStart();
            EXPECT_EQ(settings.skin, expected);
            const std::vector<std::string> deleted = {"app0.exe", "app2.exe", "app3.exe"};
            const std::vector<std::string> kept = {"app0.exe", "app1.exe", "app2.exe", "app3.exe"};
            EXPECT_EQ(next, next.size() == 3 ? deleted : kept);
            settings.skin = "skin1"; // the pictures were made on skin1
            expectWholeBindings("killed");
        }
    }
}

TEST_F(RingAsOnDiskTest, AJournalThatCannotBeReadIsRemovedAndTheTemporariesItNamesAreKept)
{
    prepare();
    writeBytes(file("~vqgone.png"), "set aside");
    writeBytes(file("~vqchange.zv"), "velquor file change 1\r\nundo\r\nsettings\r\n3\r\n130\r\n" +
                                         std::string(300, 's') + "\r\nmove\r\nicon_1.png\r\n~vqgone.png\r\n");
    Resolution resolution = Resolution::NothingPending;
    EXPECT_TRUE(resolvePendingChange(&resolution));
    EXPECT_EQ(resolution, Resolution::Unreadable);
    EXPECT_FALSE(exists("~vqchange.zv"));
    EXPECT_EQ(dataFile("~vqgone.png"), "set aside");
}

TEST_F(RingAsOnDiskTest, SlotsAboveAHandLoweredCountShowTheirFilesOnceAdded)
{
    const auto lowered = [this] {
        prepare();
        bind(3, appPath(3), 28);
        settings.programs = 4;
        allocateSlotTable();
        bind(4, appPath(4), 32);
        for (const char* kind : {".png", "_org.png", "_p.zv"})
            std::filesystem::remove(file(std::string("icon_1") + kind));
        // Edited down to two slots by hand.
        writeBytes(file("data.ini"), settingsBytes(Settings{1, 130, "skin1"}));
        releaseAllPictures();
        loadSettings();
        loadSkinLayers();
        allocateSlotTable();
        loadSlots();
        openAnchor();
        openRing(hiddenPosition().x, hiddenPosition().y);
        ASSERT_EQ(shown().names, (std::vector<std::string>{"app0.exe", "leer"}));
    };
    lowered();
    addSlot();
    addSlot();
    EXPECT_EQ(shown().names, (std::vector<std::string>{"app0.exe", "leer", "app2.exe", "app3.exe"}));
    expectRingAsNextStart("added");
    dragSlot(0, 3);
    EXPECT_EQ(shown().names, (std::vector<std::string>{"app3.exe", "leer", "app2.exe", "app0.exe"}));
    expectRingAsNextStart("swapped");

    // A drop binds only slots that are empty on disk too.
    lowered();
    dropOnSlot(1, items);
    EXPECT_EQ(shown().names,
              (std::vector<std::string>{"app0.exe", "d0.txt", "app2.exe", "app3.exe", "app4.exe", "d1.txt"}));
    expectRingAsNextStart("dropped");
}

} // namespace
