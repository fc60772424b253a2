// Binding a slot: name derivation, icon capture through the shell, and the
// face composed from the captured icon over the skin's base and gloss layers.
#pragma once

#include <optional>
#include <string>

#include "store/picture_handles.h"

// The text after the last backslash or slash, up to the next double quote;
// one leading double quote is skipped.
std::string filePart(const std::string& path);
// Binds a program file or a folder (its path ending in a backslash) to a
// slot; false when nothing changed.
bool assignSlot(const std::string& path, int slot);
// Builds a face from a captured icon and writes it to faceFile; nullopt when
// there is no base layer to build on, memory runs out or the file cannot be
// written: the file is then left as it was.
std::optional<Picture> composeFace(Picture captured, const std::string& faceFile);
// The same face in memory alone, for pictures that no file keeps.
std::optional<Picture> faceFromIcon(Picture captured);
// The gloss rule of one layer over a face, clipped to the face.
void glossBlend(Picture& face, const Picture& gloss);
