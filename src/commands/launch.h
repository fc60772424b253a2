// Starting what a slot stands for.
#pragma once

#include <optional>
#include <string>

#include "platform/ui.h"

// The window that had the keyboard when velquor took the foreground for a
// start that has not settled yet.
extern std::optional<ForegroundHandle> startForeground;

// A left click on a slot or entry made velquor the foreground process; the
// start it leads to keeps it, and `before` gets the keyboard back if the
// start comes to nothing. Several starts in a row keep the first window.
void holdForegroundFrom(ForegroundHandle before);
// Nothing came of it: the keyboard goes back now.
void giveBackForeground();
void launchSlot(int n);
// What a left click on a slot bound to the path does.
void launchPath(const std::string& path, bool isFolder);
// What a left click on a folder-ring entry does, by the entry's exact path
// (a copy, which outlives the folder rings).
void launchEntry(std::u16string path, bool isFolder);
// The boxes of a missing target; the keyboard goes back after them.
void reportMissingFolder();
void reportMissingProgram();
// A program (.exe or .com) by CreateProcess in the working folder, and
// through the shell when that fails (one that needs elevation gets its
// consent prompt there); anything else through the shell, which opens it as
// Explorer would, from the file's own folder when no working folder is given.
void startProgram(const std::string& file, const std::string& parameter, const std::string& workingFolder);
// The same by an exact path: a folder-ring entry, or a program with items
// dropped on one. The parameter holds the items, quoted.
void startProgram(const std::u16string& file, const std::u16string& parameter);
// Opens a folder through the shell.
void startFolder(const std::string& folder);
// Ends the hold once the latest start's window is in front, bringing a
// window that arrived there itself; gives the keyboard back when the program
// ended without a window and had its grace, or is long overdue, and at once
// when nothing started. Never because a program waits for input: many are
// idle and windowless for seconds. The main loop asks at every pass.
void settleStart();
// The file quoted unless it already starts with a quote, then " parameter".
std::string commandLineFor(const std::string& file, const std::string& parameter);
// One argument in quotes that a program reads back as it stands: backslashes
// before the closing quote are doubled, or an odd count of them would make it
// a literal quote.
std::string quotedArgument(const std::string& text);
std::u16string quotedArgument(const std::u16string& text);
// True for the files CreateProcess may start: .exe and .com, in any case.
bool isProgramFile(const std::string& path);
bool isProgramFile(const std::u16string& path);
// The file's folder with its last backslash; empty when the only backslash
// comes first or there is none.
std::string folderOfFile(const std::string& file);
// The tests of a program slot's target: empty, bare drive, missing, folder.
bool programFileExists(const std::string& path);
