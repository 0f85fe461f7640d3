// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A control-bar icon: a button of the engine's own along the bottom edge
// of the screen, with a normal and an alternate (pressed) picture and a
// visible flag. The icon holds both pictures, so the sprite table cannot
// delete them from under it; while their pixels are remapped into the
// screen palette they are kept from purging, so a reload can never bring
// back unmapped pixels that the remapping back would then spoil.
#include <cstdint>

#include "Engine/Display/CSprite.h"
#include "Engine/Display/SRect.h"

class CDirtyRectList;
class COffScreen;
class CPalResItem;
class CSpriteHash;

class CCorIcon {
public:
    using Invalidator = void (*)(const SRect&);

    CCorIcon() = default;
    ~CCorIcon();
    CCorIcon(const CCorIcon&) = delete;
    CCorIcon& operator=(const CCorIcon&) = delete;

    // Position (screen coordinates), state, the two full sprite ids and the
    // visible flag. Each picture is loaded and made opaque; nothing is
    // invalidated.
    void Init(CSpriteHash& table, SPoint position, int32_t state, int32_t normalId, int32_t alternateId,
              bool visible);
    // Hidden, without invalidating; the pictures stay held until the next
    // set-up.
    void Clear();
    // Hidden and without pictures (the engine's exit).
    void Forget();
    void SetVisible(bool on);
    void Invalidate() const;
    void Toggle();
    void SetState(int32_t state);
    void Draw(COffScreen& page, const CDirtyRectList& dirty) const;
    bool HitTest(SPoint p) const;
    // Remaps both pictures; `toScreen` marks the remapping into the screen
    // palette (the pictures are then locked) and back (unlocked).
    void RemapPalette(const CPalResItem& from, const CPalResItem& to, bool toScreen);

    SPoint GetPosition() const { return mPosition; }
    int32_t GetState() const { return mState; }
    bool IsVisible() const { return mVisible != 0; }
    CSprite* GetNormalSprite() const { return mNormal.Get(); }
    CSprite* GetAlternateSprite() const { return mAlternate.Get(); }
    bool IsRemapped() const { return mRemapped; }
    // Where invalidations go (the display engine's dirty list); tests may
    // catch them.
    static void SetInvalidator(Invalidator invalidate);

private:
    CSprite* DrawnSprite() const;
    void Unlock();

    SPoint mPosition{};
    int32_t mState = 0;
    CSpriteRef mNormal;
    CSpriteRef mAlternate;
    int32_t mVisible = 0;
    bool mRemapped = false;
    int32_t mNormalWasPurgeable = 0;
    int32_t mAlternateWasPurgeable = 0;
};
