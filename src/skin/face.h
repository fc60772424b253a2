// A slot's face: the captured icon over the skin's base and gloss layers.
#pragma once

#include <optional>
#include <string>

#include "store/picture_handles.h"

// Builds a face from a captured icon and writes it to faceFile; nullopt when
// there is no base layer to build on, memory runs out or the file cannot be
// written: the file is then left as it was.
std::optional<Picture> composeFace(Picture captured, const std::string& faceFile);
// The same face in memory alone, for pictures that no file keeps.
std::optional<Picture> faceFromIcon(Picture captured);
// The gloss rule of one layer over a face, clipped to the face.
void glossBlend(Picture& face, const Picture& gloss);
