// A long life against the scripted seam: after many reveals and many rounds of
// editing, the program holds exactly what its state needs and nothing more.
#include "profile_fixture.h"
#include "ui_events.h"

#include "app/main_loop.h"
#include "ctrl_hold.h"
#include "commands/slot_menu.h"
#include "ring/ring_window.h"
#include "store/picture_handles.h"

using namespace fixture;

namespace {

constexpr int REVEAL_CYCLES = 1000;
constexpr int EDIT_ROUNDS = 200;

// Menu entry ids of the slot menu.
constexpr int REASSIGN = 0;
constexpr int DELETE = 1;
constexpr int ADD = 2;
constexpr int CHANGE_SKIN = 5;

} // namespace

class LongLifeTest : public SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        installBuiltinSkinFiles();
        settings.programs = 5;
        allocateSlotTable();
        for (int i = 0; i <= settings.programs; ++i)
            clearSlot(i);
        for (int i : {0, 2, 3})
            bind(i, "C:\\Apps\\app" + std::to_string(i) + ".exe");
        selectedSlot = 0;
        revealedFlag = 0;
        quitFlag = 0;
        resetCtrlHold();
        openAnchor();
        openRing(hiddenPosition().x, hiddenPosition().y);
        buildSlotMenu();
    }

    // Pictures the store holds: the layers and every handle handed out so far
    // (a new handle is always above all earlier ones).
    static int heldPictures()
    {
        const int next = keepPicture(Picture{});
        releasePicture(next);
        int held = 0;
        for (int h = 0; h < next; ++h)
            held += pictureOf(h) ? 1 : 0;
        return held;
    }

    // What the state needs: three layers and a face per bound slot; the ring
    // and the anchor; a button with its picture and tooltip per slot; the menu.
    static void expectHeldAsTheStateNeeds(const std::string& when)
    {
        int faces = 0;
        for (const SlotRecord& r : slotTable)
            faces += r.face != EMPTY_MARKER && r.face != NO_PICTURE ? 1 : 0;
        EXPECT_EQ(heldPictures(), 3 + faces) << when;
        const int slots = settings.programs + 1;
        ScriptedLiveCounts expected;
        expected.windows = 2;
        expected.controls = slots;
        expected.controlPictures = slots;
        expected.tooltips = slots;
        expected.menus = 1;
        EXPECT_EQ(scriptedLiveCounts(), expected) << when;
        for (int i = 0; i < slots; ++i)
            EXPECT_EQ(scriptedUi.controls[i].window, RING_WINDOW) << when << ", slot " << i;
    }

    static void runCommand(int id)
    {
        scriptedUi.events.push_back(menuEvent(id));
        EXPECT_TRUE(mainLoopPass());
        EXPECT_TRUE(scriptedUi.events.empty());
    }

    // Opens the skin chooser, picks the skin that is not current and applies it.
    void switchToTheOtherSkin()
    {
        const std::string other = settings.skin == "skin1" ? "skin2" : "skin1";
        const int list = settings.programs + 1;
        scriptedUi.onCall = [list, other](const std::string& line) {
            if (line == "waitEvent -1") {
                const std::vector<std::string>& rows = scriptedUi.controls[list].rows;
                scriptedUi.controls[list].selection = static_cast<int>(std::find(rows.begin(), rows.end(), other) - rows.begin());
            }
        };
        scriptedUi.events.push_back(menuEvent(CHANGE_SKIN));
        scriptedUi.events.push_back(controlEvent(list, ClickKind::LeftClick));
        scriptedUi.events.push_back(controlEvent(settings.programs + 3, ClickKind::LeftClick));
        EXPECT_TRUE(mainLoopPass());
        scriptedUi.onCall = nullptr;
        EXPECT_EQ(settings.skin, other);
    }
};

TEST_F(LongLifeTest, RevealsAndHidesHoldNothingMore)
{
    const ScriptedLiveCounts before = scriptedLiveCounts();
    const ScriptedUi::ObjectCounts createdBefore = scriptedUi.created;
    const int picturesBefore = heldPictures();
    const ScreenRect hidden = scriptedUi.windows[RING_WINDOW].rect;
    scriptedUi.dryWaitLimit = 8 * REVEAL_CYCLES; // every pass waits in vain
    for (int cycle = 0; cycle < REVEAL_CYCLES; ++cycle) {
        scriptedUi.cursor = {100 + cycle % 500, 200 + cycle % 300};
        // Held alone until the ring comes, held one pass more, then let go.
        holdCtrlUntilDecided();
        ASSERT_EQ(revealedFlag, 1) << cycle;
        ASSERT_TRUE(mainLoopPass());
        ASSERT_EQ(revealedFlag, 1) << cycle;
        releaseCtrl();
        ASSERT_EQ(revealedFlag, 0) << cycle;
        scriptedUi.log.clear();
    }
    EXPECT_EQ(scriptedUi.windows[RING_WINDOW].rect.left, hidden.left);
    EXPECT_EQ(scriptedUi.windows[RING_WINDOW].rect.top, hidden.top);
    EXPECT_EQ(scriptedLiveCounts(), before);
    EXPECT_TRUE(scriptedUi.created == createdBefore) << "a reveal moves the ring; it makes nothing new";
    EXPECT_EQ(heldPictures(), picturesBefore);
    expectHeldAsTheStateNeeds("after the reveals");
}

TEST_F(LongLifeTest, RoundsOfEditingHoldExactlyWhatTheStateNeeds)
{
    expectHeldAsTheStateNeeds("at start");
    ScriptedLiveCounts afterFirstRound;
    for (int round = 0; round < EDIT_ROUNDS; ++round) {
        const std::string when = "round " + std::to_string(round);
        const int slots = settings.programs + 1;

        // Reassign a slot to a program (every seventh time: cancel the chooser).
        const std::string path = "C:\\Apps\\round" + std::to_string(round % 5) + ".exe";
        scriptedUi.shellIcons[path] = testIcon(16 + 16 * (round % 3), 16 + 16 * (round % 3));
        selectedSlot = round % slots;
        scriptedUi.boxAnswers = {BoxAnswer::Yes};
        scriptedUi.fileChoices = {round % 7 == 6 ? std::string() : path};
        runCommand(REASSIGN);
        expectHeldAsTheStateNeeds(when + ", reassigned");

        // Delete another slot, then add an empty one at the end.
        selectedSlot = (round * 3 + 1) % slots;
        runCommand(DELETE);
        expectHeldAsTheStateNeeds(when + ", deleted");
        runCommand(ADD);
        expectHeldAsTheStateNeeds(when + ", added");
        ASSERT_EQ(settings.programs + 1, slots) << when;

        switchToTheOtherSkin();
        expectHeldAsTheStateNeeds(when + ", skin switched");
        if (HasFailure())
            break;

        if (round == 0)
            afterFirstRound = scriptedLiveCounts();
        scriptedUi.log.clear();
    }
    int bound = 0;
    for (const SlotRecord& r : slotTable)
        bound += r.face != EMPTY_MARKER ? 1 : 0;
    EXPECT_GT(bound, 3) << "the rounds bound more slots than the start had";
    EXPECT_EQ(scriptedLiveCounts(), afterFirstRound);
}
