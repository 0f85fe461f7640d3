// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/CCorIcon.h"

#include "Engine/Display/CDirtyRectList.h"
#include "Engine/Display/COffScreen.h"
#include "Engine/Display/CPalResItem.h"
#include "Engine/Display/CSpriteHash.h"

namespace {
// Runs a two-picture button: it picks a picture by state, draws it where dirty rectangles meet it,
// tests points against it and reports changed areas to a callback. The callback is one pointer
// shared by all icons, and changes go unreported while it is null. Init has to supply the pictures
// before drawing or hit tests find anything. RemapPalette saves each sprite's purge setting before
// locking it, and Unlock puts the settings back whenever the pictures are about to be let go.
CCorIcon::Invalidator gInvalidate = nullptr;
} // namespace

void CCorIcon::SetInvalidator(Invalidator invalidate) { gInvalidate = invalidate; }

// A sprite may have other holders and outlive the icon, so its purge setting is put back before
// the references go.
CCorIcon::~CCorIcon() { Unlock(); }

void CCorIcon::Init(CSpriteHash& table, SPoint position, int32_t state, int32_t normalId, int32_t alternateId,
                    bool visible)
{
    // Pictures of an earlier set-up that are still remapped are unlocked
    // first; their pixels stay as they are.
    Unlock();
    mPosition = position;
    mState = state;
    CSprite* normal = table.GetSprite(normalId, true);
    CSprite* alternate = table.GetSprite(alternateId, true);
    mNormal.Reset(normal);
    mAlternate.Reset(alternate);
    if (normal)
        normal->SetTransparent(false);
    if (alternate)
        alternate->SetTransparent(false);
    mVisible = visible ? 1 : 0;
}

void CCorIcon::Clear() { mVisible = 0; }

void CCorIcon::Forget()
{
    // This comes before the resets because Unlock reaches the sprites through the two references.
    Unlock();
    mVisible = 0;
    mNormal.Reset(nullptr);
    mAlternate.Reset(nullptr);
}

void CCorIcon::SetVisible(bool on)
{
    mVisible = on ? 1 : 0;
    // Invalidate does not look at mVisible, so hiding also reports the area and the icon gets
    // painted over.
    Invalidate();
}

void CCorIcon::Invalidate() const
{
    CSprite* s = mState != 0 ? mAlternate.Get() : mNormal.Get();
    if (!s || !gInvalidate)
        return;
    // The picture's origin is not taken off: the area starts at the position.
    gInvalidate({mPosition.x, mPosition.y, mPosition.x + s->GetSpriteWidth(), mPosition.y + s->GetSpriteHeight()});
}

void CCorIcon::Toggle()
{
    // Every non-zero state counts as alternate, so a state of 3 toggles to 0, not to 1.
    mState = mState == 0 ? 1 : 0;
    Invalidate();
}

void CCorIcon::SetState(int32_t state)
{
    // The area is measured from the current state's picture, so it is reported under the old state
    // and again under the new one. Going from a picture 50 wide to one 40 wide would otherwise
    // leave a strip of 10 pixels behind.
    Invalidate();
    mState = state;
    Invalidate();
}

// The alternate picture also stands in for a missing normal one. The result is null when the state
// is non-zero and there is no alternate, so callers test it.
CSprite* CCorIcon::DrawnSprite() const
{
    if (mState == 0 && mNormal)
        return mNormal.Get();
    return mAlternate.Get();
}

void CCorIcon::Draw(COffScreen& page, const CDirtyRectList& dirty) const
{
    if (!mVisible || (!mNormal && !mAlternate))
        return;
    CSprite* sized = mNormal ? mNormal.Get() : mAlternate.Get();
    if (!sized->EnsureLoaded())
        return;
    const int32_t w = sized->GetSpriteWidth();
    const int32_t h = sized->GetSpriteHeight();
    // The area reaches one full size to each side of the position, which holds the picture for any
    // origin inside it. A 40 by 20 picture at (100, 460) gives 60 to 140 across and 440 to 480
    // down.
    const SRect area{mPosition.x - w, mPosition.y - h, mPosition.x + w, mPosition.y + h};
    if (!dirty.Intersects(area))
        return;
    const SRect clip = dirty.GetIntersection(area);
    CSprite* s = DrawnSprite();
    if (s && s->EnsureLoaded())
        page.BltSpriteInDirty(*s, mPosition, clip, dirty, nullptr, true);
}

bool CCorIcon::HitTest(SPoint p) const
{
    if (!mVisible)
        return false;
    CSprite* s = DrawnSprite();
    if (!s || !s->EnsureLoaded())
        return false;
    return s->ContainsPoint({p.x - mPosition.x, p.y - mPosition.y});
}

void CCorIcon::RemapPalette(const CPalResItem& from, const CPalResItem& to, bool toScreen)
{
    if (toScreen && mRemapped)
        return; // remapped already: a second remapping would spoil the pixels
    if (!toScreen && !mRemapped)
        return; // never remapped (or purged and reloaded as drawn): nothing to undo
    CSprite* pictures[2] = {mNormal.Get(), mAlternate.Get()};
    if (pictures[1] == pictures[0])
        pictures[1] = nullptr; // one sprite as both pictures is remapped once
    int32_t* was[2] = {&mNormalWasPurgeable, &mAlternateWasPurgeable};
    for (int i = 0; i < 2; ++i) {
        CSprite* s = pictures[i];
        if (!s)
            continue;
        if (toScreen) {
            // The pixels must be in memory before they are remapped, and the lock then keeps them
            // there.
            s->EnsureLoaded();
            *was[i] = s->IsPurgeable();
            s->SetPurgeable(0);
        }
        // On the way back the sprite is still locked at this point; its own purge setting returns
        // only after the pixels are done.
        s->RemapPalette(from, to);
        if (!toScreen)
            s->SetPurgeable(*was[i]);
    }
    mRemapped = toScreen;
}

void CCorIcon::Unlock()
{
    if (!mRemapped)
        return;
    CSprite* pictures[2] = {mNormal.Get(), mAlternate.Get()};
    int32_t* was[2] = {&mNormalWasPurgeable, &mAlternateWasPurgeable};
    // A sprite used as both pictures had its setting saved in the first slot only, so the second
    // slot is skipped; its stale value would overwrite the right one.
    for (int i = 0; i < 2; ++i)
        if (pictures[i] && !(i == 1 && pictures[1] == pictures[0]))
            pictures[i]->SetPurgeable(*was[i]);
    mRemapped = false;
}
