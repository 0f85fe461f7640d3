// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lab's Print button: the circuit on paper.
#include <cstdint>

#include "Visual/EFilmStripButton.h"

inline constexpr int16_t kPrintButtonPicture = 24;
inline constexpr int16_t kHelpPrint = 8;

class PrintButton : public EFilmStripUpDownButton {
public:
    // Greyed when the adult's settings do not allow printing.
    PrintButton();
    ~PrintButton() override;
    // The button while it exists (the tour points at it).
    static PrintButton* GetInstance();
    void Execute(int16_t modifiers) override;
};
