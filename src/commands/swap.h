// Two slots dragged onto each other change places.
#pragma once

// Swaps slots a and b: their records, faces, tooltips and their three files
// each. Nothing happens unless both are slots and differ.
void swapSlots(int a, int b);
