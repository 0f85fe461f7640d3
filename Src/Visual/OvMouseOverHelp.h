// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The help bubble: a speech bubble with the hovered item's help text,
// shown beside the pointer, flipped away from the screen's bottom and
// right edges. Texts too long for the large bubble grow it downwards.
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Visual/EAnimation.h"
#include "Visual/EGraphicText.h"
#include "Visual/EMouseOverHelpHandler.h"
#include "Visual/SBubblePlacement.h"

// The bubble picture; never catches clicks.
class BubbleBackground : public EAnimation {
public:
    BubbleBackground(CPoint16 position, int16_t layer, int16_t imageId);
    ~BubbleBackground() override;
    int16_t IsClickableAt(CPoint16 point, int16_t loose) override;
};

// The bubble's text; never catches clicks.
class BubbleText : public EGraphicText {
public:
    BubbleText(CPoint16 position, int16_t layer, int16_t width, int16_t height, int16_t fontId);
    ~BubbleText() override;
    int16_t IsClickableAt(CPoint16 point, int16_t loose) override;
};

class OvMouseOverHelp : public EMouseOverHelpHandler {
public:
    // Bubble images: imageId + 2 x quadrant + 1 for the small bubble, + 0
    // for the large one. Help after 100 ticks.
    OvMouseOverHelp(int16_t helpListId, int16_t fontId, int16_t bubbleImageId, int16_t layer);
    // Hides the bubble.
    ~OvMouseOverHelp() override;

    void ShowHelp(CPoint16 point) override;
    void ReshowHelp() override;
    void HideHelp() override;

    BubbleBackground* GetBubble() const { return mBubble; }
    BubbleText* GetBubbleText() const { return mText; }
    CPoint16 GetPointerPosition() const { return mPointer; }
    // The last bubble's placement (valid while one shows).
    const SBubblePlacement& GetPlacement() const { return mPlacement; }

    static constexpr int16_t kDefaultDelay = 100;

private:
    int16_t mFontId;
    int16_t mImageId;
    int16_t mLayer;
    CPoint16 mPointer;
    BubbleBackground* mBubble = nullptr;
    BubbleText* mText = nullptr;
    SBubblePlacement mPlacement;
};
