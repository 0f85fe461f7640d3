// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/EAnimation.h"

#include <vector>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/AnimFormat.h"
#include "Engine/Display/BitmapRoutines.h"
#include "Engine/Display/CAnimInstr.h"
#include "Engine/Display/CCorAnim.h"
#include "Engine/Display/MouseCalls.h"
#include "Engine/Display/ScanCalls.h"
#include "Engine/Display/SpriteCalls.h"
#include "Engine/Display/ToolboxDrawing.h"
#include "Engine/Media/SoundInterface.h"
#include "Foundation/EWeakRef.h"
#include "Platform/Clock.h"
#include "Platform/EventLoop.h"
#include "Platform/Trace.h"
#include "Visual/Base/EDirector.h"
#include "Visual/Base/EIdler.h"
#include "Visual/ECursorManager.h"
#include "Visual/EDirectorRouting.h"
#include "Visual/ESoundPlayer.h"
#include "Visual/EVisualLayer.h"

namespace {

// Engine opcodes the item itself adds.
enum : int16_t {
    kOpNoOp = 0,
    kOpSetSprite = 1,
    kOpMoveBy = 2,
    kOpWait = 3,
    kOpStopSound = 6,
    kOpMoveTo = 8,
    kOpCall = 10,
    kOpNotify = 16,
    // Replaces the shown sprite and has the engine free the one it replaces; a path that adds this
    // instruction must not delete that sprite itself.
    kOpSetSpriteDelete = 21,
};

// The engine's empty image.
constexpr int16_t kNoSprite = 2;
// Dissolves: passes, and ticks before each.
constexpr int16_t kDissolvePasses = 5;
constexpr int16_t kDissolveTicks = 3;
// Irises: steps, and ticks between them.
constexpr int16_t kIrisSteps = 10;
constexpr int32_t kIrisInterval = 5;

// The longest the blocking waits of an item run (a motion or a sound that
// never ends must not hold the program), and the longest a rotating drag
// may be held.
constexpr uint64_t kLongestWaitMs = kWaitForAnimLimitMs;
constexpr uint64_t kLongestDragMs = kTrackPressLimitMs;

// x goes into the low 16 bits and y into the high 16. The casts through uint16_t keep a negative x
// from spreading its sign into y: (-1, 2) packs to 0x0002FFFF, and Unpack returns (-1, 2).
int32_t Pack(CPoint16 p) { return static_cast<int32_t>(static_cast<uint16_t>(p.x) | (uint32_t{static_cast<uint16_t>(p.y)} << 16)); }
CPoint16 Unpack(int32_t v) { return CPoint16(static_cast<int16_t>(v & 0xFFFF), static_cast<int16_t>((static_cast<uint32_t>(v) >> 16) & 0xFFFF)); }

CPoint16 TopLeft(const CRect16& r) { return CPoint16(r.left, r.top); }

// One pass of a blocking wait: the engine's tick, sleeping to the next one
// (a stepped clock is advanced), so nothing spins.
void EngineTick() { Wait(1); }

// A wait loop goes on while the program is not closing and its time lasts.
class WaitBound {
public:
    explicit WaitBound(uint64_t limitMs) : mUntil(platform::NowMilliseconds() + limitMs) {}
    bool Lasts(const char* what) const
    {
        if (platform::IsQuitPending())
            return false;
        if (platform::NowMilliseconds() >= mUntil) {
            platform::Trace("Warning! %s gave up after %u ms\n", what, static_cast<unsigned>(kLongestWaitMs));
            return false;
        }
        return true;
    }

private:
    uint64_t mUntil;
};

// An item and its engine animation held across the ticks of a wait: a tick
// may delete either (the item's owner, a module switch).
class HeldItem {
public:
    // Kept on the waiting method's stack, this can still be asked after the item is gone. Once
    // Lasts() is false the method may touch only its locals, since the item and its members may no
    // longer exist.
    explicit HeldItem(EAnimation* item) : mItem(item), mAnim(item->GetAnim()) {}
    bool Lasts() const { return mItem.Get() && mAnim.Get(); }

private:
    EWeakRef<EAnimation> mItem;
    EWeakRef<CCorAnim> mAnim;
};

EAnimationResourceCache* CurrentCache()
{
    EModuleVisuals* visuals = EModuleVisuals::Current();
    return visuals ? &visuals->mAnimationCache : nullptr;
}

} // namespace

int16_t LastPictureCue(const uint8_t* data, size_t size, int16_t none)
{
    // As many records as the count names and the bytes hold.
    int16_t picture = none;
    for (const animres::SCue& c : animres::ParseCues(data, size))
        if (c.kind == animres::kCueKindPicture)
            picture = c.sprite;
    return picture;
}

int16_t AcquireAnimationResource(int16_t id, int16_t share)
{
    EAnimationResourceCache* cache = CurrentCache();
    return cache ? cache->Acquire(id, share) : id;
}

int16_t ReleaseAnimationResource(int16_t id)
{
    EAnimationResourceCache* cache = CurrentCache();
    return cache ? cache->Release(id) : int16_t{-1};
}

EAnimation::EAnimation(EDirector* owner, CPoint16 position, int16_t layer, int16_t resourceId, int16_t share,
                       int16_t visible)
    : EVisualItem(owner, visible), mResourceId(resourceId), mPosition(position), mBlinker(owner, this),
      mIris(owner, this)
{
    // Only a held sprite is counted. The item goes on with the id that Acquire returns, and
    // remembers the cache that counted it, because the release must go to that same cache.
    if (IsSpriteHeld(mResourceId)) {
        mCache = CurrentCache();
        if (mCache)
            mResourceId = mCache->Acquire(mResourceId, share);
    }
    mAnim = NewAnim(position.x, position.y, IsVisible() ? mResourceId : kNoSprite);
    SetAnimUserData(GetAnim(), static_cast<EVisualItem*>(this));
    SetLayer(layer);
}

EAnimation::~EAnimation()
{
    // Nothing is shown any more: the timed behaviours simply stop.
    mBlinker.Stop();
    mIris.Stop();
    // The order matters: the link back to the item is cut before the animation goes, and the
    // sprite is freed last, when this item's animation can no longer show it.
    SetAnimUserData(GetAnim(), nullptr);
    DeleteAnim(GetAnim());
    mAnim.Reset();
    if (IsSpriteHeld(mResourceId) && ReleaseResource(mResourceId))
        DeleteSprite(mResourceId);
}

bool EAnimation::ReleaseResource(int16_t id)
{
    // Back to the cache of the module that counted it, whichever module is
    // current now.
    const int16_t left = mCache ? mCache->Release(id) : int16_t{-1};
    // True tells the caller to free the sprite; nothing is deleted here. With two users of an
    // owned sprite, the first release leaves 1 and gives false, the second leaves 0 and gives
    // true. Without a cache there is no count, and an owned sprite is taken to be at its last use.
    return left <= 0 && mOwnsResource;
}

// ---- geometry ----

CPoint16 EAnimation::GetPosition() const { return mPosition + mOffset; }

// Asks the engine where the animation stands now, while GetPosition answers from mPosition, which
// already counts moves that are still queued.
CPoint16 EAnimation::GetSpriteOrigin() const { return CPoint16(GetAnimX(GetAnim()), GetAnimY(GetAnim())) + mOffset; }

CPoint16 EAnimation::GetClipOrigin() const { return HasClipRect() ? TopLeft(mClipRect) : CPoint16(0, 0); }

CRect16 EAnimation::GetImageRect() const
{
    CRect16 r;
    GetBitmapRect(&r, mResourceId);
    return r;
}

CRect16 EAnimation::GetBounds() const { return HasClipRect() ? mClipRect : GetImageRect(); }

CRect16 EAnimation::GetFrameRect() const { return GetBounds() + GetPosition(); }

CRect16 EAnimation::GetVisibleRect() const
{
    const CRect16 frame = GetFrameRect();
    return HasCustomBounds() ? frame & mBounds : frame;
}

CRect16 EAnimation::GetOpaqueLocalRect() const
{
    CRect16 r;
    TrimBitmapRect(&r, mResourceId, GetBounds());
    return r;
}

CRect16 EAnimation::GetOpaqueRect() const { return GetOpaqueLocalRect() + GetPosition(); }

CPoint16 EAnimation::GetCenterOffset() const
{
    const CRect16 b = GetBounds();
    return CPoint16(b.left + b.Width() / 2, b.top + b.Height() / 2);
}

CPoint16 EAnimation::GetCenter() const { return GetPosition() + GetCenterOffset(); }

CPoint16 EAnimation::GetLocation() { return GetPosition() + GetClipOrigin(); }

// ---- the item slots ----

void EAnimation::UpdateClipping()
{
    // The clip rect is in sprite coordinates and must be shifted to the animation's present place,
    // hence the update after a move; mBounds is used unshifted and needs none. With both set, only
    // their common part is shown.
    if (HasClipRect()) {
        CRect16 r = mClipRect + GetSpriteOrigin();
        if (HasCustomBounds())
            r = r & mBounds;
        SetAnimClipRect(GetAnim(), &r);
    } else if (HasCustomBounds()) {
        SetAnimClipRect(GetAnim(), &mBounds);
    } else {
        SetAnimClipRect(GetAnim(), nullptr);
    }
}

void EAnimation::StackBefore(EVisualItem* item)
{
    if (!item) {
        BringAnimToFront(GetAnim());
        return;
    }
    if (CCorAnim* other = item->GetStackingAnim())
        PlaceAnimBefore(GetAnim(), other);
}

void EAnimation::Show(int16_t mode)
{
    switch (mode) {
    case kShowPlain:
        if (IsVisible())
            return;
        EVisualItem::Show(mode);
        AddInstruction(kOpSetSprite, mResourceId);
        return;
    case kShowDissolve: {
        if (IsVisible())
            return;
        EVisualItem::Show(mode);
        const CRect16 image = GetImageRect();
        const int16_t blank = NewBitmap(image.Width(), image.Height(), 1);
        if (blank < 0) {
            AddInstruction(kOpSetSprite, mResourceId);
            return;
        }
        FillBitmap(blank, 0, 0);
        // The item first shows a cleared sprite of the picture's size, the dissolve works on
        // picture and blank, and the final instruction swaps in the real picture and frees the
        // blank. If the item vanishes on the way, the blank is deleted here, since that final
        // instruction can no longer be added.
        AddInstruction(kOpSetSprite, blank);
        const HeldItem held(this);
        Wait(0);
        if (!held.Lasts()) {
            DeleteSprite(blank);
            return;
        }
        DissolveInBitmap(mResourceId, blank, CPoint16(GetAnimX(GetAnim()), GetAnimY(GetAnim())), kDissolvePasses,
                         kDissolveTicks);
        if (held.Lasts())
            AddInstruction(kOpSetSpriteDelete, mResourceId);
        else
            DeleteSprite(blank);
        return;
    }
    case kShowIris:
        StopBlinking();
        if (!IsVisible())
            mIris.Open(kIrisSteps, kIrisInterval);
        return;
    default:
        return;
    }
}

void EAnimation::Hide(int16_t mode)
{
    switch (mode) {
    case kShowPlain:
        if (!IsVisible())
            return;
        AddInstruction(kOpSetSprite, kNoSprite);
        EVisualItem::Hide(mode);
        return;
    case kShowDissolve: {
        if (!IsVisible())
            return;
        const CRect16 image = GetImageRect();
        const int16_t copy = NewBitmap(image.Width(), image.Height(), 1);
        if (copy >= 0) {
            // The dissolve works on a copy, since the item's own sprite must stay whole for the
            // next Show and may be shared through the cache. Where no copy can be made the item is
            // hidden at once.
            CopyBitmapRect(mResourceId, image, copy, CPoint16(0, 0), kCopyTransparent, nullptr);
            AddInstruction(kOpSetSprite, copy);
            const HeldItem held(this);
            Wait(0);
            if (!held.Lasts()) {
                DeleteSprite(copy);
                return;
            }
            DissolveOutBitmap(copy, CPoint16(GetAnimX(GetAnim()), GetAnimY(GetAnim())), kDissolvePasses, kDissolveTicks);
            if (!held.Lasts()) {
                DeleteSprite(copy);
                return;
            }
            AddInstruction(kOpSetSpriteDelete, kNoSprite);
        } else {
            AddInstruction(kOpSetSprite, kNoSprite);
        }
        EVisualItem::Hide(mode);
        return;
    }
    case kShowIris:
        StopBlinking();
        if (IsVisible())
            mIris.Close(kIrisSteps, kIrisInterval);
        return;
    default:
        return;
    }
}

void EAnimation::Invalidate()
{
    const CRect16 r = GetVisibleRect();
    InvalRect(&r);
}

int16_t EAnimation::WaitUntilDone()
{
    const HeldItem held(this);
    const WaitBound bound(kLongestWaitMs);
    // Status 0 means the motion still runs. A result of 0 therefore says that it was not seen to
    // finish: time ran out, the program is closing, or a tick deleted the item, which is checked
    // before the loop touches a member again.
    while (GetMotionState() == 0 && bound.Lasts("Waiting for a picture's motion")) {
        EngineTick();
        if (!held.Lasts())
            return 0;
    }
    return GetMotionState();
}

void EAnimation::Enable()
{
    SetAnimClickable(GetAnim(), 1);
    EVisualItem::Enable();
}

void EAnimation::Disable()
{
    SetAnimClickable(GetAnim(), 0);
    EVisualItem::Disable();
}

int16_t EAnimation::HitTest(CPoint16 point, int16_t loose)
{
    // The rectangle test comes first and also applies mBounds, which is not passed to the mask
    // test. Only then is the sprite's mask asked, with the item's position as its origin.
    if (!IsVisible() || !GetVisibleRect().Contains(point))
        return 0;
    const CPoint16 at = GetPosition();
    return HitTestMaskSprite(point.x, point.y, mResourceId, at.x, at.y, loose) ? 1 : 0;
}

void EAnimation::AddScanTarget(CPoint16 offset, int16_t code)
{
    if (IsVisible() && IsEnabled())
        AddScanAnimItem(-1, GetAnim(), offset.x, offset.y, code, 1);
}

void EAnimation::Notify(int16_t code)
{
    switch (code) {
    case kNotifyClipChanged: UpdateClipping(); return;
    case kNotifyMoved:
        // Only a clip rect travels with the sprite, so custom bounds alone need no update. The
        // move goes on to the base class only when mForwardMoves asks for it.
        if (HasClipRect())
            UpdateClipping();
        if (mForwardMoves)
            EVisualItem::Notify(code);
        return;
    case kNotifyRedraw: Invalidate(); return;
    default: EVisualItem::Notify(code); return;
    }
}

// ---- the animation slots ----

void EAnimation::AddInstruction(int16_t opcode, int32_t value)
{
    AnimAddInstruction(GetAnim(), opcode, value);
    if (opcode == kOpMoveBy || opcode == kOpMoveTo)
        PostNotify(kNotifyMoved);
}

void EAnimation::Rotate(int16_t) {}

void EAnimation::SetResource(int16_t id, int16_t share)
{
    EAnimationResourceCache* cache = mCache;
    if (IsSpriteHeld(id)) {
        cache = CurrentCache();
        // The new sprite is counted before the old one is released. Setting the same sprite again
        // thus goes from 1 to 2 and back to 1 instead of passing through 0.
        if (cache)
            id = cache->Acquire(id, share);
    }
    // The old picture gives up its reference; the same sprite set again is
    // never freed under itself.
    const bool lastOfOld = IsSpriteHeld(mResourceId) && ReleaseResource(mResourceId);
    const bool freeOld = lastOfOld && id != mResourceId;
    // A visible item's old sprite may still be on show, so the engine frees it when the
    // instruction changes the picture. For a hidden item no instruction is added, and the sprite
    // is deleted at once.
    if (IsVisible())
        AddInstruction(freeOld ? kOpSetSpriteDelete : kOpSetSprite, id);
    else if (freeOld)
        DeleteSprite(mResourceId);
    mResourceId = id;
    mCache = cache;
}

void EAnimation::MoveTo(CPoint16 point, int16_t delay, int16_t steps) { Glide(point - GetLocation(), delay, steps); }

void EAnimation::Glide(CPoint16 delta, int16_t delay, int16_t steps)
{
    if (delta.x == 0 && delta.y == 0)
        return;
    if (steps < 1)
        steps = 1;
    // Integer division leaves a remainder, made up in one last move: (10, -7) in 3 steps gives (3,
    // -2) each and a rest of (1, -1). Raising steps to at least 1 above keeps this from dividing
    // by 0.
    const CPoint16 step(delta.x / steps, delta.y / steps);
    const HeldItem held(this);
    for (int16_t i = 0; i < steps; ++i) {
        MoveBy(step);
        Wait(static_cast<uint32_t>(delay < 0 ? 0 : delay));
        if (!held.Lasts())
            return;
    }
    const CPoint16 rest(delta.x - step.x * steps, delta.y - step.y * steps);
    if (rest.x != 0 || rest.y != 0)
        MoveBy(rest);
    WaitUntilDone();
}

void EAnimation::SetPosition(CPoint16 point)
{
    AddInstruction(kOpMoveTo, Pack(point));
    // mPosition takes the target at once, though the engine may reach it only later. Further moves
    // can therefore be worked out without waiting, but StopMotion has to correct it.
    mPosition = point;
}

void EAnimation::MoveBy(CPoint16 delta)
{
    AddInstruction(kOpMoveBy, Pack(delta));
    mPosition = mPosition + delta;
}

int16_t EAnimation::CanDrag() { return 1; }

int16_t EAnimation::DragStepQuick() { return 0; }

int16_t EAnimation::AcceptDrop() { return 1; }

// ---- motion ----

void EAnimation::SetClipRect(const CRect16& rect, int16_t notify)
{
    mClipRect = rect;
    if (notify)
        PostNotify(kNotifyClipChanged);
}

void EAnimation::PostNotify(int16_t code)
{
    // A busy animation gets the code as an instruction, so it is handled in its turn after the
    // steps queued before it; an idle one is notified directly.
    if (IsMoving())
        AnimAddInstruction(GetAnim(), kOpNotify, code);
    else
        Notify(code);
}

// Any status other than 1 counts as moving, while the wait loops go on only at status 0.
bool EAnimation::IsMoving() const { return GetAnimStatus(GetAnim()) != 1; }

int16_t EAnimation::GetMotionState() const { return GetAnimStatus(GetAnim()); }

int16_t EAnimation::WaitUntilDoneOrAbort()
{
    const HeldItem held(this);
    const WaitBound bound(kLongestWaitMs);
    while (GetMotionState() == 0) {
        if (!bound.Lasts("Waiting for a picture's motion"))
            return kWaitGaveUp;
        // A click ends the motion where it stands, and Wait(0) gives the engine a turn before the
        // caller goes on. The caller can tell this from a motion that ran to its end (kWaitEnded)
        // and from a wait cut short by time, closing or the item's deletion (kWaitGaveUp).
        if (IsClickPending(1)) {
            StopMotion();
            Wait(0);
            return kWaitClicked;
        }
        EngineTick();
        if (!held.Lasts())
            return kWaitGaveUp;
    }
    return kWaitEnded;
}

void EAnimation::StopMotion()
{
    if (!IsMoving())
        return;
    ResetAnim(GetAnim());
    AnimAddInstruction(GetAnim(), kOpStopSound, 0);
    // mPosition had run ahead with the queued moves. If three moves of 10 were queued from 0 and
    // only the first was carried out, it says 30 and is set back to the engine's 10.
    mPosition = CPoint16(GetAnimX(GetAnim()), GetAnimY(GetAnim()));
}

void EAnimation::Blink(int16_t hiddenTicks, int16_t shownTicks, int32_t startTick)
{
    mBlinker.Start(hiddenTicks, shownTicks, startTick);
}

void EAnimation::StopBlinking() { mBlinker.StopBlinking(); }

void EAnimation::AlignInRect(const CRect16& rect, uint16_t flags)
{
    const CRect16 opaque = GetOpaqueLocalRect();
    const CPoint16 offset = AlignmentOffset(opaque, rect, flags, CPoint16(0, 0));
    // The opaque pixels are aligned, not the frame, so the empty margin before them is subtracted.
    // For a rect at (100, 50), an offset of (10, 0) and pixels starting at (4, 6) in bounds that
    // start at (0, 0), the position becomes (106, 44), which puts the pixels at (110, 50).
    SetPosition(TopLeft(rect) + offset - (TopLeft(opaque) - TopLeft(GetBounds())));
}

CPoint16 EAnimation::CenterAt(CPoint16 point)
{
    const CRect16 opaque = GetOpaqueLocalRect();
    const CPoint16 at = point - CPoint16(opaque.Width() / 2, opaque.Height() / 2);
    SetPosition(at);
    return at;
}

void EAnimation::PlayScript(int16_t resourceId)
{
    if (resourceId == -1)
        return;
    const uint32_t size = GetResourceSize(restag::kANI, resourceId);
    void* copy = size ? LoadResourceCopy(restag::kANI, resourceId) : nullptr;
    if (!copy)
        return;
    // The records are read within the resource's bytes: a script that
    // lacks its end record stops at its last whole step.
    std::vector<animres::SRecord> steps = animres::ParseRecords(static_cast<const uint8_t*>(copy), size);
    FreeResourceCopy(copy);
    CAnimInstr::LeaveOutWhatIsMissing(steps, static_cast<uint16_t>(ResolveResourceId(resourceId, restag::kANI)));
    // Each record becomes exactly one instruction, so the jumps of loops
    // and branches, counted in instructions, land where the script meant:
    // the moves go in without the moved notification that an item's own
    // moves add (one follows the script instead), and a picture change
    // that adds nothing (the item hidden) leaves a no-op in its place.
    CCorAnim* anim = GetAnim();
    bool moved = false;
    for (const animres::SRecord& r : steps) {
        const int32_t before = anim ? anim->GetInstructionCount() : 0;
        switch (r.opcode) {
        case kOpSetSprite:
        case kOpSetSpriteDelete: SetResource(static_cast<int16_t>(r.argument & 0xFFFF), 0); break;
        case kOpMoveBy:
            // Added directly, not through AddInstruction, whose notification could become a second
            // instruction. In a script of move, wait and a jump back by two, it would push the
            // wait and the jump one place on, and the jump would land on the notification instead
            // of the move.
            AnimAddInstruction(anim, kOpMoveBy, r.argument);
            mPosition = mPosition + Unpack(r.argument);
            moved = true;
            break;
        case kOpMoveTo:
            AnimAddInstruction(anim, kOpMoveTo, r.argument);
            mPosition = Unpack(r.argument);
            moved = true;
            break;
        case kOpCall:
            // A script from a file names no function of ours.
            platform::Trace("Warning! A call instruction in script %d was refused\n", static_cast<int>(resourceId));
            AddInstruction(kOpNoOp, 0);
            break;
        default: AddInstruction(r.opcode, r.argument); break;
        }
        if (anim && anim->GetInstructionCount() == before)
            AnimAddInstruction(anim, kOpNoOp, 0);
    }
    if (moved)
        PostNotify(kNotifyMoved);
    if (!steps.empty() && steps.back().opcode == kOpWait)
        AddInstruction(kOpNoOp, 0);
}

int16_t EAnimation::PlaySound(int16_t soundId, int16_t clicksAbort)
{
    const int16_t cueId = static_cast<int16_t>(soundId < 0 ? -soundId : soundId);
    const uint32_t size = GetResourceSize(restag::kCUE, cueId);
    if (void* copy = size ? LoadResourceCopy(restag::kCUE, cueId) : nullptr) {
        // The item takes over the last cue's picture before the sound starts, so its rectangles
        // and hit tests already go by the picture that the cues end on. Without a picture cue
        // LastPictureCue returns mResourceId and nothing changes.
        const int16_t picture = LastPictureCue(static_cast<const uint8_t*>(copy), size, mResourceId);
        FreeResourceCopy(copy);
        // A held picture given up for the cue's is released like any other
        // (the animation keeps what it shows until the sound changes it).
        if (picture != mResourceId) {
            if (IsSpriteHeld(mResourceId) && ReleaseResource(mResourceId))
                DeleteSprite(mResourceId);
            mResourceId = picture;
        }
    }
    if (IsVisible()) {
        const int16_t sounds[2] = {soundId, 0};
        int16_t channel = 0;
        return PlayCuedSounds(GetAnim(), clicksAbort, 1, &channel, sounds);
    }
    ESoundPlayer player(nullptr);
    player.Play(soundId, 0);
    if (clicksAbort)
        return player.WaitUntilDoneOrAbort();
    player.WaitUntilDone();
    FlushEvents(6);
    return 0;
}

void EAnimation::StampImage(int16_t imageId, CPoint16 point)
{
    CRect16 image;
    GetBitmapRect(&image, imageId);
    const CRect16 target = image + point;
    const CRect16 frame = GetFrameRect();
    if (!frame.Intersects(target))
        return;
    const CRect16 common = frame & target;
    // Copies from the item into imageId, which lies at point: the source comes first, as in Hide.
    // With the item at (100, 100) and 50 pixels square, and a 20 by 20 image at (140, 90), the
    // common part (140, 100) to (150, 110) is read from (40, 0) in the item and written at (0, 10)
    // in the image.
    CopyBitmapRect(mResourceId, common - GetPosition(), imageId, TopLeft(common) - point, kCopyTransparent, nullptr);
}

int16_t EAnimation::OpaqueOverlap(EAnimation& a, EAnimation& b)
{
    const CRect16 fa = a.GetFrameRect();
    const CRect16 fb = b.GetFrameRect();
    if (!fa.Intersects(fb))
        return 0;
    const CRect16 common = fa & fb;
    return BitmapsOverlap(a.mResourceId, common - a.GetPosition(), b.mResourceId, TopLeft(common) - b.GetPosition())
               ? 1
               : 0;
}

int16_t EAnimation::PixelsTouch(EAnimation& a, EAnimation& b)
{
    const CRect16 fa = a.GetFrameRect();
    const CRect16 fb = b.GetFrameRect();
    if (!fa.Intersects(fb))
        return 0;
    const CRect16 common = fa & fb;
    // Unlike OpaqueOverlap this asks the items point by point and stops at the first one clickable
    // in both, so two items that do not touch cost a walk over the whole common part.
    for (int y = common.top; y < common.bottom; ++y)
        for (int x = common.left; x < common.right; ++x)
            if (a.IsClickableAt(CPoint16(x, y), 0) && b.IsClickableAt(CPoint16(x, y), 0))
                return 1;
    return 0;
}

int16_t EAnimation::RotateByDrag(CPoint16 clickPoint, CPoint16 centre)
{
    int16_t last = DirectionQuadrant(centre, clickPoint);
    int16_t turned = 0;
    const EMouseOverLock lock(GetCurrentDirector());
    const HeldItem held(this);
    const uint64_t until = platform::NowMilliseconds() + kLongestDragMs;
    while (ECursorManager::CurrentButtonDown() && !platform::IsQuitPending() && platform::NowMilliseconds() < until) {
        const int16_t quadrant = DirectionQuadrant(centre, ECursorManager::CurrentMousePosition());
        if (quadrant != last) {
            // The turn is the difference in quadrant numbers: one up gives 90, while a drop by
            // three gives -270, so a Rotate must accept negative angles and more than a quarter
            // turn.
            Rotate(static_cast<int16_t>((quadrant - last) * 90));
            last = quadrant;
            turned = 1;
        }
        // The pump and the tick may delete the item, so held is checked before Rotate can be
        // called again; turned is a local and can still be returned.
        PumpCurrentDirector();
        EngineTick();
        // The item turned away under the drag: the drag is over.
        if (!held.Lasts())
            break;
    }
    return turned;
}
