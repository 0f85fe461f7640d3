#include "Ruvuzivi/Workbench/SaveSlotScreen.h"

SaveSlotScreen::~SaveSlotScreen() = default;

int16_t SaveSlotScreen::OnEvent(CCorAnim*, int16_t) { return 0; }

void SaveSlotScreen::HandleKey(int16_t, int16_t) {}

void SaveSlotScreen::Idle() {}
