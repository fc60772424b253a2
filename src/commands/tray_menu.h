// The program's icon in the notification area, its menu, and the note that
// the first start shows there.
#pragma once

// Entry ids of the icon's menu of their own; "Info" and "Beenden" carry the
// slot menu's ids and run its commands.
constexpr int START_WITH_WINDOWS_ID = 100;
constexpr int OPEN_DATA_FOLDER_ID = 101;

// Adds the icon (again, after Explorer restarted); nothing happens without a
// notification area.
void showTrayIcon();
// Removes it if it is there.
void hideTrayIcon();
bool trayIconShown();
// The first start's notification: how the ring is used.
void showFirstStartNote();
void buildTrayMenu();
// Opens the icon's menu at (x, y), its first entry checked while Windows
// starts this program; the choice arrives later as a MenuEvent.
void showTrayMenu(int x, int y);
// Runs the command of an entry of the icon's menu; false for any other id.
bool runTrayCommand(int id);
