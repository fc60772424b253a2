// Starting what a slot stands for.
#pragma once

#include <string>

void launchSlot(int n);
// What a left click on a slot bound to the path does.
void launchPath(const std::string& path, bool isFolder);
void reportMissingFolder();
void reportMissingProgram();
void startProgram(const std::string& file, const std::string& parameter, const std::string& workingFolder);
// The Windows folder's explorer.exe with the folder as its parameter.
void startExplorer(const std::string& folder);
// The file quoted unless it already starts with a quote, then " parameter".
std::string commandLineFor(const std::string& file, const std::string& parameter);
// The tests of a program slot's target: empty, bare drive, missing, folder.
bool programFileExists(const std::string& path);
