// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lab's Fact book button: it opens the fact book at the contents of
// its electricity section. The book runs as a sub-module, so the lab comes
// back exactly as it was when the book closes.
#include <cstdint>

#include "Visual/EFilmStripButton.h"

inline constexpr int16_t kFactBookButtonPicture = 27;
inline constexpr int16_t kFactBookSound = 8982;
inline constexpr int16_t kHelpFactBook = 4;
inline constexpr int16_t kFactBookModule = 5;

class FactBookButton : public EFilmStripUpDownButton {
public:
    FactBookButton();
    // Its sound plays out, then the book is asked for: it opens after the
    // event. The button comes up again at once.
    void Execute(int16_t modifiers) override;
};
