// The benchmark's probe, run inside the Wine session next to the programs.
//   probe start PROGRAM [ARGUMENT]
//                         starts PROGRAM, prints the milliseconds until its ring
//                         window (visible, layered, six children) stands, then
//                         ends it again
//   probe reveal COUNT    follows COUNT presses of Ctrl: prints the milliseconds
//                         from Ctrl going down to velquor's ring containing the
//                         pointer, and from Ctrl going up to the ring leaving it
//   probe watch MS        watches for MS milliseconds: prints how long Wine
//                         saw Ctrl down and how long velquor's ring stood on
//                         the screen, and when it first did (-1: never)
//   probe folder COUNT    follows COUNT folder rings: prints the milliseconds
//                         from the end of the submenu delay (counted from the
//                         pointer's last move) to a second velquor ring on the
//                         screen
// Key state and windows are polled every millisecond.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double now()
{
    static LARGE_INTEGER frequency{};
    if (!frequency.QuadPart)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct RingSearch {
    DWORD process = 0;        // 0: any process
    const char* windowClass;  // nullptr: any class
    HWND found = nullptr;
};

BOOL CALLBACK countChild(HWND, LPARAM count)
{
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

BOOL CALLBACK findRing(HWND hwnd, LPARAM parameter)
{
    auto* search = reinterpret_cast<RingSearch*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    if (search->process && process != search->process)
        return TRUE;
    if (!IsWindowVisible(hwnd) || !(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED))
        return TRUE;
    char name[64] = "";
    GetClassNameA(hwnd, name, sizeof name);
    if (search->windowClass && std::string(name) != search->windowClass)
        return TRUE;
    int children = 0;
    EnumChildWindows(hwnd, countChild, reinterpret_cast<LPARAM>(&children));
    if (children < 6)
        return TRUE;
    search->found = hwnd;
    return FALSE;
}

int timeStart(const char* program, const char* argument)
{
    std::string commandLine = std::string("\"") + program + "\"";
    if (argument)
        commandLine += std::string(" ") + argument;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    const double started = now();
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        std::printf("error cannot start %s\n", program);
        return 1;
    }
    RingSearch search{info.dwProcessId, nullptr};
    while (!search.found && now() - started < 60000.0) {
        EnumWindows(findRing, reinterpret_cast<LPARAM>(&search));
        if (!search.found)
            Sleep(1);
    }
    const double elapsed = now() - started;
    if (search.found)
        std::printf("start %.2f\n", elapsed);
    else
        std::printf("error no ring window\n");
    std::fflush(stdout);
    TerminateProcess(info.hProcess, 0);
    WaitForSingleObject(info.hProcess, 10000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return search.found ? 0 : 1;
}

bool ctrlDown() { return (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0; }

bool ringAtPointer(HWND ring)
{
    RECT r{};
    POINT p{};
    GetWindowRect(ring, &r);
    GetCursorPos(&p);
    return PtInRect(&r, p) != FALSE;
}

// Polls until condition holds; false after the limit.
template <typename Condition>
bool waitUntil(Condition condition, double limitMs)
{
    const double started = now();
    while (!condition()) {
        if (now() - started > limitMs)
            return false;
        Sleep(1);
    }
    return true;
}

// velquor's main ring, announced with "ready"; nullptr after an error line.
HWND readyOnRing()
{
    RingSearch search{0, "VelquorWindow"};
    EnumWindows(findRing, reinterpret_cast<LPARAM>(&search));
    std::printf(search.found ? "ready\n" : "error no ring window\n");
    std::fflush(stdout);
    return search.found;
}

int timeReveals(int count)
{
    HWND ring = readyOnRing();
    if (!ring)
        return 1;
    for (int i = 0; i < count; ++i) {
        if (!waitUntil(ctrlDown, 30000.0)) {
            std::printf("error no Ctrl press\n");
            return 1;
        }
        const double pressed = now();
        const bool shown = waitUntil([ring] { return ringAtPointer(ring); }, 5000.0);
        std::printf(shown ? "reveal %.2f\n" : "reveal timeout\n", now() - pressed);
        std::fflush(stdout);  // a test may hold Ctrl until it reads this line
        waitUntil([] { return !ctrlDown(); }, 30000.0);
        const double released = now();
        const bool hidden = waitUntil([ring] { return !ringAtPointer(ring); }, 5000.0);
        std::printf(hidden ? "hide %.2f\n" : "hide timeout\n", now() - released);
        std::fflush(stdout);
    }
    return 0;
}

bool ringOnScreen(HWND ring)
{
    RECT r{};
    GetWindowRect(ring, &r);
    return r.bottom > 0;
}

// Sees a flash of the ring as short as one pass of velquor's loop.
int watchRing(int milliseconds)
{
    HWND ring = readyOnRing();
    if (!ring)
        return 1;
    const double started = now();
    double last = started;
    double ctrl = 0.0;
    double shown = 0.0;
    double first = -1.0;
    while (now() - started < milliseconds) {
        Sleep(1);
        const double t = now();
        if (ctrlDown())
            ctrl += t - last;
        if (ringOnScreen(ring)) {
            shown += t - last;
            if (first < 0.0)
                first = t - started;
        }
        last = t;
    }
    std::printf("ctrl %.0f\nshown %.0f\nfirst %.0f\n", ctrl, shown, first);
    return 0;
}

// A visible ring window of velquor other than the main ring, on the screen.
struct FolderSearch {
    HWND main = nullptr;
    HWND found = nullptr;
};

BOOL CALLBACK findFolderRing(HWND hwnd, LPARAM parameter)
{
    auto* search = reinterpret_cast<FolderSearch*>(parameter);
    char name[64] = "";
    GetClassNameA(hwnd, name, sizeof name);
    RECT r{};
    if (hwnd == search->main || std::string(name) != "VelquorWindow" || !IsWindowVisible(hwnd) ||
        !GetWindowRect(hwnd, &r) || r.bottom <= 0)
        return TRUE;
    int children = 0;
    EnumChildWindows(hwnd, countChild, reinterpret_cast<LPARAM>(&children));
    if (children == 0)
        return TRUE;
    search->found = hwnd;
    return FALSE;
}

int timeFolderRings(int count)
{
    RingSearch main{0, "VelquorWindow"};
    EnumWindows(findRing, reinterpret_cast<LPARAM>(&main));
    if (!main.found) {
        std::printf("error no ring window\n");
        return 1;
    }
    DWORD delay = 400;
    SystemParametersInfoA(SPI_GETMENUSHOWDELAY, 0, &delay, 0);
    std::printf("ready\n");
    std::fflush(stdout);
    for (int i = 0; i < count; ++i) {
        if (!waitUntil(ctrlDown, 30000.0)) {
            std::printf("error no Ctrl press\n");
            return 1;
        }
        POINT last{};
        GetCursorPos(&last);
        double moved = now();
        FolderSearch search{main.found, nullptr};
        const bool shown = waitUntil(
            [&] {
                POINT p{};
                GetCursorPos(&p);
                if (p.x != last.x || p.y != last.y) {
                    last = p;
                    moved = now();
                }
                search.found = nullptr;
                EnumWindows(findFolderRing, reinterpret_cast<LPARAM>(&search));
                return search.found != nullptr || !ctrlDown();
            },
            10000.0);
        if (shown && search.found)
            std::printf("folder %.2f\n", now() - moved - static_cast<double>(delay));
        else
            std::printf("folder timeout\n");
        std::fflush(stdout);
        waitUntil([] { return !ctrlDown(); }, 30000.0);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "start" && (argc == 3 || argc == 4))
        return timeStart(argv[2], argc == 4 ? argv[3] : nullptr);
    if (mode == "reveal" && argc == 3)
        return timeReveals(std::atoi(argv[2]));
    if (mode == "watch" && argc == 3)
        return watchRing(std::atoi(argv[2]));
    if (mode == "folder" && argc == 3)
        return timeFolderRings(std::atoi(argv[2]));
    std::fprintf(stderr, "usage: probe start PROGRAM [ARGUMENT] | probe reveal COUNT | probe watch MS | probe folder COUNT\n");
    return 2;
}
