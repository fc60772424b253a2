// The program's icon in the notification area, its menu, and the note that
// the first start shows there.
#pragma once

// Entry ids of the icon's menu of their own; "Info" and "Beenden" carry the
// slot menu's ids and run its commands.
constexpr int START_WITH_WINDOWS_ID = 100;
constexpr int OPEN_DATA_FOLDER_ID = 101;

// Adds the icon (again, after Explorer restarted); nothing happens without a
// notification area. An add that fails is tried again a few times over the
// next minutes, by retryTrayIcon.
void showTrayIcon();
// Tries a failed add again once its time has come; called in every pass.
void retryTrayIcon();
// Removes it if it is or may be there, and tries no more.
void hideTrayIcon();
// The icon is there, may be there or is still being tried.
bool trayIconWanted();
// The first start's notification: how the ring is used; shown once an icon
// that is still being tried comes.
void showFirstStartNote();
void buildTrayMenu();
// Opens the icon's menu at (x, y), its first entry checked while Windows
// starts this program; the choice arrives later as a MenuEvent.
void showTrayMenu(int x, int y);
// Runs the command of an entry of the icon's menu; false for any other id.
bool runTrayCommand(int id);
