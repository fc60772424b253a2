// What a folder ring asks of the system: a folder's entries with their
// exact names and attributes, Explorer's order of names, which folders may be
// listed at all, which shortcuts lead to a local fixed drive, the monitor
// under a point, and showing and opening entries by their exact names.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "platform/win32_ui_internal.h"

namespace {

class Win32FolderRing : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        folder = std::string(temp) + "velquor-ring-" + std::to_string(GetCurrentProcessId()) + "\\";
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    void makeFile(const std::string& name, DWORD attributes = FILE_ATTRIBUTE_NORMAL)
    {
        HANDLE file = CreateFileA((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
        CloseHandle(file);
    }
    std::string folder;
};

TEST_F(Win32FolderRing, EntriesComeWithTheirKindAndHiddenOrSystemAttribute)
{
    makeFile("Teil 10.txt");
    makeFile("versteckt.txt", FILE_ATTRIBUTE_HIDDEN);
    makeFile("system.dat", FILE_ATTRIBUTE_SYSTEM);
    ASSERT_TRUE(CreateDirectoryA((folder + "Unterordner").c_str(), nullptr));
    // A name whose letters the code page lacks comes exactly as the volume
    // holds it, never as a short name, a look-alike or with '?'.
    const std::u16string polishName = u"\u0141\u00f3d\u017a.txt";
    const std::wstring wide = std::filesystem::path(folder).wstring() + std::wstring(polishName.begin(), polishName.end());
    HANDLE polish = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(polish, INVALID_HANDLE_VALUE);
    CloseHandle(polish);

    const std::optional<std::vector<FolderEntry>> entries = listFolderEntries(widePath(folder), 100);
    ASSERT_TRUE(entries);
    auto find = [&](const std::u16string& name) {
        return std::find_if(entries->begin(), entries->end(), [&](const FolderEntry& e) { return e.name == name; });
    };
    EXPECT_EQ(find(u"."), entries->end());
    EXPECT_EQ(find(u".."), entries->end());
    ASSERT_NE(find(u"Teil 10.txt"), entries->end());
    EXPECT_FALSE(find(u"Teil 10.txt")->isFolder);
    EXPECT_FALSE(find(u"Teil 10.txt")->hidden);
    EXPECT_FALSE(find(u"Teil 10.txt")->remote);
    EXPECT_FALSE(find(u"Teil 10.txt")->reparsePoint);
    ASSERT_NE(find(u"Unterordner"), entries->end());
    EXPECT_TRUE(find(u"Unterordner")->isFolder);
    ASSERT_NE(find(u"versteckt.txt"), entries->end());
    EXPECT_TRUE(find(u"versteckt.txt")->hidden);
    ASSERT_NE(find(u"system.dat"), entries->end());
    EXPECT_TRUE(find(u"system.dat")->hidden);
    EXPECT_NE(find(polishName), entries->end());
    EXPECT_EQ(entries->size(), 5u);

    EXPECT_EQ(listFolderEntries(widePath(folder), 2)->size(), 2u) << "the limit holds";
    EXPECT_FALSE(listFolderEntries(widePath(folder + "fehlt\\"), 100)) << "a folder that is gone";
    // A '?' that stood for a letter is no wildcard: the folder is not listed.
    EXPECT_FALSE(listFolderEntries(widePath(folder.substr(0, folder.size() - 2) + "?\\"), 100));
}

TEST(Win32FolderRingOrder, NumbersByValueLettersWithoutCaseUmlautsBesideTheirLetter)
{
    const struct {
        const char16_t* before;
        const char16_t* after;
    } cases[] = {
        {u"Teil 2", u"Teil 10"}, {u"teil 3", u"Teil 10"}, {u"a", u"B"}, {u"\u00C4pfel", u"Birne"}, {u"Apfel", u"Birne"},
        {u"\u00FC" "ber", u"Zebra"}, {u"Datei 9.txt", u"Datei 10.txt"}, {u"\u0141\u00f3d\u017a", u"Zebra"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.before)));
        EXPECT_LT(compareNamesLogically(c.before, c.after), 0);
        EXPECT_GT(compareNamesLogically(c.after, c.before), 0);
    }
    EXPECT_EQ(compareNamesLogically(u"Spiel", u"SPIEL"), 0);
}

TEST(Win32FolderRingReach, ServersAndMissingDrivesAreNotListed)
{
    char windows[MAX_PATH] = "";
    GetWindowsDirectoryA(windows, MAX_PATH);
    EXPECT_TRUE(folderReadyForListing(widePath(std::string(windows).substr(0, 3))));
    EXPECT_TRUE(folderReadyForListing(widePath(std::string(windows) + "\\")));
    EXPECT_FALSE(folderReadyForListing(u"\\\\server\\share\\"));
    EXPECT_FALSE(folderReadyForListing(u"relative\\"));
    // A drive letter that names no drive.
    const DWORD drives = GetLogicalDrives();
    for (char letter = 'Z'; letter >= 'D'; --letter) {
        if (!(drives & (1u << (letter - 'A')))) {
            EXPECT_FALSE(folderReadyForListing(widePath(std::string(1, letter) + ":\\Spiele\\"))) << letter;
            break;
        }
    }
}

TEST(Win32FolderRingReach, TheMonitorUnderAPointIsTheSystemsFullMonitor)
{
    const ScreenRect primary = monitorAt({10, 10});
    EXPECT_EQ(primary.left, 0);
    EXPECT_EQ(primary.top, 0);
    EXPECT_EQ(primary.width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(primary.height, GetSystemMetrics(SM_CYSCREEN));
    // A point beside every monitor gets the nearest one.
    const ScreenRect nearest = monitorAt({-100000, -100000});
    EXPECT_GT(nearest.width, 0);
    EXPECT_GT(nearest.height, 0);
}

// The folder of the fixture by its exact name, and a file written in it.
std::u16string exact(const std::string& folder, const std::u16string& name) { return widePath(folder) + name; }

void writeExact(const std::u16string& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(wideOf(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

std::string readExact(const std::u16string& path)
{
    HANDLE file = CreateFileW(wideOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "(none)";
    char buffer[64];
    DWORD read = 0;
    ReadFile(file, buffer, sizeof(buffer), &read, nullptr);
    CloseHandle(file);
    return std::string(buffer, read);
}

TEST_F(Win32FolderRing, OnlyShortcutsToALocalFixedDriveByWayOfNothingElseHaveTheirIconRead)
{
    wchar_t windowsFolder[MAX_PATH] = L"";
    GetWindowsDirectoryW(windowsFolder, MAX_PATH);
    const std::u16string windows = u16Of(windowsFolder);
    ASSERT_TRUE(CreateDirectoryW(wideOf(exact(folder, u"\u6771\u4EAC")).c_str(), nullptr));
    writeExact(exact(folder, u"\u6771\u4EAC\\\u0141\u00f3d\u017a.exe"), "MZ");
    writeExact(exact(folder, u"offline.exe"), "MZ");
    const bool offlineKept = SetFileAttributesW(wideOf(exact(folder, u"offline.exe")).c_str(), FILE_ATTRIBUTE_OFFLINE) &&
                             (GetFileAttributesW(wideOf(exact(folder, u"offline.exe")).c_str()) & FILE_ATTRIBUTE_OFFLINE);
    char missingDrive = 0;
    const DWORD drives = GetLogicalDrives();
    for (char letter = 'Y'; letter >= 'D' && !missingDrive; --letter)
        if (!(drives & (1u << (letter - 'A'))))
            missingDrive = letter;
    ASSERT_NE(missingDrive, 0);
    const struct {
        const char* what;
        std::u16string target;
        bool local;
    } cases[] = {
        {"a program on C:", windows + u"\\notepad.exe", true},
        {"by an exact name the code page lacks", exact(folder, u"\u6771\u4EAC\\\u0141\u00f3d\u017a.exe"), true},
        {"on a server", u"\\\\server\\share\\spiel.exe", false},
        {"on a drive that is not there", std::u16string(1, static_cast<char16_t>(missingDrive)) + u":\\spiel.exe", false},
        {"gone", windows + u"\\velquor-nie-da\\spiel.exe", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::string> bytes = shellLinkBytes(c.target, u"");
        ASSERT_TRUE(bytes);
        const std::u16string link = exact(folder, u"Verkn\u00fcpfung \u6771.lnk");
        writeExact(link, *bytes);
        EXPECT_EQ(shortcutTargetIsLocal(link), c.local);
    }
    // Wine keeps no offline attribute; Windows does.
    if (offlineKept) {
        const std::u16string link = exact(folder, u"offline.lnk");
        writeExact(link, *shellLinkBytes(exact(folder, u"offline.exe"), u""));
        EXPECT_FALSE(shortcutTargetIsLocal(link)) << "an offline target";
        const std::optional<std::vector<FolderEntry>> entries = listFolderEntries(widePath(folder), 100);
        ASSERT_TRUE(entries);
        for (const FolderEntry& e : *entries)
            EXPECT_EQ(e.remote, e.name == u"offline.exe");
    }
    // A symbolic link to a folder on the way, where the system makes one (not
    // Wine, nor Windows without the right to): it could as well lead to a server.
    const std::wstring detour = wideOf(exact(folder, u"Umweg"));
    if (CreateSymbolicLinkW(detour.c_str(), wideOf(exact(folder, u"\u6771\u4EAC")).c_str(),
                            SYMBOLIC_LINK_FLAG_DIRECTORY | 0x2 /* SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE */) &&
        GetFileAttributesW(detour.c_str()) != INVALID_FILE_ATTRIBUTES) {
        const std::u16string link = exact(folder, u"umweg.lnk");
        writeExact(link, *shellLinkBytes(exact(folder, u"Umweg\\\u0141\u00f3d\u017a.exe"), u""));
        EXPECT_FALSE(shortcutTargetIsLocal(link)) << "by way of a link";
        const std::optional<std::vector<FolderEntry>> entries = listFolderEntries(widePath(folder), 100);
        ASSERT_TRUE(entries);
        const auto umweg = std::find_if(entries->begin(), entries->end(), [](const FolderEntry& e) { return e.name == u"Umweg"; });
        ASSERT_NE(umweg, entries->end());
        EXPECT_TRUE(umweg->isFolder);
        EXPECT_TRUE(umweg->reparsePoint);
        EXPECT_TRUE(umweg->linksElsewhere);
        EXPECT_FALSE(umweg->remote);
    }
    EXPECT_FALSE(shortcutTargetIsLocal(exact(folder, u"kein.lnk"))) << "no link there";
    writeExact(exact(folder, u"kaputt.lnk"), "MZ not a link");
    EXPECT_FALSE(shortcutTargetIsLocal(exact(folder, u"kaputt.lnk")));
}

class Win32FolderRingNames : public Win32FolderRing {
protected:
    static void SetUpTestSuite() { initPlatform(); }
    static void TearDownTestSuite() { releasePlatform(); }
};

// Names outside the code page, as a volume without short names holds them:
// the listing gives them whole, the tooltip shows them, and starting and
// copying reach exactly their files, never a look-alike beside them.
TEST_F(Win32FolderRingNames, OutsideTheCodePageShownAndOpenedExactly)
{
    const std::u16string polish = u"\u0141\u00f3d\u017a.txt";
    const std::u16string tokyo = u"\u6771\u4EAC";
    const std::u16string quoted = u"\uFF02Zitat\uFF02.exe"; // fullwidth quotes
    writeExact(exact(folder, polish), "polnisch");
    writeExact(exact(folder, u"Lodz.txt"), "ascii");
    ASSERT_TRUE(CreateDirectoryW(wideOf(exact(folder, tokyo)).c_str(), nullptr));
    wchar_t system[MAX_PATH] = L"";
    GetSystemDirectoryW(system, MAX_PATH);
    ASSERT_TRUE(CopyFileW((std::wstring(system) + L"\\cmd.exe").c_str(), wideOf(exact(folder, quoted)).c_str(), TRUE));

    const std::optional<std::vector<FolderEntry>> entries = listFolderEntries(widePath(folder), 100);
    ASSERT_TRUE(entries);
    std::vector<std::u16string> names;
    for (const FolderEntry& e : *entries)
        names.push_back(e.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Lodz.txt", polish, tokyo, quoted}));
    EXPECT_EQ(entryKind(exact(folder, polish)), EntryKind::File);
    EXPECT_EQ(entryKind(exact(folder, tokyo + u"\\")), EntryKind::Folder);
    EXPECT_EQ(entryKind(exact(folder, u"\u0141odz.txt")), EntryKind::Gone);

    // Shown: the tooltip holds the exact name.
    openWindow(RING_WINDOW, WindowKind::Ring, 0, 0, 200, 200, "", NO_WINDOW);
    createPictureControl(20, RING_WINDOW, 0, 0, 64, 64);
    setControlTooltip(20, polish);
    wchar_t text[80] = L"";
    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = windowHandle(RING_WINDOW);
    tool.uId = reinterpret_cast<UINT_PTR>(controlHandle(20));
    tool.lpszText = text;
    SendMessageW(win32::tooltip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
    EXPECT_EQ(u16Of(text), polish);
    closeWindow(RING_WINDOW);

    // Copied into the exact folder; started by the exact program name in the
    // exact folder (a copy of cmd.exe that types the Polish file into another).
    copyIntoFolder({codePagePath(wideOf(exact(folder, u"Lodz.txt")))}, exact(folder, tokyo + u"\\"));
    EXPECT_EQ(readExact(exact(folder, tokyo + u"\\Lodz.txt")), "ascii");
    const std::u16string line = u"\"" + exact(folder, quoted) + u"\" /c type \"..\\" + polish + u"\" > kopie.txt";
    ASSERT_TRUE(createProcess(line, exact(folder, tokyo + u"\\")));
    for (int i = 0; i < 200 && readExact(exact(folder, tokyo + u"\\kopie.txt")) != "polnisch"; ++i)
        Sleep(50);
    EXPECT_EQ(readExact(exact(folder, tokyo + u"\\kopie.txt")), "polnisch");
    for (int i = 0; i < 400 && !startView().ended; ++i)
        Sleep(50);
}

// Own icons are asked on a thread of their own: in time they come as by
// path, exact names too; what misses the deadline is late, and the caller
// goes on.
TEST_F(Win32FolderRingNames, OwnIconsComeFromAThreadOfTheirOwnWithinTheDeadline)
{
    wchar_t system[MAX_PATH] = L"";
    GetSystemDirectoryW(system, MAX_PATH);
    const std::u16string tokyo = exact(folder, u"\u6771\u4EAC.exe");
    ASSERT_TRUE(CopyFileW((std::wstring(system) + L"\\notepad.exe").c_str(), wideOf(tokyo).c_str(), TRUE));
    const std::vector<std::u16string> paths = {tokyo, widePath(folder), exact(folder, u"fehlt.exe")};
    const std::vector<EntryIcon> icons = shellIconPictures(paths, 30000);
    ASSERT_EQ(icons.size(), 3u);
    for (const EntryIcon& icon : icons)
        EXPECT_TRUE(icon.inTime);
    ASSERT_TRUE(icons[0].picture);
    EXPECT_EQ(icons[0].picture->width, 32);
    EXPECT_TRUE(icons[1].picture) << "a folder's icon";

    // No time at all: every answer is there, in time or late, and nothing waits.
    const std::vector<EntryIcon> hurried = shellIconPictures(std::vector<std::u16string>(20, tokyo), 0);
    ASSERT_EQ(hurried.size(), 20u);
    for (const EntryIcon& icon : hurried) {
        if (!icon.inTime) {
            EXPECT_FALSE(icon.picture);
        }
    }
    EXPECT_TRUE(shellIconPictures({}, 0).empty());
}

} // namespace
