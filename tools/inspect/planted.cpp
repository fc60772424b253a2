// velquor-planted: a library that must never be loaded. Copied beside
// velquor.exe under the name of a system library, it appends the line
//   planted=<the program that loaded it>
// to mark.txt beside itself when a process loads it.
#include <windows.h>

#include <string>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    char buffer[MAX_PATH * 2] = {};
    DWORD length = GetModuleFileNameA(self, buffer, sizeof buffer);
    std::string path(buffer, length < sizeof buffer ? length : 0);
    const std::string::size_type slash = path.find_last_of("\\/");
    const std::string mark = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "mark.txt";
    length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    const std::string line = "planted=" + std::string(buffer, length < sizeof buffer ? length : 0) + "\n";
    HANDLE file = CreateFileA(mark.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        CloseHandle(file);
    }
    return TRUE;
}
