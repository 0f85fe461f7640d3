// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The visual item that shows a sprite through an engine animation: every
// picture of the lab and the fact book is one of these or a subclass
// (film strips, buttons, parts, cursors, help bubbles).
#include <cstddef>
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"
#include "Foundation/EWeakRef.h"
#include "Visual/EAnimationResourceCache.h"
#include "Visual/EVisualItem.h"
#include "Visual/MTimedBehaviours.h"

class CCorAnim;

// The engine animation stores its item (as an EVisualItem*) as user data;
// the module's notification entry finds the item there. The item holds its
// animation by a checked handle for its whole life: the engine may delete
// it first (the module deleting every animation, or this one), and the
// item's calls then do nothing to it.
class EAnimation : public EVisualItem {
public:
    EAnimation(EDirector* owner, CPoint16 position, int16_t layer, int16_t resourceId, int16_t share,
               int16_t visible);
    ~EAnimation() override;

    void UpdateClipping() override;
    void StackBefore(EVisualItem* item) override;
    void Show(int16_t mode) override;
    void Hide(int16_t mode) override;
    CPoint16 GetLocation() override;
    void Invalidate() override;
    int16_t WaitUntilDone() override;
    void Enable() override;
    void Disable() override;
    int16_t HitTest(CPoint16 point, int16_t loose) override;
    void AddScanTarget(CPoint16 offset, int16_t code) override;
    void Notify(int16_t code) override;

    virtual void AddInstruction(int16_t opcode, int32_t value);
    virtual void Rotate(int16_t degrees);
    virtual void SetResource(int16_t id, int16_t share);
    virtual void MoveTo(CPoint16 point, int16_t delay, int16_t steps);
    virtual void Glide(CPoint16 delta, int16_t delay, int16_t steps);
    virtual void SetPosition(CPoint16 point);
    virtual void MoveBy(CPoint16 delta);
    virtual int16_t CanDrag();
    virtual int16_t DragStepQuick();
    virtual int16_t AcceptDrop();

    CCorAnim* GetStackingAnim() const override { return GetAnim(); }

    // Null once the engine has deleted it.
    CCorAnim* GetAnim() const { return mAnim.Get(); }
    int16_t GetResourceId() const { return mResourceId; }
    // Position plus offset.
    CPoint16 GetPosition() const;
    // Where the engine animation is now, plus the offset.
    CPoint16 GetSpriteOrigin() const;
    CPoint16 GetClipOrigin() const;
    // The own clip rect, or else the image rect of the resource. (Hides the
    // item's clip bounds, which stay reachable as EVisualItem::GetBounds.)
    CRect16 GetBounds() const;
    // (0, 0, width, height) of the resource.
    CRect16 GetImageRect() const;
    bool HasClipRect() const { return mClipRect != kScreenRect; }
    const CRect16& GetClipRect() const { return mClipRect; }
    CRect16 GetFrameRect() const;
    CRect16 GetVisibleRect() const;
    CRect16 GetOpaqueLocalRect() const;
    CRect16 GetOpaqueRect() const;
    CPoint16 GetCenterOffset() const;
    CPoint16 GetCenter() const;
    void SetClipRect(const CRect16& rect, int16_t notify);
    void PostNotify(int16_t code);
    bool IsMoving() const;
    // 1 finished, 0 running, -1 never finishes.
    int16_t GetMotionState() const;
    // WaitUntilDone, but a pending click (taken) stops the motion where it
    // is: kWaitClicked, kWaitEnded or kWaitGaveUp.
    int16_t WaitUntilDoneOrAbort();
    void StopMotion();
    void Blink(int16_t hiddenTicks, int16_t shownTicks, int32_t startTick);
    void StopBlinking();
    void AlignInRect(const CRect16& rect, uint16_t flags);
    CPoint16 CenterAt(CPoint16 point);
    // Runs an 'ANI' script on the item: picture changes and moves through
    // the item, everything else as it stands (calls refused).
    void PlayScript(int16_t resourceId);
    // Plays the sound with the picture changes of its 'CUE' track; 1 when a
    // click (or, shown, a close) ended it; hidden, the sound player's
    // answer (kWaitGaveUp when the wait gave up).
    int16_t PlaySound(int16_t soundId, int16_t clicksAbort);
    void StampImage(int16_t imageId, CPoint16 point);
    static int16_t OpaqueOverlap(EAnimation& a, EAnimation& b);
    // 1 at the first point (row by row) where both are clickable.
    static int16_t PixelsTouch(EAnimation& a, EAnimation& b);
    int16_t RotateByDrag(CPoint16 clickPoint, CPoint16 centre);

    void SetForwardMoves(int16_t on) { mForwardMoves = on; }
    void SetOwnsResource(int16_t on) { mOwnsResource = on; }
    void SetOffset(CPoint16 offset) { mOffset = offset; }
    CPoint16 GetOffset() const { return mOffset; }

protected:
    EWeakRef<CCorAnim> mAnim;
    int16_t mResourceId;
    CPoint16 mPosition;
    CRect16 mClipRect = kScreenRect;
    int16_t mForwardMoves = 0;
    int16_t mOwnsResource = 1;
    CPoint16 mOffset{0, 0};
    MBlinker mBlinker;
    MIrisOpenClose mIris;

private:
    // Releases the held resource to the cache that counted it; whether the
    // sprite is to be freed.
    bool ReleaseResource(int16_t id);

    // The module whose animation-resource cache holds the sprite, so the
    // release goes back there whichever module is current at the end.
    EAnimationResourceCache* mCache = nullptr;
};

// The sprite of the last picture cue of a 'CUE' track's bytes; `none` when
// it has none.
int16_t LastPictureCue(const uint8_t* data, size_t size, int16_t none);

// On the current module's animation-resource cache (see EModuleVisuals).
int16_t AcquireAnimationResource(int16_t id, int16_t share);
int16_t ReleaseAnimationResource(int16_t id);
