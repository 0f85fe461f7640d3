// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a help bubble goes beside the pointer: below and to the right when
// there is room, flipped up or left near the bottom or right edge.
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"

struct SBubblePlacement {
    // 0 above right, 1 below right, 2 above left, 3 below left of the pointer.
    int16_t quadrant = 1;
    // Top left of the bubble picture.
    CPoint16 position;
    // Top left of the text area.
    CPoint16 textOrigin;
};

// Text areas, in bubble coordinates before the quadrant's offset.
inline constexpr CRect16 kSmallBubbleTextArea{0, 0, 71, 26};
inline constexpr CRect16 kLargeBubbleTextArea{0, 0, 109, 26};
// Texts of fewer lines than this take the small bubble.
inline constexpr int16_t kSmallBubbleLineLimit = 3;

// The room the tests ask for beyond the bubble, from the screen's edge.
inline constexpr int16_t kBubbleEdgeRoom = 25;

// The edge tests use the large bubble's size (largeSize); the bubble is then
// offset by its own size (bubbleSize: the small or large one).
constexpr SBubblePlacement PlaceBubble(CPoint16 pointer, CPoint16 largeSize, CPoint16 bubbleSize)
{
    const bool nearBottom = 480 - pointer.y < largeSize.y + kBubbleEdgeRoom;
    const bool nearRight = 640 - pointer.x < largeSize.x + kBubbleEdgeRoom;
    SBubblePlacement p;
    CPoint16 offset(0, 0);
    if (nearBottom && nearRight) {
        p.quadrant = 2;
        offset = CPoint16(-bubbleSize.x, -bubbleSize.y);
    } else if (nearBottom) {
        p.quadrant = 0;
        offset = CPoint16(0, -bubbleSize.y);
    } else if (nearRight) {
        p.quadrant = 3;
        offset = CPoint16(-bubbleSize.x, 0);
    }
    p.position = pointer + offset;
    // The tail points at the pointer from the left for quadrants 0 and 1,
    // so the text sits further in there.
    const CPoint16 textOffset = p.quadrant <= 1 ? CPoint16(26, 8) : CPoint16(10, 8);
    p.textOrigin = p.position + textOffset;
    return p;
}
