// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A section's contents list: one line a topic, and choosing a line turns
// to the page the section's contents index names for it.
#include <cstdint>

#include "Visual/EScrollableTextList.h"

class FBScrollTOCList : public EScrollableTextList {
public:
    using EScrollableTextList::EScrollableTextList;

    // Turns to the line's page. A line the index has no page for, or whose
    // page is a contents page or lies outside the section, does nothing.
    void OnSelect(int16_t line) override;
    // Takes the rows, the scroll bar and the frame from the screen at once
    // (the list is deleted later).
    void HideAll();

    // The page line opens in the current section; 0 for none.
    static int16_t PageForLine(int16_t line);
};
