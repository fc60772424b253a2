// "Mit Windows starten": a shortcut to this program in the user's Startup
// folder. Written in one step (a temporary that replaces the old file), so a
// failure at any step leaves the state before or the state after.
#pragma once

#include <string>

enum class StartupLink {
    Off,   // no shortcut of ours in the Startup folder
    On,    // a shortcut that starts this program file
    Other, // a shortcut that starts something else: another copy, or unreadable
};

struct StartupLinkState {
    StartupLink link = StartupLink::Off;
    std::string target; // Other: where it points, empty when it cannot be read
};

// The shortcut's path; empty when the Startup folder is unknown.
std::string startupLinkPath();
// What the Startup folder holds now, read back from the file.
StartupLinkState startupLinkState();
// On becomes off, anything else on; a shortcut to another copy is replaced only
// after the user agreed. Nothing is reported; the menu's check mark tells.
void toggleStartWithWindows();
// Temporaries left in the Startup folder by a run that ended while writing.
void removeStartupTemporaries();
