#include "profile_fixture.h"

#include <map>

#include "app/main_loop.h"
#include "commands/swap.h"
#include "ring/ring_reveal.h"
#include "ring/ring_window.h"
#include "ui_events.h"

using namespace fixture;

namespace {

class SwapTest : public SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        bind(0, "C:\\Apps\\zero.exe", 16);
        bind(2, "C:\\Apps\\two.exe", 24);
        openAnchor();
        openRing(hiddenPosition().x, hiddenPosition().y);
        scriptedUi.log.clear();
        revealedFlag = 0;
    }
    std::map<std::string, std::string> slotFiles() const
    {
        std::map<std::string, std::string> files;
        for (const std::string& name : dataFiles())
            files[name] = *readBytes(file(name));
        return files;
    }
    // The drag as the main loop receives it, with the ring shown or not.
    void drag(int from, int to, bool revealed)
    {
        revealedFlag = revealed ? 1 : 0;
        scriptedUi.events = {slotDragEvent(from, to)};
        scriptedUi.ctrlStates = {revealed ? 1 : 0, revealed ? 1 : 0};
        mainLoopPass();
    }
};

TEST_F(SwapTest, TwoSlotsChangePlacesWithTheirFilesFacesAndTooltips)
{
    struct Case {
        int from, to;
    } cases[] = {{0, 2}, {0, 4}, {4, 2}}; // both bound, onto an empty slot, an empty one onto a bound one
    for (const Case& c : cases) {
        const std::map<std::string, std::string> before = slotFiles();
        const SlotRecord a = slotTable[c.from], b = slotTable[c.to];
        scriptedUi.log.clear();
        drag(c.from, c.to, true);
        const std::string trace = std::to_string(c.from) + " onto " + std::to_string(c.to);
        EXPECT_EQ(slotTable[c.from].path, b.path) << trace;
        EXPECT_EQ(slotTable[c.to].path, a.path) << trace;
        EXPECT_EQ(slotTable[c.from].face, b.face) << trace;
        EXPECT_EQ(slotTable[c.to].face, a.face) << trace;
        EXPECT_EQ(scriptedUi.controls[c.from].tooltip, b.name) << trace;
        EXPECT_EQ(scriptedUi.controls[c.to].tooltip, a.name) << trace;
        EXPECT_EQ(scriptedUi.controls[c.to].picture->pixels, pictureOf(slotPicture(c.to))->pixels) << trace;
        std::map<std::string, std::string> expected;
        for (const auto& [name, bytes] : before) {
            std::string moved = name;
            const std::string from = "icon_" + std::to_string(c.from), to = "icon_" + std::to_string(c.to);
            if (name.rfind(from, 0) == 0 && (name[from.size()] == '.' || name[from.size()] == '_'))
                moved = to + name.substr(from.size());
            else if (name.rfind(to, 0) == 0 && (name[to.size()] == '.' || name[to.size()] == '_'))
                moved = from + name.substr(to.size());
            expected[moved] = bytes;
        }
        EXPECT_EQ(slotFiles(), expected) << trace;
        EXPECT_TRUE(scriptedCalls("closeWindow").empty()) << trace;
    }
    EXPECT_EQ(slotTable[0].name, "leer");
    EXPECT_EQ(slotTable[2].name, "two.exe");
    EXPECT_EQ(slotTable[4].name, "zero.exe");
}

TEST_F(SwapTest, OnlyADragOntoAnotherSlotOfTheShownRingSwaps)
{
    struct Case {
        const char* name;
        int from, to;
        bool revealed;
    } cases[] = {
        {"the same slot", 0, 0, true},
        {"no slot under the release", 0, -1, true},
        {"another control", 0, settings.programs + 1, true},
        {"the ring hidden since Ctrl was let go", 0, 2, false},
    };
    const std::map<std::string, std::string> before = slotFiles();
    for (const Case& c : cases) {
        scriptedUi.log.clear();
        drag(c.from, c.to, c.revealed);
        EXPECT_EQ(slotFiles(), before) << c.name;
        EXPECT_EQ(slotTable[0].name, "zero.exe") << c.name;
        EXPECT_TRUE(scriptedCalls("setControl").empty()) << c.name;
        EXPECT_TRUE(scriptedCalls("createProcess").empty()) << c.name;
    }
}

} // namespace
