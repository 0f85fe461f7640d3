// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lab's Save button: the board goes into one of the child's own lab
// slots, with its picture and a name.
#include <cstdint>

#include "Visual/EFilmStripButton.h"

inline constexpr int16_t kSaveButtonPicture = 22;
inline constexpr int16_t kHelpSave = 6;

class SaveButton : public EFilmStripUpDownButton {
public:
    // Greyed when the adult's settings do not allow saving.
    SaveButton();
    ~SaveButton() override;
    // The button while it exists (the tour points at it).
    static SaveButton* GetInstance();
    void Execute(int16_t modifiers) override;
};
