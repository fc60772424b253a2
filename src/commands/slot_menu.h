// The slot menu and its commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui.h"

constexpr int RADIUS_STEP = 10;

// The window that had the keyboard when the slot menu took it; the main loop
// hands it back once the menu has closed and its command, if any, has run.
extern std::optional<ForegroundHandle> menuForeground;

std::int32_t saturatedAdd(std::int32_t value, std::int32_t step);

void buildSlotMenu();
void showSlotMenu();
void runSlotCommand(int id);
void reassignSlot();
void deleteSlot();
void addSlot();
void requestQuit();
void showInfo();
std::string infoText();
