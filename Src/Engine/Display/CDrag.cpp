// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/CDrag.h"

#include <algorithm>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Display/CAnimList.h"
#include "Engine/Display/CCorAnim.h"
#include "Engine/Display/CSpot.h"
#include "Engine/Display/CSpotList.h"
#include "Engine/Display/SpriteCalls.h"
#include "Platform/Clock.h"
#include "Platform/Cursor.h"
#include "Platform/EventLoop.h"
#include "Platform/Input.h"
#include "Platform/VirtualKeys.h"

namespace {

// The right and bottom edges lie outside: with left 0 and right 100, x = 99 is in and x = 100 is
// not.
bool Inside(const SRect& r, int32_t x, int32_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Lets the half-open test in Inside accept the far corners of a rectangle that lies flush with its
// limit. A picture whose right is 100 has a corner at x = 100, which a limit of 0..100 refuses and
// the widened 0..101 takes.
SRect Widened(SRect r)
{
    ++r.right;
    ++r.bottom;
    return r;
}

// Rectangles that merely touch do not overlap: 0..10 and 10..20 give false.
bool Overlap(const SRect& a, const SRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

int32_t Sign(int32_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Added to a module coordinate this gives a work page coordinate, and subtracted it goes back.
// Without an application both are the same.
int32_t OriginX()
{
    CCoreApp* app = GetCoreApp();
    return app ? app->GetModuleOriginX() : 0;
}

int32_t OriginY()
{
    CCoreApp* app = GetCoreApp();
    return app ? app->GetModuleOriginY() : 0;
}

bool CloseWaiting()
{
    return platform::IsQuitPending() || platform::HasEventOfKind(platform::EventKind::Close) ||
           platform::HasEventOfKind(platform::EventKind::Quit);
}

SRect Inflated(const SRect& r, int32_t dx, int32_t dy) { return {r.left - dx, r.top - dy, r.right + dx, r.bottom + dy}; }

} // namespace

// ---- limits ----

CDragLimits::CDragLimits(const SRect& bounds, const SRect& second) : mB(bounds), mT(second), mC{0, 0, 0, 0}
{
    // Two separate areas get a bridge, so that the object can be pulled from one to the other.
    // Sorting the four edges of each axis leaves the span between or common to both areas in the
    // middle two. B {0,0,100,100} and T {200,20,300,80} give x 100..200 and y 20..80. Areas that
    // touch along an edge give an empty span and need no bridge.
    if (!mB.IsEmpty() && !mT.IsEmpty() && !Overlap(mB, mT)) {
        int32_t xs[4] = {mB.left, mB.right, mT.left, mT.right};
        int32_t ys[4] = {mB.top, mB.bottom, mT.top, mT.bottom};
        std::sort(xs, xs + 4);
        std::sort(ys, ys + 4);
        mC = {xs[1], ys[1], xs[2], ys[2]};
    }
    // The widening leaves an empty rect empty (a test elsewhere relies on
    // IsEmpty), so only filled ones are widened, B always.
    const bool bridge = !mC.IsEmpty();
    mB = Widened(mB);
    if (!mT.IsEmpty())
        mT = Widened(mT);
    if (bridge)
        mC = Widened(mC);
    else
        mC = {0, 0, 0, 0};
}

// Each corner may lie in a different area, which is what lets a rectangle cross from B over the
// bridge into T. The edges between the corners are not tested.
bool CDragLimits::Allows(const SRect& r) const
{
    auto in = [&](int32_t x, int32_t y) {
        return Inside(mB, x, y) || (!mT.IsEmpty() && Inside(mT, x, y)) || (!mC.IsEmpty() && Inside(mC, x, y));
    };
    return in(r.left, r.top) && in(r.right, r.top) && in(r.left, r.bottom) && in(r.right, r.bottom);
}

// The empty areas must be skipped before they are inflated: {0,0,0,0} grown by 20 would become a
// real area of 40 by 40 around the page's origin.
bool CDragLimits::ContainsPoint(SPoint p, int32_t dx, int32_t dy) const
{
    return Inside(Inflated(mB, dx, dy), p.x, p.y) || (!mT.IsEmpty() && Inside(Inflated(mT, dx, dy), p.x, p.y)) ||
           (!mC.IsEmpty() && Inside(Inflated(mC, dx, dy), p.x, p.y));
}

// Walks the rectangle pixel by pixel instead of jumping, so it stops exactly at the limit and
// cannot leap over a gap. The axes are tried separately, so an object pushed against a wall still
// slides along it. A distance of 5 across and 2 down goes x, y, x, y, x, x, x.
void CDragLimits::SlideRect(SRect& r, int32_t dx, int32_t dy) const
{
    int32_t sx = Sign(dx), sy = Sign(dy);
    auto step = [&](int32_t& s, int32_t& d, int32_t ox, int32_t oy) {
        if (s == 0)
            return;
        const SRect moved{r.left + ox, r.top + oy, r.right + ox, r.bottom + oy};
        // A blocked axis stays stopped for the rest of this call, even if movement on the other
        // axis would open the way. The next pointer move tries again.
        if (!Allows(moved)) {
            s = 0;
            return;
        }
        r = moved;
        d -= s;
        if (d == 0)
            s = 0;
    };
    // Each pass moves at most one pixel on each axis; the distances bound it.
    while (sx != 0 || sy != 0) {
        step(sx, dx, sx, 0);
        step(sy, dy, 0, sy);
    }
}

// ---- the drag ----

CDrag::CDrag(CDisplayEngine& engine) : mEngine(engine) {}

CDrag::~CDrag() { mUnder.FreeBits(); }

CSprite* CDrag::Picture() const { return mAnim ? mAnim->GetSprite() : mSprite.Get(); }

// The rectangle is written even when the result is false; it is then the one of the last drag.
// Only the result tells whether an object is being dragged.
bool CDrag::GetDragRect(SRect* out) const
{
    if (out)
        *out = mDragRect;
    return mKind != kKindNone;
}

bool CDrag::FindLimits(int32_t boundsSpot, int32_t secondSpot, SRect* b, SRect* t) const
{
    CSpotList* spots = mEngine.GetSpotList();
    if (!spots)
        return false;
    const CSpot* bs = spots->Find(ResolveResourceId(static_cast<int16_t>(boundsSpot), restag::kSPT));
    if (!bs)
        return false;
    *b = bs->GetRect();
    *t = {0, 0, 0, 0};
    const int16_t second = ResolveResourceId(static_cast<int16_t>(secondSpot), restag::kSPT);
    // A resolved id that is a multiple of 1000 means that there is no second area, and t stays
    // empty. Any other id must be found, or the drag is refused.
    if (second % 1000 != 0) {
        const CSpot* ts = spots->Find(second);
        if (!ts)
            return false;
        *t = ts->GetRect();
    }
    return true;
}

int16_t CDrag::DragAnim(CCorAnim* anim, int32_t boundsSpot, int32_t secondSpot, int16_t distance, MoveCallback cb)
{
    SRect b, t;
    CAnimList* list = mEngine.GetAnimList();
    mOutcome = EDragOutcome::kNone;
    // Everything that can fail is checked before the animation is detached, so a refused drag
    // leaves the list as it was.
    if (!anim || !list || !list->Contains(anim) || !anim->GetSprite() || !FindLimits(boundsSpot, secondSpot, &b, &t)) {
        mAccepted = false;
        return 0;
    }
    // Index and bounds are taken while the animation is still in the list. From Detach on, mAnim
    // owns it, until Drop or CloseAbandon gives it back or Drop deletes it.
    mAnimIndex = list->IndexOf(anim);
    mRect = anim->GetBounds();
    anim->Invalidate();
    mAnim = list->Detach(anim);
    mKind = kKindAnim;
    mStart = {mRect.left, mRect.top};
    return Track(b, t, distance, cb);
}

int16_t CDrag::DragSprite(int32_t spriteId, SPoint topLeft, int32_t boundsSpot, int32_t secondSpot, int16_t distance,
                          MoveCallback cb)
{
    SRect b, t;
    mOutcome = EDragOutcome::kNone;
    const int16_t id = ResolveResourceId(static_cast<int16_t>(spriteId), restag::kSPR);
    CSprite* sprite = mEngine.GetSpriteTable() ? mEngine.GetSpriteTable()->GetSpriteById(id, true) : nullptr;
    if (!sprite || !FindLimits(boundsSpot, secondSpot, &b, &t)) {
        mAccepted = false;
        return 0;
    }
    mSprite.Reset(sprite);
    mSpriteId = id;
    mKind = kKindSprite;
    // The caller gives module coordinates, while mRect and mStart are kept in those of the work
    // page.
    const int32_t x = topLeft.x + OriginX(), y = topLeft.y + OriginY();
    mRect = {x, y, x + sprite->GetSpriteWidth(), y + sprite->GetSpriteHeight()};
    mStart = {x, y};
    return Track(b, t, distance, cb);
}

int16_t CDrag::DragStatic(int32_t staticNumber, int32_t boundsSpot, int32_t secondSpot, int16_t distance,
                          MoveCallback cb)
{
    SRect b, t;
    mOutcome = EDragOutcome::kNone;
    CCorStaticAry* statics = mEngine.GetStaticArray();
    // Static numbers count from 1, the array from 0; a number of 0 or less finds nothing and
    // refuses the drag.
    CCorStatic* item = statics && staticNumber > 0 ? statics->GetItem(staticNumber - 1) : nullptr;
    if (!item || !item->GetSprite() || !FindLimits(boundsSpot, secondSpot, &b, &t)) {
        mAccepted = false;
        return 0;
    }
    // A temporary sprite holding the static's picture follows the pointer. The static's own sprite
    // id is kept apart in mStaticSpriteId, because that is the one placed again at the end.
    const int16_t temp = CreateEmptySprite(true);
    CSprite* sprite = temp < 0 ? nullptr : mEngine.GetSpriteTable()->GetSpriteById(temp, false);
    if (!sprite) {
        mAccepted = false;
        return 0;
    }
    mStaticSpriteId = item->GetSpriteId();
    AddToSprite(temp, static_cast<int16_t>(mStaticSpriteId), 0, 0);
    mSprite.Reset(sprite);
    mSpriteId = temp;
    mStaticNumber = staticNumber;
    mKind = kKindStatic;
    const int32_t x = item->GetX(), y = item->GetY();
    // Position and size must be read before RemoveStatic, after which the item can no longer be
    // relied on.
    mRect = {x, y, x + item->GetSprite()->GetSpriteWidth(), y + item->GetSprite()->GetSpriteHeight()};
    mStart = {x, y};
    RemoveStatic(static_cast<int16_t>(staticNumber));
    return Track(b, t, distance, cb);
}

// Keeps the page's pixels under r. The part off the page is left out but still counted in the
// offset: for r.left = -10 the copy starts at column 10 of mUnder. RestoreUnder computes the same
// offset, so it must be given the rectangle that was saved.
void CDrag::SaveUnder(const SRect& r)
{
    COffScreen& work = mEngine.GetWorkPage();
    const SRect on = IntersectRects(r, {0, 0, work.GetWidth(), work.GetHeight()});
    if (on.IsEmpty() || !mUnder.GetBits())
        return;
    mUnder.CopyRect(work, {on.left, on.top}, {on.left - r.left, on.top - r.top}, {on.Width(), on.Height()});
}

void CDrag::RestoreUnder(const SRect& r)
{
    COffScreen& work = mEngine.GetWorkPage();
    const SRect on = IntersectRects(r, {0, 0, work.GetWidth(), work.GetHeight()});
    if (on.IsEmpty() || !mUnder.GetBits())
        return;
    work.CopyRect(mUnder, {on.left - r.left, on.top - r.top}, {on.left, on.top}, {on.Width(), on.Height()});
}

// Draws at mRect, within the clip or, for null, the whole page. Only an animation can bring a
// colour map; sprites and statics are drawn without one.
void CDrag::DrawPicture(COffScreen& work, const SRect* clip)
{
    CSprite* sprite = Picture();
    if (!sprite)
        return;
    const SRect page{0, 0, work.GetWidth(), work.GetHeight()};
    const SRect c = clip ? IntersectRects(*clip, page) : page;
    if (c.IsEmpty())
        return;
    const uint8_t* table = mAnim ? mAnim->GetColorMap() : nullptr;
    if (table)
        work.BltSpriteClippedMapped(*sprite, {mRect.left, mRect.top}, c, table, false);
    else
        work.BltSpriteClipped(*sprite, {mRect.left, mRect.top}, c, false);
}

void CDrag::ToScreen(const SRect& r) { mEngine.ShowWorkRect(r); }

// Runs the whole drag in its own event loop and returns after the drop or a close. The result is
// the one of Drop, or 0 after a close.
int16_t CDrag::Track(const SRect& b, const SRect& t, int16_t distance, MoveCallback cb)
{
    using platform::EventKind;
    CCoreApp* app = GetCoreApp();
    // Noted before the drag suspends updates itself, so that CloseAbandon can put the earlier
    // state back.
    mWasSuspended = app && app->AreUpdatesSuspended();
    // 1, 2.
    platform::CaptureMouse(true);
    int16_t cx = 0, cy = 0;
    if (app)
        app->GetLastClick(&cx, &cy);
    mPointer = {cx, cy};
    // The distance from the picture's corner to the press stays fixed, so the same point remains
    // under the pointer. A press at (120,90) on a picture at (100,80) gives (20,10); a move to
    // (150,95) then asks for 30 across and 5 down.
    mGrab = {cx - mRect.left, cy - mRect.top};
    mDragRect = mRect;
    // 3.
    const CDragLimits limits(b, t);
    // 4. The scene inside B without the dragged object.
    const int kind = mKind;
    // With no kind set, Draw skips the object, and the composed scene is free of its picture. The
    // kind comes back right after, before anything else depends on it.
    mKind = kKindNone;
    mEngine.InvalRect(&b);
    mEngine.UpdateDirtyEffect5();
    mKind = kind;
    // 5.
    mUnder.Create(std::max(mRect.Width(), 1), std::max(mRect.Height(), 1), mEngine.GetWorkPage().GetPalette());
    // The first Move begins by restoring from mUnder, so it must already hold the scene at the
    // start position.
    SaveUnder(mRect);
    // 6.
    if (app)
        app->SuspendScreenUpdate();
    mHidden = false;
    // 7. The first pass draws the picture where it is.
    Move(mPointer, limits, distance, cb);

    int16_t result = 0;
    bool closed = false;
    const uint64_t giveUp = platform::NowMilliseconds() + kDragLimitMs;
    for (;;) {
        platform::PumpEvents();
        // A close is left waiting for the top-level loop, which carries it out.
        if (CloseWaiting()) {
            closed = true;
            break;
        }
        platform::Event e;
        // Further presses during the drag are taken and dropped, so they do not act as clicks once
        // it is over.
        while (platform::TakeEventOfKind(EventKind::LButtonDown, e) ||
               platform::TakeEventOfKind(EventKind::LButtonDoubleClick, e)) {
        }
        // The waiting moves are worked off before the release is looked at, so that Drop judges
        // the position the pointer really reached.
        while (platform::TakeEventOfKind(EventKind::MouseMove, e))
            Move({static_cast<int16_t>(e.x), static_cast<int16_t>(e.y)}, limits, distance, cb);
        bool released = platform::TakeEventOfKind(EventKind::LButtonUp, e);
        SPoint at{e.x, e.y};
        // A release that never reaches us (or a press held past all reason)
        // counts as a release where the pointer is now.
        if (!released && (!platform::IsKeyDown(platform::kVkLButton) || platform::NowMilliseconds() >= giveUp)) {
            int px = 0, py = 0;
            platform::GetMousePosition(px, py);
            at = {px, py};
            released = true;
        }
        if (released) {
            platform::CaptureMouse(false);
            const SRect last = mRect;
            result = Drop(at, b, t);
            // Drop has cleared the kind and lifted the suspension, so this update wipes the
            // dragged picture and shows what was placed there instead.
            mEngine.InvalRect(&last);
            mEngine.UpdateDirty();
            break;
        }
        // Waiting no longer than the next tick keeps the application's timed work going while the
        // pointer rests.
        platform::WaitForEvents(platform::MillisecondsToNextTick());
        if (app && app->IsRunning())
            app->Tick();
    }
    if (closed)
        CloseAbandon();
    Reset();
    return result;
}

void CDrag::Move(SPoint p, const CDragLimits& limits, int16_t distance, MoveCallback cb)
{
    // 1, 2.
    SRect next = mRect;
    // The wanted corner is the pointer less the grab offset; the slide goes as far towards it as
    // the limits allow.
    limits.SlideRect(next, p.x - mGrab.x - mRect.left, p.y - mGrab.y - mRect.top);
    mDragRect = next;
    const SRect repaint = UnionRects(next, mRect);
    const SRect old = mRect;
    mRect = next;
    mPointer = p;
    // 3.
    if (distance != kNeverHide) {
        // The pointer, not the picture, decides about hiding: it may stray `distance` pixels
        // beyond the limits. While hidden, mRect goes on following, so the picture reappears at
        // the right place.
        if (!limits.ContainsPoint(p, distance, distance)) {
            if (mHidden)
                return;
            mHidden = true;
            RestoreUnder(old);
            ToScreen(old);
            return;
        }
        if (mHidden) {
            mHidden = false;
            // mUnder still holds the pixels from where the picture vanished, while mRect has moved
            // on. Without this fresh copy the restore below would stamp old pixels at the wrong
            // place.
            SaveUnder(old);
        }
    }
    // 4.
    if (mHidden)
        return;
    // 5.
    RestoreUnder(old);
    // This must follow the restore: where the old and new places overlap, the picture's own pixels
    // would otherwise be saved as background and leave a trail.
    SaveUnder(mRect);
    // 6.
    if (cb) {
        mCallbackRunning = true;
        // The callback gets the pointer in module coordinates. A result other than 0 asks for the
        // animations to run to their end and the page to be shown, for which the suspension is
        // lifted and then put back.
        const int16_t again = cb(static_cast<int16_t>(p.x - OriginX()), static_cast<int16_t>(p.y - OriginY()));
        mCallbackRunning = false;
        if (again) {
            CCoreApp* app = GetCoreApp();
            if (mEngine.GetAnimList())
                mEngine.GetAnimList()->RunUntilDone();
            const bool suspended = app && app->AreUpdatesSuspended();
            if (app)
                app->SetUpdatesSuspended(false);
            mEngine.ShowWork(0, false);
            if (app)
                app->SetUpdatesSuspended(suspended);
        }
    }
    // 7, 8.
    DrawPicture(mEngine.GetWorkPage(), nullptr);
    // The old and new places go out in one copy, so the window does not show the erased picture in
    // between.
    ToScreen(repaint);
}

// Decides by the start, the press, the release point and the hidden state whether the object is
// refused or placed, and sets the outcome. u is in page coordinates.
int16_t CDrag::Drop(SPoint u, const SRect& b, const SRect& t)
{
    CCoreApp* app = GetCoreApp();
    // 1.
    if (app)
        app->SetUpdatesSuspended(false);
    const int kind = mKind;
    mKind = kKindNone;
    const SPoint s = mStart;
    const SPoint press{s.x + mGrab.x, s.y + mGrab.y};
    const SRect r = mRect;
    // mSprite lets go before the sprite is deleted. A drag by sprite id deletes nothing, since
    // that sprite was not made here.
    auto deleteTemp = [&] {
        mSprite.Reset(nullptr);
        if (kind == kKindStatic && mSpriteId)
            DeleteSprite(static_cast<int16_t>(mSpriteId));
        mSpriteId = 0;
    };
    auto putBack = [&] {
        CAnimList* list = mEngine.GetAnimList();
        if (list && mAnim) {
            mAnim->Invalidate();
            // Ticks and callbacks may have shortened the list during the drag: index 5 in a list
            // of 3 becomes 3, the end.
            list->InsertAt(std::move(mAnim), std::min(mAnimIndex, list->GetCount()));
        }
    };
    // 2.
    if (!t.IsEmpty() || mHidden) {
        // The union differs from b as soon as the picture sticks out of it. With b {0,0,100,100},
        // a picture at 90..120 is outside, one ending at exactly 100 is not.
        const bool outside = UnionRects(b, r) != b;
        if (outside || (Inside(t, s.x, s.y) && mHidden)) {
            if (kind == kKindAnim && mAnim) {
                mAnim->PrepareDelete();
                mAnim.reset();
                mOutcome = EDragOutcome::kRefusedDeleted;
            } else if (kind == kKindStatic) {
                // The static was removed when the drag began, so dropping the temporary sprite
                // makes it vanish for good.
                deleteTemp();
                mOutcome = EDragOutcome::kRefusedDeleted;
            } else {
                mOutcome = EDragOutcome::kRefusedKept;
            }
            mAccepted = false;
            return 0;
        }
        // Reached only by a picture that still lies within b while the pointer was let go outside
        // it, far enough for the picture to be hidden.
        if (Inside(b, s.x, s.y) && !Inside(b, u.x, u.y) && mHidden && kind != kKindSprite) {
            if (kind == kKindAnim) {
                // Kept without a picture; it goes back to the list that owns it,
                // so nothing dangles and nothing leaks.
                mAnim->SetSprite(2);
                putBack();
            } else {
                deleteTemp();
            }
            mOutcome = kind == kKindAnim ? EDragOutcome::kRefusedKept : EDragOutcome::kRefusedDeleted;
            mAccepted = false;
            return 0;
        }
    }
    // 3.
    int16_t result = 0;
    const int16_t mx = static_cast<int16_t>(r.left - OriginX()), my = static_cast<int16_t>(r.top - OriginY());
    if (kind == kKindAnim && mAnim) {
        // The place of the press counts, not that of the drop: an animation picked up in b stays
        // one at its new position, one picked up elsewhere becomes a static and is deleted.
        if (Inside(b, press.x, press.y)) {
            CSprite* sprite = mAnim->GetSprite();
            // The position is that of the sprite's origin, while r holds the top left corner: left
            // 100 with an origin of 8 gives 108.
            mAnim->SetPosition(r.left + (sprite ? sprite->GetSpriteOrigin().x : 0), r.top + (sprite ? sprite->GetSpriteOrigin().y : 0));
            putBack();
            mOutcome = EDragOutcome::kPlaced;
        } else {
            AddStatic(static_cast<int16_t>(mAnim->GetSpriteId()), mx, my, 1);
            mAnim->PrepareDelete();
            mAnim.reset();
            mOutcome = EDragOutcome::kPlacedAsStatic;
        }
    } else if (kind == kKindSprite) {
        result = AddStatic(static_cast<int16_t>(mSpriteId), mx, my, 1);
        mOutcome = EDragOutcome::kPlaced;
    } else if (kind == kKindStatic) {
        result = AddStatic(static_cast<int16_t>(mStaticSpriteId), mx, my, 1);
        deleteTemp();
        mOutcome = EDragOutcome::kPlaced;
    }
    mAccepted = true;
    return result;
}

void CDrag::CloseAbandon()
{
    // The program is closing: the screen goes back to how it was before the
    // drag, and the object to where it was, neither placed nor thrown away.
    CCoreApp* app = GetCoreApp();
    platform::CaptureMouse(false);
    // A hidden picture has already been taken off the page by Move.
    if (!mHidden)
        RestoreUnder(mRect);
    const int kind = mKind;
    mKind = kKindNone;
    if (kind == kKindAnim && mAnim) {
        CAnimList* list = mEngine.GetAnimList();
        // The drag moved only mRect, never the animation's own position, so putting it back in the
        // list is enough to return it to its old place.
        list->InsertAt(std::move(mAnim), std::min(mAnimIndex, list->GetCount()));
    } else if (kind == kKindStatic) {
        mSprite.Reset(nullptr);
        DeleteSprite(static_cast<int16_t>(mSpriteId));
        AddStatic(static_cast<int16_t>(mStaticSpriteId), static_cast<int16_t>(mStart.x - OriginX()),
                  static_cast<int16_t>(mStart.y - OriginY()), 1);
    }
    if (app)
        app->SetUpdatesSuspended(mWasSuspended);
    mOutcome = EDragOutcome::kClosed;
}

// The outcome, the accepted flag and mDragRect are left alone, so they can still be read after the
// drag.
void CDrag::Reset()
{
    mUnder.FreeBits();
    mAnim.reset();
    mSprite.Reset(nullptr);
    mRect = {0, 0, 0, 0};
    mGrab = {0, 0};
    mPointer = {0, 0};
    mHidden = false;
    mSpriteId = 0;
    mStaticSpriteId = 0;
    mStaticNumber = 0;
    mAnimIndex = -1;
}

// Called when the scene is composed during a drag. The dirty parts of the page hold new background
// at this point, so they are copied into mUnder before the picture covers them; otherwise the next
// Move would restore the old scene.
void CDrag::Draw(COffScreen& work, const CDirtyRectList& dirty)
{
    if (mKind == kKindNone || mHidden || !dirty.Intersects(mRect))
        return;
    for (const SRect& d : dirty) {
        const SRect part = IntersectRects(d, mRect);
        if (part.IsEmpty())
            continue;
        if (mUnder.GetBits())
            mUnder.CopyRect(work, {part.left, part.top}, {part.left - mRect.left, part.top - mRect.top},
                            {part.Width(), part.Height()});
        DrawPicture(work, &part);
    }
}
