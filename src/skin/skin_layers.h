// The current skin's three layers under the picture numbers 0, 1 and 2.
#pragma once

// Loads "<skin>_l1", "_l2" and "_l3" of the current skin into the numbers 0, 1, 2.
void loadSkinLayers();
// Built-in skin1's pictures into the numbers 0, 1, 2, from the program's own
// data: on a first start its files did not exist yet when loadSkinLayers
// looked, and a first start always has the default skin.
void loadBuiltinSkinLayers();
