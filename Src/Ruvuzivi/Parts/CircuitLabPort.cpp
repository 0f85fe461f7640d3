// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/CircuitLabPort.h"

namespace {
// Keeps one pointer to the current lab, which it does not own, and forwards mode and board
// requests, with defaults while none is set.
CircuitLabPort* gLab = nullptr;
} // namespace

void SetCircuitLabPort(CircuitLabPort* port) { gLab = port; }
CircuitLabPort* GetCircuitLabPort() { return gLab; }

int16_t GetEditMode() { return gLab ? gLab->GetEditMode() : kEditModeMove; }

void SetEditMode(int16_t mode)
{
    if (gLab)
        gLab->SetEditMode(mode);
}

CircuitBoardPort* GetCurrentBoard() { return gLab ? gLab->GetCurrentBoard() : nullptr; }
