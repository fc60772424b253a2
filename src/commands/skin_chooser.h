// The skin chooser dialog, "Skin \xE4ndern..." in the slot menu.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

struct SkinNameList {
    std::vector<std::string> names;
    int current = -1; // none while the list is empty
    // Row of every name, so that a folder of many entries is listed in linear time.
    std::unordered_map<std::string, int> rows;
};

// One folder entry by the list's rules; true when it added a row. Throws
// std::bad_alloc with the list left as it was.
bool addSkinEntry(SkinNameList& list, const std::string& entryName);
void chooseSkin();
