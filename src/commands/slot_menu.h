// The slot menu and its commands.
#pragma once

#include <cstdint>
#include <string>

constexpr int RADIUS_STEP = 10;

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
