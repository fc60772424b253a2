// Switching to another skin while the program runs.
#pragma once

#include <string>

#include "store/settings.h"

void switchSkin(const std::string& name);
// Loads the layers of settings.skin and rebuilds every bound slot's face over
// them; `before` are the settings to go back to. False when nothing changed.
bool applySkin(const Settings& before);
