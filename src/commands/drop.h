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
// Files dropped on an entry that is no slot: as on a slot bound to its path.
void dropOnPath(const std::string& path, bool isFolder, const std::vector<std::string>& paths);
