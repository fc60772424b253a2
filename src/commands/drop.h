// Files dropped on a slot button: bound to empty slots, opened with a
// program slot's program, or copied into a folder slot's folder.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// MAX_PATH: the longest path the system's ANSI calls take, its terminating
// zero included.
constexpr std::size_t PATH_LIMIT = 260;
// The longest command line CreateProcessA takes, its terminating zero included.
constexpr std::size_t COMMAND_LINE_LIMIT = 32767;

void dropOnSlot(int slot, const std::vector<std::string>& items);
// Files dropped on a folder-ring entry, by its exact path: as on a slot bound
// to it. The path is a copy: putting the ring away for a copy closes the
// folder rings and their entries.
void dropOnEntry(std::u16string path, bool isFolder, const std::vector<std::string>& paths);
