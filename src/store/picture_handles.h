// The pictures the program holds. The skin layers live under the picture
// numbers 0, 1 and 2; every other picture is kept under a handle of its
// own, handed out once and never reused, so a stale handle can never name a
// newer picture.
#pragma once

#include <optional>

#include "platform/picture.h"

constexpr int BASE_LAYER = 0;
constexpr int GLOSS_LAYER = 1;
constexpr int EMPTY_LAYER = 2;
constexpr int NO_PICTURE = -1;
// The face of an empty slot, no picture of its own: the slot shows whatever
// empty layer is loaded (slotPicture).
constexpr int EMPTY_MARKER = -2;

// Puts a picture under one of the layer numbers, releasing what it held;
// an empty optional leaves the number without a picture.
void putPicture(int number, std::optional<Picture> picture);
// Keeps a picture under a new handle (always above the layer numbers).
int keepPicture(Picture picture);
// The picture under a number or handle, or nullptr when there is none.
Picture* pictureOf(int handle);
void releasePicture(int handle);
void releaseAllPictures();
