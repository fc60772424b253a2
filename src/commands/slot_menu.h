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

// What a command tells the loop that ran it: whether the program goes on.
enum class CommandResult { Continue, Quit };

void buildSlotMenu();
void showSlotMenu();
// Runs entry id of the slot menu on slot, the one the menu was opened on; the
// icon's menu runs "Info" and "Beenden" through here too.
CommandResult runSlotCommand(int id, int slot);
void reassignSlot(int slot);
void deleteSlot(int slot);
void addSlot();
// Adds up to count slots at the end and saves the settings before anything
// is bound there, so that no binding lies beyond the count the next start
// reads. Slots above the saved count keep their files (the count may have
// been lowered by hand): an added slot shows what they hold, as the next
// start would. Answers how many were added; when the settings cannot be
// written none is, and the user is told. The ring is not rebuilt. Runs only
// with no change pending (settleChanges).
int addSlots(int count);
// Tells the user that a command did not run as the settings file cannot be written.
void reportSettingsNotSaved();
void showInfo();
std::string infoText();
