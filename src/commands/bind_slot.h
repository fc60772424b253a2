// Binding a program file or a folder to a slot: the name, the shell icon,
// the face and the slot's three files, changed together.
#pragma once

#include <string>

// Binds a program file or a folder (its path ending in a backslash) to a
// slot; false when nothing changed. The old face stays held: see bindSlot.
bool assignSlot(const std::string& path, int slot);
// assignSlot, and the slot's old face released once the new one has taken
// its place: a declined binding leaves the slot exactly as it was. The
// slot's button is not updated.
bool bindSlot(const std::string& path, int slot);
