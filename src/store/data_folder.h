// The data folder: existence test, creation and the first-run installation.
#pragma once

#include <string>

bool folderExists(const std::string& folder);
bool createFolder(const std::string& folder);
// On a first start creates the data folder and the skins folder and writes
// the built-in skins; the layers are left as they are (startup then takes
// skin1's from the program, loadBuiltinSkinLayers). False, after the error
// message, when the data folder cannot be created: the caller ends the
// program.
bool prepareDataFolder();
// The fatal error of a data folder that cannot be had.
void reportNoDataFolder();
void ensureDataFolder();
