#include "profile_fixture.h"

#include "commands/launch.h"

#include <map>

using namespace fixture;

namespace {
const std::string FOLDER_MISSING =
    "messageBox Error|Der Ordner existiert nicht oder befindet\rsich auf einem nicht angeschlossenen Medium!|ok";
const std::string PROGRAM_MISSING =
    "messageBox Error|Das Programm existiert nicht oder befindet\rsich auf einem nicht angeschlossenen Medium!|ok";
}

class LaunchTest : public SkinTest {
protected:
    std::string native; // the temporary folder, as the program spells it

    void SetUp() override
    {
        SkinTest::SetUp();
        native = dir.string() + "\\";
        writeBytes(dir / "tool.exe", "MZ");
        writeBytes(dir / "empty.exe", "");
        writeBytes(dir / "my tool.exe", "MZ");
        std::filesystem::create_directories(dir / "My Folder");
        startForeground.reset();
        scriptedUi.log.clear();
    }
    void bindRecord(int n, const std::string& path, std::uint8_t isFolder)
    {
        slotTable[n].path = path;
        slotTable[n].name = "x";
        slotTable[n].isFolder = isFolder;
    }
};

TEST_F(LaunchTest, ProgramTargets)
{
    struct Case {
        std::string path;
        bool exists;
    } cases[] = {
        {"", false},
        {"C:", false},
        {"C:\\", false},
        {"z:", false},
        {"C:\\\\", false},
        {native + "tool.exe", true},
        {native + "tool.exe\\", true},
        {native + "tool.exe\\\\\\", true},
        {native + "empty.exe", true},
        {native + "missing.exe", false},
        {native + "My Folder", false},
        {native + "My Folder\\", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(programFileExists(c.path), c.exists) << c.path;
}

TEST(CommandLine, QuotesTheFileAndAppendsTheParameterAsItIs)
{
    struct Case {
        const char* file;
        const char* parameter;
        const char* line;
    } cases[] = {
        {"C:\\Program Files\\App\\app.exe", "", "\"C:\\Program Files\\App\\app.exe\""},
        {"\"C:\\Program Files\\App\\app.exe\"", "", "\"C:\\Program Files\\App\\app.exe\""},
        {"C:\\Tools\\app.exe", "\"D:\\\\\" \"E:\\Fotos\\a.jpg\"", "\"C:\\Tools\\app.exe\" \"D:\\\\\" \"E:\\Fotos\\a.jpg\""},
        {"\"quoted", "-x y", "\"quoted -x y"},
        {"", "", "\"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(commandLineFor(c.file, c.parameter), c.line) << c.file;
}

// What a program reads back from each argument follows the documented rules:
// 2n backslashes before a quote are n backslashes and the quote ends the
// argument, 2n + 1 make a literal quote.
TEST(CommandLine, TrailingBackslashesAreDoubledSoThatTheQuoteEndsTheArgument)
{
    struct Case {
        const char* text;
        const char* quoted;
    } cases[] = {
        {"D:\\", "\"D:\\\\\""},
        {"E:\\Fotos\\a.jpg", "\"E:\\Fotos\\a.jpg\""},
        {"C:\\My Folder\\", "\"C:\\My Folder\\\\\""},
        {"\\\\server\\share\\", "\"\\\\server\\share\\\\\""},
        {"\\\\server\\share", "\"\\\\server\\share\""},
        {"C:\\a\\\\", "\"C:\\a\\\\\\\\\""},
        {"C:\\Docs\\my note.txt", "\"C:\\Docs\\my note.txt\""},
        {"", "\"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quotedArgument(c.text), c.quoted) << c.text;
}

// Only programs go to CreateProcess, which runs any program image whatever its
// name; everything else, and a program CreateProcess refuses (one that needs
// elevation), goes to the shell, from the working folder or the file's own.
TEST(StartProgram, OnlyProgramsGoToCreateProcessAndEverythingElseToTheShell)
{
    struct Case {
        const char* file;
        const char* working;
        bool createSucceeds;
        std::vector<std::string> starts;
    } cases[] = {
        {"C:\\Tools\\app.exe", "C:\\Tools\\", true, {"createProcess \"C:\\Tools\\app.exe\" -p|C:\\Tools\\"}},
        {"C:\\Tools\\APP.EXE", "", true, {"createProcess \"C:\\Tools\\APP.EXE\" -p|"}},
        {"C:\\Tools\\old.Com", "", true, {"createProcess \"C:\\Tools\\old.Com\" -p|"}},
        {"C:\\Tools\\admin.exe", "C:\\Tools\\", false,
         {"createProcess \"C:\\Tools\\admin.exe\" -p|C:\\Tools\\", "shellExecute C:\\Tools\\admin.exe|-p|C:\\Tools\\"}},
        {"C:\\Docs\\Rechnung.pdf", "", true, {"shellExecute C:\\Docs\\Rechnung.pdf|-p|C:\\Docs\\"}},
        {"C:\\Docs\\letter.txt", "D:\\Work", true, {"shellExecute C:\\Docs\\letter.txt|-p|D:\\Work"}},
        {"C:\\Links\\app.lnk", "", true, {"shellExecute C:\\Links\\app.lnk|-p|C:\\Links\\"}},
        {"C:\\Scripts\\run.bat", "", true, {"shellExecute C:\\Scripts\\run.bat|-p|C:\\Scripts\\"}},
        {"C:\\Docs\\app.exe.txt", "", true, {"shellExecute C:\\Docs\\app.exe.txt|-p|C:\\Docs\\"}},
        {"C:\\Docs\\exe", "", true, {"shellExecute C:\\Docs\\exe|-p|C:\\Docs\\"}},
        {"\\letter.txt", "", true, {"shellExecute \\letter.txt|-p|"}},
        {"letter.txt", "", true, {"shellExecute letter.txt|-p|"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        resetScriptedUi();
        startForeground.reset();
        scriptedUi.createProcessSucceeds = c.createSucceeds;
        startProgram(c.file, "-p", c.working);
        std::vector<std::string> expected{"foregroundHandle", "takeForeground", "returnKeyboardAtKey 0"};
        expected.insert(expected.end(), c.starts.begin(), c.starts.end());
        EXPECT_EQ(scriptedUi.log, expected);
    }
}

// velquor keeps the foreground it took until the started program's window is
// in front, bringing a window that arrived there itself, and gives the
// keyboard back only when the program ended without a window and had its
// grace (a launcher's real program may come after it), or is long overdue;
// never because the program was idle without a window for a while.
TEST(StartProgram, TheKeyboardGoesBackOnlyWhenNoWindowCanStillCome)
{
    const StartView starting; // velquor in front, nothing ended, nothing arrived
    StartView ended;
    ended.ended = true;
    StartView endedAndAChildsWindow = ended;
    endedAndAChildsWindow.arrived = 0x5151;
    StartView raisedByARunningProgram;
    raisedByARunningProgram.arrived = 0x6060;
    StartView inFront;
    inFront.foregroundOurs = false;
    const std::string back = "restoreForeground 18193";
    struct Case {
        const char* what;
        std::map<std::uint64_t, StartView> views; // from so many ms after the start on
        std::uint64_t heldFor;                     // ms after the start
        std::vector<std::string> end;
    } cases[] = {
        {"ended at once", {{0, ended}}, 3100, {back}},
        {"ended, a child's window 1.5 s later", {{0, ended}, {1500, endedAndAChildsWindow}}, 1500,
         {"bringToFront 20817"}},
        {"idle but windowless for 2 s, then its window in front", {{0, starting}, {2000, inFront}}, 2000, {}},
        {"its window in front at once", {{0, inFront}}, 100, {}},
        {"handed to a running program that raised its window", {{0, starting}, {700, raisedByARunningProgram}}, 700,
         {"bringToFront 24672"}},
        {"no window for 30 s", {{0, starting}}, 30000, {back}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetScriptedUi();
        startForeground.reset();
        scriptedUi.foregroundWindow = 0x4711;
        const std::uint64_t start = scriptedUi.clock;
        for (const auto& [from, view] : c.views)
            scriptedUi.startViews[start + from] = view;
        startProgram("C:\\Tools\\app.exe", "", "C:\\Tools\\");
        std::uint64_t heldFor = 0;
        for (std::uint64_t t = 100; t <= 40000 && heldFor == 0; t += 100) {
            scriptedUi.clock = start + t;
            settleStart();
            if (!startForeground)
                heldFor = t;
        }
        EXPECT_EQ(heldFor, c.heldFor);
        std::vector<std::string> expected{"returnKeyboardAtKey 18193"};
        expected.insert(expected.end(), c.end.begin(), c.end.end());
        expected.push_back("returnKeyboardAtKey 0");
        std::vector<std::string> seen;
        for (const std::string& line : scriptedUi.log)
            if (line.rfind("restoreForeground", 0) == 0 || line.rfind("bringToFront", 0) == 0 ||
                line.rfind("returnKeyboardAtKey", 0) == 0)
                seen.push_back(line);
        EXPECT_EQ(seen, expected);
    }

    // A window that would not come to the front: velquor keeps the keyboard
    // until it does, or the user goes elsewhere.
    resetScriptedUi();
    startForeground.reset();
    scriptedUi.foregroundWindow = 0x4711;
    scriptedUi.bringToFrontWorks = false;
    scriptedUi.startViews[scriptedUi.clock] = raisedByARunningProgram;
    startProgram("C:\\Tools\\app.exe", "", "");
    settleStart();
    settleStart();
    EXPECT_EQ(scriptedCalls("bringToFront").size(), 2u);
    EXPECT_TRUE(startForeground.has_value());
    scriptedUi.startViews[scriptedUi.clock] = inFront;
    settleStart();
    EXPECT_FALSE(startForeground.has_value());
    EXPECT_TRUE(scriptedCalls("restoreForeground").empty());

    // Nothing started (the shell showed its own message): back at once.
    resetScriptedUi();
    startForeground.reset();
    scriptedUi.foregroundWindow = 0x4711;
    scriptedUi.shellExecuteSucceeds = false;
    startFolder("C:\\Docs\\");
    EXPECT_EQ(scriptedCalls("restoreForeground"), std::vector<std::string>{back});
    EXPECT_FALSE(startForeground.has_value());

    // A second start before the first settled: velquor has the foreground by
    // then, and the window the user had before the first start gets it back.
    resetScriptedUi();
    startForeground.reset();
    scriptedUi.foregroundWindow = 0x4711;
    scriptedUi.startViews[scriptedUi.clock] = ended;
    startProgram("C:\\Tools\\app.exe", "", "");
    settleStart();
    scriptedUi.foregroundWindow = 0x99; // velquor's anchor
    startFolder("C:\\Docs\\");
    EXPECT_EQ(scriptedCalls("takeForeground").size(), 1u);
    settleStart();
    scriptedUi.clock += 3000;
    settleStart();
    EXPECT_EQ(scriptedCalls("restoreForeground"), std::vector<std::string>{back});
}

TEST_F(LaunchTest, ProgramSlotsStartTheirProgram)
{
    bindRecord(0, native + "my tool.exe", 0);
    launchSlot(0);
    bindRecord(1, native + "empty.exe", 7); // any byte but 1 is a program slot
    launchSlot(1);
    // Each from its own folder, not from whatever folder velquor is in, with
    // the foreground taken first.
    EXPECT_EQ(uiLog(), (std::vector<std::string>{"foregroundHandle", "takeForeground", "returnKeyboardAtKey 0",
                                                 "createProcess \"" + native + "my tool.exe\"|" + native,
                                                 "createProcess \"" + native + "empty.exe\"|" + native}));
}

// Through the shell: explorer.exe's own command line splits at commas and '='.
TEST_F(LaunchTest, FolderSlotsOpenThroughTheShellAsTheyAre)
{
    std::filesystem::create_directories(dir / "M\xFCller, Hans=1");
    bindRecord(2, native + "My Folder\\", 1);
    bindRecord(3, native + "M\xFCller, Hans=1\\", 1);
    launchSlot(2);
    launchSlot(3);
    EXPECT_EQ(uiLog(), (std::vector<std::string>{"foregroundHandle", "takeForeground", "returnKeyboardAtKey 0",
                                                 "openFolder " + native + "My Folder\\",
                                                 "openFolder " + native + "M\xFCller, Hans=1\\"}));
}

TEST_F(LaunchTest, MissingTargetsAreReported)
{
    launchSlot(0); // an empty slot
    bindRecord(1, native + "gone\\", 1);
    launchSlot(1);
    bindRecord(2, native + "My Folder\\", 0);
    launchSlot(2);
    bindRecord(3, native + "My Folder\\", 2);
    launchSlot(3);
    bindRecord(4, native + "tool.exe", 1); // a file is no folder
    launchSlot(4);
    EXPECT_EQ(uiLog(), (std::vector<std::string>{PROGRAM_MISSING, FOLDER_MISSING, PROGRAM_MISSING, PROGRAM_MISSING,
                                                 FOLDER_MISSING}));
}
