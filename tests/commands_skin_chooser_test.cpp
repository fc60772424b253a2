/*
 * Tests the skin chooser in two parts. addSkinEntry turns names from the skins folder into list
 * rows. chooseSkin runs a dialog with a list box, a preview picture and apply and cancel buttons,
 * driven by scripted events. The dialog's control ids follow the slot buttons. A list event
 * previews the selected skin's empty-slot layer, apply saves and applies a new skin, and cancel
 * releases the preview pictures. The tests check the order of UI calls and whether data.ini is
 * written, and they do not rely on the folder's listing order.
 */
#include "profile_fixture.h"

#include <functional>

#include "commands/skin_chooser.h"
#include "platform/files.h"
#include "ring/ring_window.h"
#include "store/paths.h"
#include "store/picture_handles.h"

using namespace fixture;

// In every case the row is the entry without its last three characters, kept only when that rest
// contains lowercase skin. skinabc gives skin; skin gives s, skins gives sk and blueskin gives
// blues, all dropped. Skin3 and SKIN are dropped too. current is the index of the last kept or
// matched name, and -1 when none was.
TEST(SkinNameListTest, FillsRowsByTheEntryNames)
{
    struct Case {
        std::vector<std::string> entries;
        std::vector<std::string> rows;
        int current;
    } cases[] = {
        {{".", "..", "skin1_l1", "skin1_l2", "skin1_l3", "skin2_l1", "skin2_l2", "skin2_l3"}, {"skin1", "skin2"}, 1},
        {{"skin2_l1", "skin1_l1", "skin2_l3"}, {"skin2", "skin1"}, 0},
        {{"Skin3_l1", "SKIN_l1", "other"}, {}, -1},
        {{"skinabc", "skin"}, {"skin"}, 0},
        {{"skin1_l1", "myskin_l1", "skins"}, {"skin1", "myskin"}, 1},
        {{"abc", "ab", "", "skin_l1.png"}, {"skin_l1."}, 0},
        {{"blueskin_l1", "skin2_l1", "blueskin"}, {"blueskin", "skin2"}, 1},
    };
    for (const Case& c : cases) {
        SkinNameList list;
        std::vector<std::string> rows;
        // addSkinEntry returns true only when it appends a row, so the collected rows must equal
        // list.names.
        for (const std::string& e : c.entries)
            if (addSkinEntry(list, e))
                rows.push_back(list.names.back());
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(list.names, c.rows);
        EXPECT_EQ(list.current, c.current);
    }
}

TEST(SkinNameListTest, AnEqualEntryBecomesCurrentWithoutARow)
{
    SkinNameList list;
    EXPECT_TRUE(addSkinEntry(list, "skin1_l1"));
    EXPECT_TRUE(addSkinEntry(list, "skin2_l1"));
    // skin1_l3 gives skin1 again: no row is added, but current moves to its index 0.
    EXPECT_FALSE(addSkinEntry(list, "skin1_l3"));
    EXPECT_EQ(list.current, 0);
    // A rejected entry leaves current where it was.
    EXPECT_FALSE(addSkinEntry(list, ".."));
    EXPECT_EQ(list.current, 0);
}

// Control ids start right after the slot buttons: with the default programs 5, list, preview,
// apply and cancel are 6 to 9.
class SkinChooserTest : public SkinTest {
protected:
    int list = 0, preview = 0, apply = 0, cancel = 0;

    void SetUp() override
    {
        SkinTest::SetUp();
        installBuiltinSkinFiles();
        list = settings.programs + 1;
        preview = settings.programs + 2;
        apply = settings.programs + 3;
        cancel = settings.programs + 4;
    }

    static UiEvent click(int control, ClickKind kind = ClickKind::LeftClick)
    {
        UiEvent e;
        e.kind = UiEventKind::ControlEvent;
        e.control = control;
        e.click = kind;
        return e;
    }
    static UiEvent ofKind(UiEventKind kind)
    {
        UiEvent e;
        e.kind = kind;
        return e;
    }
    // The selection the list box reports at the next list event.
    void selectRow(int row)
    {
        // The chooser logs waitEvent -1 before it reads each event, so setting the selection there
        // makes the next list event report it.
        scriptedUi.onCall = [this, row](const std::string& line) {
            if (line == "waitEvent -1")
                scriptedUi.controls[list].selection = row;
        };
    }
    bool previewShows(const Picture* picture)
    {
        const std::optional<Picture>& shown = scriptedUi.controls[preview].picture;
        // Both pictures must exist and match in pixels and width.
        return picture && shown && shown->pixels == picture->pixels && shown->width == picture->width;
    }
};

TEST_F(SkinChooserTest, OpensTheDialogWithItsControls)
{
    scriptedUi.events = {click(cancel)};
    bool previewChecked = false;
    scriptedUi.onCall = [&](const std::string& line) {
        // At the first wait the preview shows the empty layer, the window is topmost and no row is
        // selected.
        if (line == "waitEvent -1" && !previewChecked) {
            previewChecked = true;
            EXPECT_TRUE(previewShows(pictureOf(EMPTY_LAYER)));
            EXPECT_TRUE(scriptedUi.windows[CHOOSER_WINDOW].topmost);
            EXPECT_EQ(scriptedUi.controls[list].selection, -1);
        }
    };
    chooseSkin();
    EXPECT_TRUE(previewChecked);

    // The window is 222 by 144. The 128 by 128 list sits at (10, 10), the 64 by 64 preview at
    // (148, 10), with the two buttons below the preview.
    const std::vector<std::string> expected = {
        "openWindow 2 2 0 0 222 144 -1 Skin \xE4ndern...",
        "setWindowTopmost 2",
        "createListBox 6 2 10 10 128 128",
        "createPictureControl 7 2 148 10 64 64",
        "setControlPicture 7 64 64",
        "createButton 8 2 148 84 64 20 Skin \xE4ndern",
        "createButton 9 2 148 114 64 20 Abbrechen",
    };
    ASSERT_GE(scriptedUi.log.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(scriptedUi.log.begin(), scriptedUi.log.begin() + 7), expected);
    const std::string appended[] = {"listBoxAppend 6 skin1", "listBoxAppend 6 skin2"};
    std::vector<std::string> rows = scriptedCalls("listBoxAppend");
    // Rows are sorted before comparing because the folder's listing order varies.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, std::vector<std::string>(std::begin(appended), std::end(appended)));

    const std::vector<std::string> closing = {"destroyControl 6", "destroyControl 7", "destroyControl 8",
                                              "destroyControl 9", "closeWindow 2"};
    // Closing destroys the four controls in id order, then the window; cancel keeps skin1 and
    // writes nothing.
    EXPECT_EQ(std::vector<std::string>(scriptedUi.log.end() - 5, scriptedUi.log.end()), closing);
    EXPECT_EQ(settings.skin, "skin1");
    EXPECT_FALSE(exists("data.ini"));
}

TEST_F(SkinChooserTest, ApplyWithoutSelectionTakesTheLastAcceptedEntry)
{
    // The folder lists in the file system's order: where two skins compete,
    // each has one file, so the last entry accepted is the last row shown.
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::vector<std::string> skins; // the candidates, in no order
    } cases[] = {
        {"one skin among other files", {"skin2_l1", "skin2_l2", "skin2_l3", "readme.txt", "Skins.bak"}, {"skin2"}},
        {"the current skin alone", {"skin1_l3", "notes"}, {"skin1"}},
        {"two skins, one file each", {"skinA_l1", "skinB_l3"}, {"skinA", "skinB"}},
    };
    // The slot buttons that show the new skin.
    openAnchor();
    openRing(hiddenPosition().x, hiddenPosition().y);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(skins);
        for (const std::string& f : c.files) {
            // The last character is the layer digit. A file counts as a layer when "_l" stands
            // just before it: such files get skin 2's built-in picture for that layer, and others
            // get one byte.
            const char layer = f[f.size() - 1];
            const bool isLayer = f.size() > 3 && f.compare(f.size() - 3, 2, "_l") == 0;
            writeBytes(skins / f, isLayer ? std::string(builtinSkinPng(2, layer - '0')) : std::string("x"));
        }
        settings.skin = "skin1";
        scriptedUi.log.clear();
        scriptedUi.events = {click(apply)};
        chooseSkin();
        std::vector<std::string> rows = scriptedCalls("listBoxAppend");
        ASSERT_EQ(rows.size(), c.skins.size());
        const std::string lastRow = rows.back().substr(std::string("listBoxAppend 6 ").size());
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> expectedRows;
        for (const std::string& skin : c.skins)
            expectedRows.push_back("listBoxAppend 6 " + skin);
        EXPECT_EQ(rows, expectedRows);
        // With one candidate the result is that skin; with two, it is whichever row was appended
        // last.
        const std::string expected = c.skins.size() == 1 ? c.skins[0] : lastRow;
        EXPECT_EQ(settings.skin, expected);
        // Applying the current skin writes no data.ini; another skin saves the default count and
        // radius with the new name.
        if (expected == "skin1")
            EXPECT_FALSE(exists("data.ini"));
        else
            EXPECT_EQ(readBytes(file("data.ini")),
                      "[General]\r\nprograms = 5\r\nradius = 100\r\nskin = " + expected + "\r\n");
    }
}

TEST_F(SkinChooserTest, DropsEverythingButItsOwnControlEvents)
{
    UiEvent menu = ofKind(UiEventKind::MenuEvent);
    menu.menuId = 3;
    // Window closes, menu events, empty events, slot buttons, the preview and unknown ids are all
    // skipped. Cancel ends the loop, so the apply after it stays queued.
    scriptedUi.events = {ofKind(UiEventKind::CloseRequest), click(0), click(0, ClickKind::RightClick), menu,
                         ofKind(UiEventKind::Nothing), click(preview), click(settings.programs), click(list + 100),
                         click(cancel), click(apply)};
    chooseSkin();
    EXPECT_EQ(scriptedUi.events.size(), 1u) << "the apply after cancel is not taken";
    EXPECT_EQ(settings.skin, "skin1");
    EXPECT_FALSE(exists("data.ini"));
    EXPECT_TRUE(scriptedCalls("listBoxSelection").empty());
    EXPECT_TRUE(scriptedCalls("setControlPicture 0").empty());
}

TEST_F(SkinChooserTest, SelectingShowsThePreviewAndApplyingSwitches)
{
    // The slot buttons that show the new skin.
    openAnchor();
    openRing(hiddenPosition().x, hiddenPosition().y);
    scriptedUi.log.clear();
    // Both the single and the double click are list events, and each makes a preview.
    scriptedUi.events = {click(list), click(list, ClickKind::LeftDoubleClick), click(apply)};
    // Find skin2's row once the list is filled, and report it as selected.
    const Picture skin2Empty = *builtinLayer(2, 3);
    int previews = 0;
    scriptedUi.onCall = [&](const std::string& line) {
        if (line == "waitEvent -1") {
            const std::vector<std::string>& r = scriptedUi.controls[list].rows;
            scriptedUi.controls[list].selection = static_cast<int>(std::find(r.begin(), r.end(), "skin2") - r.begin());
            EXPECT_LT(scriptedUi.controls[list].selection, static_cast<int>(r.size()));
        }
        // Every preview after a selection shows skin2's empty slot.
        if (line.rfind("setControlPicture 7", 0) == 0 && !scriptedCalls("listBoxSelection").empty()) {
            ++previews;
            EXPECT_TRUE(previewShows(&skin2Empty));
        }
    };
    chooseSkin();
    EXPECT_EQ(previews, 2) << "one preview for each selection";
    EXPECT_EQ(settings.skin, "skin2");
    EXPECT_EQ(readBytes(file("data.ini")), "[General]\r\nprograms = 5\r\nradius = 100\r\nskin = skin2\r\n");
    // Applying replaces the empty layer with skin2's layer 3; the preview is set three times, once
    // at opening and once per list event.
    EXPECT_EQ(pictureOf(EMPTY_LAYER)->pixels, builtinLayer(2, 3)->pixels);
    EXPECT_EQ(scriptedCalls("setControlPicture 7").size(), 3u);
    // The dialog is gone before the new skin is applied.
    const auto closed = std::find(scriptedUi.log.begin(), scriptedUi.log.end(), "closeWindow 2");
    const auto firstSlot = std::find_if(scriptedUi.log.begin(), scriptedUi.log.end(),
                                        [](const std::string& l) { return l.rfind("setControlPicture 0", 0) == 0; });
    EXPECT_LT(closed, firstSlot);
}

TEST_F(SkinChooserTest, CancelReleasesThePreviewImages)
{
    // keepPicture hands out increasing handles, so every handle between these two probes was taken
    // by the chooser for previews.
    const int before = keepPicture(Picture{});
    scriptedUi.events = {click(list), click(list), click(list), click(cancel)};
    selectRow(0);
    chooseSkin();
    const int after = keepPicture(Picture{});
    EXPECT_GT(after, before + 1) << "previews were loaded";
    // Cancel releases every preview picture, while the empty and base layers stay held.
    for (int h = before + 1; h < after; ++h)
        EXPECT_EQ(pictureOf(h), nullptr) << h;
    EXPECT_EQ(settings.skin, "skin1");
    EXPECT_FALSE(exists("data.ini"));
    EXPECT_NE(pictureOf(EMPTY_LAYER), nullptr);
    EXPECT_NE(pictureOf(BASE_LAYER), nullptr);
}

TEST_F(SkinChooserTest, ApplyingTheCurrentSkinWritesNothing)
{
    scriptedUi.events = {click(list), click(apply)};
    recordEffects();
    // skin1 is selected whichever row the folder's order gives it, and its
    // preview shows that the selection was taken.
    const std::function<void(const std::string&)> recordEffect = scriptedUi.onCall;
    const Picture skin1Empty = *builtinLayer(1, 3);
    bool previewOfSkin1 = false;
    scriptedUi.onCall = [&](const std::string& line) {
        recordEffect(line);
        if (line == "waitEvent -1") {
            const std::vector<std::string>& r = scriptedUi.controls[list].rows;
            scriptedUi.controls[list].selection = static_cast<int>(std::find(r.begin(), r.end(), "skin1") - r.begin());
        }
        if (line.rfind("setControlPicture 7", 0) == 0 && !scriptedCalls("listBoxSelection").empty())
            previewOfSkin1 = previewShows(&skin1Empty);
    };
    chooseSkin();
    EXPECT_TRUE(previewOfSkin1);
    EXPECT_EQ(settings.skin, "skin1");
    EXPECT_TRUE(fileEffects().empty());
    // Applying the current skin changes no file and repaints no slot button.
    EXPECT_TRUE(scriptedCalls("setControlPicture 0").empty());
}

TEST_F(SkinChooserTest, APreviewThatCannotBeLoadedShowsTheBaseLayer)
{
    std::filesystem::remove_all(skins);
    std::filesystem::create_directories(skins);
    // skin3's first layer is valid but its third is not, so the row appears while the preview
    // cannot be loaded.
    writeBytes(skins / "skin3_l1", std::string(builtinSkinPng(2, 1)));
    writeBytes(skins / "skin3_l3", "not a picture");
    scriptedUi.events = {click(list), click(cancel)};
    bool shown = false;
    scriptedUi.onCall = [&](const std::string& line) {
        if (line == "waitEvent -1")
            scriptedUi.controls[list].selection = 0;
        if (line.rfind("setControlPicture 7", 0) == 0 && !scriptedCalls("listBoxSelection").empty())
            shown = previewShows(pictureOf(BASE_LAYER));
    };
    const int before = keepPicture(Picture{});
    chooseSkin();
    EXPECT_EQ(scriptedCalls("listBoxAppend"), (std::vector<std::string>{"listBoxAppend 6 skin3"}));
    EXPECT_TRUE(shown);
    // Only the second probe took a handle: the failed preview holds none and falls back to the
    // base layer.
    EXPECT_EQ(keepPicture(Picture{}), before + 1) << "no preview image was held";
}

TEST_F(SkinChooserTest, APreviewOfAnotherSizeResizesThePreview)
{
    Picture wide = makePicture(80, 40, true);
    writeBytes(skins / "skinwide_l3", encodePng(wide));
    scriptedUi.events = {click(list), click(cancel)};
    scriptedUi.onCall = [this](const std::string& line) {
        if (line == "waitEvent -1") {
            const std::vector<std::string>& r = scriptedUi.controls[list].rows;
            scriptedUi.controls[list].selection = static_cast<int>(std::find(r.begin(), r.end(), "skinwide") - r.begin());
        }
        // When the 80 by 40 preview is shown, the control is resized but keeps its top-left corner
        // at (148, 10).
        if (line.rfind("setControlPicture 7 80", 0) == 0) {
            EXPECT_EQ(scriptedUi.controls[preview].rect.left, 148);
            EXPECT_EQ(scriptedUi.controls[preview].rect.top, 10);
        }
    };
    chooseSkin();
    EXPECT_EQ(scriptedCalls("setControlPicture 7 80 40").size(), 1u);
}

TEST_F(SkinChooserTest, AnEmptyOrMissingSkinsFolderGivesAnEmptyList)
{
    // With no skins folder the list stays empty, and apply after a list event keeps skin1 without
    // writing data.ini.
    std::filesystem::remove_all(skins);
    scriptedUi.events = {click(list), click(apply)};
    chooseSkin();
    EXPECT_TRUE(scriptedCalls("listBoxAppend").empty());
    EXPECT_EQ(settings.skin, "skin1");
    EXPECT_FALSE(exists("data.ini"));

    std::filesystem::create_directories(skins);
    scriptedUi.events = {click(apply)};
    chooseSkin();
    EXPECT_EQ(settings.skin, "skin1");
    EXPECT_FALSE(exists("data.ini"));
    // An empty folder gives the same result, and closing the window is still the dialog's last UI
    // call.
    EXPECT_EQ(scriptedUi.log.back(), "closeWindow 2");
}
