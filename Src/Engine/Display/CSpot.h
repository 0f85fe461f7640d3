// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A hot spot: an invisible clickable area of the module screen, a
// rectangle (right and bottom exclusive, screen coordinates) optionally
// narrowed by a one-bit mask. A click may run the spot's action or leave
// for another module; the spot can carry a sound, show a picture aligned
// inside it and be marked with a highlight frame.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Core/CResItem.h"
#include "Engine/Display/SRect.h"
#include "Engine/Display/SpotFormat.h"

class CCorStatic;
class COffScreen;

using SpotClickAction = void (*)(int16_t localId);

class CSpot : public CResItem {
public:
    // Alignment of a shown picture; without a bit of a direction it is
    // centred in that direction.
    static constexpr int32_t kAlignLeft = 0x200;
    static constexpr int32_t kAlignRight = 0x100;
    static constexpr int32_t kAlignTop = 0x002;
    static constexpr int32_t kAlignBottom = 0x001;
    static constexpr int32_t kFrameWidth = 2;

    explicit CSpot(int32_t id);
    ~CSpot() override;

    void* GetData() override { return nullptr; }
    void SetData(void*) override {}
    void FreeMemory() override {}
    ResTag GetResourceTag() const override { return restag::kSPT; }
    // Reads the spot's 'SPT' resource; false when it is missing, unreadable
    // or damaged (the spot is then unchanged).
    bool Load() override;
    // The same from the resource's bytes, with the module origin to add.
    bool LoadBytes(const uint8_t* data, size_t size, int32_t originX, int32_t originY);

    bool HitTest(SPoint p) const;
    // True when the spot took the click.
    bool OnClick(SPoint p);
    void SetHighlighted(bool on);
    bool IsHighlighted() const { return mHighlighted != 0; }
    void DrawHighlight(COffScreen& page) const;
    // The rectangle the highlight frame covers: the spot's, two pixels
    // wider on every side.
    SRect HighlightRect() const;
    void ShowSprite(int32_t spriteId);
    void DetachSprite();

    const SRect& GetRect() const { return mRect; }
    void SetRect(const SRect& r) { mRect = r; }
    bool HasMask() const { return !mMask.empty(); }
    SpotClickAction GetClickAction() const { return mAction; }
    void SetClickAction(SpotClickAction action) { mAction = action; }
    int32_t GetJumpModule() const { return mJumpModule; }
    void SetJumpModule(int32_t module) { mJumpModule = module; }
    bool IsEnabled() const { return mEnabled != 0; }
    void SetEnabled(bool on) { mEnabled = on ? 1 : 0; }
    int32_t GetAlignment() const { return mAlignment; }
    void SetAlignment(int32_t bits) { mAlignment = bits; }
    // The slot of the static that shows the spot's picture; -1 when there
    // is none, or when the static is gone (the statics were all removed)
    // and the slot holds another one now.
    int32_t GetShownStatic() const;
    CCorStatic* ShownStatic() const;
    int32_t GetSound() const { return mSound; }
    void SetSound(int32_t id) { mSound = id; }
    // The anchor point of a picture of this size, by the alignment bits.
    SPoint AlignedAnchor(int32_t width, int32_t height) const;
    // Where the list stands while it is walked: a spot deleted meanwhile
    // leaves the list only after the walk.
    bool IsDeleted() const { return mDeleted; }
    void MarkDeleted() { mDeleted = true; }

private:
    SRect mRect{};
    std::vector<uint8_t> mMask;
    int32_t mMaskRowBytes = 0;
    int32_t mMaskWidth = 0;
    int32_t mMaskHeight = 0;
    SpotClickAction mAction = nullptr;
    int32_t mJumpModule = 0;
    int32_t mHighlighted = 0;
    int32_t mEnabled = 1;
    int32_t mAlignment = 0;
    int32_t mShownStatic = -1;
    uint64_t mShownSerial = 0;
    int32_t mSound = 0;
    bool mDeleted = false;
};
