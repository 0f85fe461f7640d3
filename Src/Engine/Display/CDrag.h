// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine's own drag loop: one picture (an animation, a sprite at a
// point, or a copy of a static's picture) carried with the mouse from the
// press to the release, kept inside a bounds area of one or two rectangles
// and a bridge between them, and on release placed or thrown away.
// Everything inside is in screen coordinates.
#include <cstdint>
#include <memory>

#include "Engine/Display/CDibG.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/CSprite.h"
#include "Engine/Display/SRect.h"

class CCorAnim;

// The limits of one drag: the bounds B, an optional second rect T, and the
// bridge C between them when they lie apart. Each is widened by one to the
// right and bottom so that a picture's exclusive corners may touch the edge.
class CDragLimits {
public:
    CDragLimits(const SRect& bounds, const SRect& second);
    bool Allows(const SRect& rect) const;
    bool ContainsPoint(SPoint point, int32_t dx, int32_t dy) const;
    // Moves `rect` towards (dx, dy) one pixel at a time, alternating x and
    // y, refusing each step the limits do not allow.
    void SlideRect(SRect& rect, int32_t dx, int32_t dy) const;
    const SRect& GetBounds() const { return mB; }
    const SRect& GetSecond() const { return mT; }
    const SRect& GetBridge() const { return mC; }

private:
    SRect mB;
    SRect mT;
    SRect mC;
};

// What became of the dragged object at the end of a drag, so that a caller
// holding an animation handle knows whether it still exists.
enum class EDragOutcome {
    kNone,            // no drag yet, or refused before it began (its object untouched)
    kPlaced,          // the object was placed (the animation lives, in the list or as a static)
    kRefusedDeleted,  // refused; the animation (or the temporary picture) is gone
    kRefusedKept,     // refused; the animation lives on, without a picture, in its old place
    kPlacedAsStatic,  // an animation dropped outside: a static shows it, the animation is gone
    kClosed,          // the program is closing: the object is back as it was
};

class CDrag : public CDisplayLayer {
public:
    enum EKind { kKindNone = 0, kKindAnim = 1, kKindSprite = 2, kKindStatic = 3 };
    using MoveCallback = int16_t (*)(int16_t x, int16_t y);
    static constexpr int16_t kNeverHide = 32767;
    // The longest a drag lasts before it counts as released where the
    // pointer is.
    static constexpr uint32_t kDragLimitMs = 10u * 60u * 1000u;

    explicit CDrag(CDisplayEngine& engine);
    ~CDrag() override;

    // Each returns what the drop returns: the placed static's number or 0.
    // A missing bounds spot (or a second spot named but missing) refuses
    // the drag before anything changes.
    int16_t DragAnim(CCorAnim* anim, int32_t boundsSpot, int32_t secondSpot, int16_t distance, MoveCallback cb);
    int16_t DragSprite(int32_t spriteId, SPoint topLeft, int32_t boundsSpot, int32_t secondSpot, int16_t distance,
                       MoveCallback cb);
    int16_t DragStatic(int32_t staticNumber, int32_t boundsSpot, int32_t secondSpot, int16_t distance,
                       MoveCallback cb);

    void Draw(COffScreen& work, const CDirtyRectList& dirty) override;
    bool GetDragRect(SRect* out) const;
    int GetKind() const { return mKind; }
    bool WasAccepted() const { return mAccepted; }
    EDragOutcome GetOutcome() const { return mOutcome; }
    bool IsCallbackRunning() const { return mCallbackRunning; }
    bool IsHidden() const { return mHidden; }

private:
    bool FindLimits(int32_t boundsSpot, int32_t secondSpot, SRect* b, SRect* t) const;
    int16_t Track(const SRect& b, const SRect& t, int16_t distance, MoveCallback cb);
    void Move(SPoint p, const CDragLimits& limits, int16_t distance, MoveCallback cb);
    int16_t Drop(SPoint u, const SRect& b, const SRect& t);
    void CloseAbandon();
    void SaveUnder(const SRect& r);
    void RestoreUnder(const SRect& r);
    void DrawPicture(COffScreen& work, const SRect* clip);
    void ToScreen(const SRect& r);
    void Reset();
    CSprite* Picture() const;

    CDisplayEngine& mEngine;
    SPoint mPointer{0, 0};
    SPoint mGrab{0, 0};
    SPoint mStart{0, 0};
    SRect mRect{0, 0, 0, 0};
    std::unique_ptr<CCorAnim> mAnim;   // taken out of the list while dragged
    CSpriteRef mSprite;                // the sprite of a sprite or static drag, held
    bool mHidden = false;
    CDibG mUnder;
    int32_t mAnimIndex = -1;           // its former place in the animation list
    int32_t mSpriteId = 0;
    int32_t mStaticSpriteId = 0;
    int32_t mStaticNumber = 0;
    SRect mDragRect{0, 0, 0, 0};
    int mKind = kKindNone;
    bool mCallbackRunning = false;
    bool mAccepted = true;
    EDragOutcome mOutcome = EDragOutcome::kNone;
    bool mWasSuspended = false;
};
