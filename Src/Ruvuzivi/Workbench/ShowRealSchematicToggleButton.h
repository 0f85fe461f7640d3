// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The toolbar toggle between the real pictures of the board and the bin
// and their circuit symbols.
#include <cstdint>

#include "Visual/EFilmStripButton.h"

inline constexpr int16_t kViewButtonPicture = 29;
inline constexpr int16_t kViewButtonSound = 989;
inline constexpr int16_t kHelpShowReal = 15;      // shown while symbols are on
inline constexpr int16_t kHelpShowSchematic = 16; // shown while the real view is on

class ShowRealSchematicToggleButton : public EFilmStripToggleButton {
public:
    // Row 1 while the lab shows symbols.
    ShowRealSchematicToggleButton(EDirector* owner, int16_t schematic);
    // The row has already changed: 1 symbols, 0 real.
    void Execute(int16_t modifiers) override;
};
