// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/ShowRealSchematicToggleButton.h"

#include "Engine/Core/CoreCalls.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"

namespace {
constexpr CPoint16 kPlace{521, 364};
// Mouse and key input left over from the switch is dropped.
constexpr int32_t kFlushMouseAndKeys = 6;
} // namespace

// A nonzero schematic starts the strip in row 1, and the help text offers the view that is not on.
ShowRealSchematicToggleButton::ShowRealSchematicToggleButton(EDirector* owner, int16_t schematic)
    : EFilmStripToggleButton(owner, kPlace, kViewButtonPicture, 111, 24, 0, 0, 1, schematic ? 1 : 0,
                             kViewButtonSound)
{
    SetHelpIndex(schematic ? kHelpShowReal : kHelpShowSchematic);
}

void ShowRealSchematicToggleButton::Execute(int16_t)
{
    if (CircuitBuilder* builder = CircuitBuilder::GetInstance()) {
        // The row is read after the toggle, so it names the view to switch to, not the one being
        // left. Without a builder only the input is flushed.
        if (GetStateRow() == 1)
            builder->ShowSchematic();
        else
            builder->ShowReal();
    }
    FlushEvents(kFlushMouseAndKeys);
}
