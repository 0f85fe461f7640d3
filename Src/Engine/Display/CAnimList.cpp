// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/CAnimList.h"

#include <algorithm>

#include "Engine/Core/CoreCalls.h"
#include "Platform/Clock.h"
#include "Platform/EventLoop.h"
#include "Platform/Trace.h"

// Marks the list as walked for as long as it lives; the outermost walk
// deletes what was asked to go meanwhile.
class CAnimList::Walk {
public:
    // Construction and destruction pair the depth, so a walk that returns early, as IsHit does on
    // a hit, still counts itself out.
    explicit Walk(CAnimList& list) : mList(list) { ++mList.mWalkDepth; }
    ~Walk()
    {
        // An inner walk only lowers the depth: for a StepAll inside an IsHit it goes from 2 to 1
        // and nothing is purged, because the outer walk still holds raw pointers.
        if (--mList.mWalkDepth == 0 && mList.mHasPending)
            mList.PurgeDeleted();
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

private:
    CAnimList& mList;
};

CAnimList::~CAnimList()
{
    // With the depth at 0 DestroyAll frees the animations directly instead of marking them. One
    // still stepping or already pending stays in mAnims, and the loop below prepares it before the
    // vector frees it.
    mWalkDepth = 0;
    DestroyAll();
    for (auto& a : mAnims)
        a->PrepareDelete();
    mAnims.clear();
}

// Raw pointers to the live animations, bottom first. A walk that runs callbacks goes through this
// copy because they may add to mAnims or reorder it; the pointers own nothing and hold good only
// until the animation is freed.
std::vector<CCorAnim*> CAnimList::Snapshot() const
{
    std::vector<CCorAnim*> out;
    out.reserve(mAnims.size());
    for (const auto& a : mAnims)
        if (!a->IsDeletePending())
            out.push_back(a.get());
    return out;
}

// The new animation goes on top of the drawing order. The list keeps the ownership, so the pointer
// returned is good until the animation is deleted.
CCorAnim* CAnimList::NewAnim(int32_t spriteId, SPoint point)
{
    auto anim = std::make_unique<CCorAnim>();
    anim->Init(point, spriteId);
    mAnims.push_back(std::move(anim));
    return mAnims.back().get();
}

void CAnimList::Remove(CCorAnim* anim)
{
    const auto at = std::find_if(mAnims.begin(), mAnims.end(), [anim](const auto& a) { return a.get() == anim; });
    if (at == mAnims.end())
        return;
    // Taken out of mAnims before it is reset and prepared; it is freed when this local pointer
    // goes out of scope.
    std::unique_ptr<CCorAnim> owned = std::move(*at);
    mAnims.erase(at);
    owned->Reset();
    owned->PrepareDelete();
}

void CAnimList::DeleteAnim(CCorAnim* anim)
{
    if (!anim || !Contains(anim))
        return;
    if (mWalkDepth > 0 || anim->IsStepping()) {
        // Gone for every walk from now on; deleted when the walks are over.
        anim->Invalidate();
        // Reset raises the count that Step compares, so an animation deleted from its own callback
        // runs nothing more of its old program.
        anim->Reset();
        anim->MarkDeletePending();
        mHasPending = true;
        return;
    }
    Remove(anim);
}

void CAnimList::PurgeDeleted()
{
    mHasPending = false;
    // Gathered first, since Remove erases from mAnims and would upset a loop running over it.
    std::vector<CCorAnim*> gone;
    for (const auto& a : mAnims)
        if (a->IsDeletePending() && !a->IsStepping())
            gone.push_back(a.get());
    for (CCorAnim* a : gone)
        Remove(a);
    // One still stepping (deleted from its own callback outside a walk)
    // goes with the next walk.
    for (const auto& a : mAnims)
        mHasPending = mHasPending || a->IsDeletePending();
}

void CAnimList::DestroyAll()
{
    platform::Trace("CAnimList::DestroyAll() %i items\n", static_cast<int>(GetCount()));
    // Head first; during a walk each is only marked.
    for (CCorAnim* a : Snapshot())
        DeleteAnim(a);
}

void CAnimList::ResetAll()
{
    for (CCorAnim* a : Snapshot())
        a->Reset();
}

void CAnimList::FinishAll()
{
    for (CCorAnim* a : Snapshot())
        a->Finish();
}

// The animations of one pass see the same tick. One added by a callback is not in the snapshot and
// takes its first step in a later pass.
void CAnimList::StepAll()
{
    Walk walk(*this);
    const uint32_t now = TimeInTicks();
    for (CCorAnim* a : Snapshot())
        if (!a->IsDeletePending())
            a->Step(now);
}

// Steps the animations drawn before anim, not anim itself, and returns its 1-based place: for the
// third of five it steps two and returns 3. An absent anim gives 0 and steps nothing.
int32_t CAnimList::StepUntil(CCorAnim* anim)
{
    Walk walk(*this);
    const uint32_t now = TimeInTicks();
    const std::vector<CCorAnim*> all = Snapshot();
    const auto at = std::find(all.begin(), all.end(), anim);
    if (!anim || at == all.end())
        return 0;
    for (auto it = all.begin(); it != at; ++it)
        if (!(*it)->IsDeletePending())
            (*it)->Step(now);
    return static_cast<int32_t>(at - all.begin()) + 1;
}

void CAnimList::RunUntilDone()
{
    // Asked from inside a step (an animation's callback): the animation
    // that runs it cannot move on until it returns, so nothing would end.
    if (mWalkDepth > 0) {
        platform::Trace("Warning! The animations cannot be run to their end from inside their own step\n");
        return;
    }
    const uint64_t until = platform::NowMilliseconds() + kRunUntilDoneLimitMs;
    for (;;) {
        StepAll();
        // A list that only waits for a cue or never finishes is not kRunning either, so the wait
        // ends there too.
        if (GetStatus() != CCorAnim::kRunning || platform::IsQuitPending())
            return;
        if (platform::NowMilliseconds() >= until) {
            platform::Trace("Warning! The animations did not end within %u ms\n",
                            static_cast<unsigned>(kRunUntilDoneLimitMs));
            return;
        }
        platform::WaitForEvents(platform::MillisecondsToNextTick());
    }
}

// One running animation decides the result. Failing that, waiting for a cue outranks never
// finishing, and an empty list counts as finished.
int16_t CAnimList::GetStatus() const
{
    bool cue = false, never = false, any = false;
    for (const auto& a : mAnims) {
        if (a->IsDeletePending())
            continue;
        any = true;
        switch (a->GetStatus()) {
        case CCorAnim::kRunning: return CCorAnim::kRunning;
        case CCorAnim::kWaitingForCue: cue = true; break;
        case CCorAnim::kNeverFinishes: never = true; break;
        default: break;
        }
    }
    if (!any)
        return CCorAnim::kFinished;
    return cue ? CCorAnim::kWaitingForCue : never ? CCorAnim::kNeverFinishes : CCorAnim::kFinished;
}

void CAnimList::SignalCue(int32_t cue)
{
    for (CCorAnim* a : Snapshot())
        a->Signal(cue);
}

// From the top down, each animation gets the exact test and then, with tolerance, the loose one
// before a lower animation is asked. A near miss above can thus win over an exact hit below.
bool CAnimList::IsHit(SPoint point, bool tolerance)
{
    Walk walk(*this);
    const std::vector<CCorAnim*> all = Snapshot();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        CCorAnim* a = *it;
        if (a->IsDeletePending())
            continue;
        if (a->OnClick(point.x, point.y, false))
            return true;
        // The exact test may have run the module's click entry, which can delete the animation, so
        // the mark is looked at again.
        if (tolerance && !a->IsDeletePending() && a->OnClick(point.x, point.y, true))
            return true;
    }
    return false;
}

CCorAnim* CAnimList::FindAt(SPoint point)
{
    const std::vector<CCorAnim*> all = Snapshot();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->HitTest(point.x, point.y, true))
            return *it;
    return nullptr;
}

void CAnimList::Draw(COffScreen& page, const CDirtyRectList& dirty)
{
    Walk walk(*this);
    for (const auto& a : mAnims) {
        if (a->IsDeletePending() || !a->GetSprite())
            continue;
        const SRect b = a->GetBounds();
        if (!dirty.Intersects(b))
            continue;
        const SRect g = dirty.GetIntersection(b);
        // Only inside the dirty rectangles themselves: g spans the space
        // between them too, which is not recomposed.
        if (!g.IsEmpty())
            a->DrawClipped(page, g, dirty);
    }
}

bool CAnimList::Contains(const CCorAnim* anim) const { return IndexOf(anim) >= 0; }

// Pending animations are not counted, so the index agrees with GetAt, GetCount and InsertAt.
int32_t CAnimList::IndexOf(const CCorAnim* anim) const
{
    if (!anim)
        return -1;
    int32_t index = 0;
    for (const auto& a : mAnims) {
        if (a->IsDeletePending())
            continue;
        if (a.get() == anim)
            return index;
        ++index;
    }
    return -1;
}

int32_t CAnimList::GetCount() const
{
    return static_cast<int32_t>(std::count_if(mAnims.begin(), mAnims.end(),
                                              [](const auto& a) { return !a->IsDeletePending(); }));
}

CCorAnim* CAnimList::GetAt(int32_t index) const
{
    const std::vector<CCorAnim*> all = Snapshot();
    return index >= 0 && static_cast<size_t>(index) < all.size() ? all[static_cast<size_t>(index)] : nullptr;
}

// The caller becomes the owner; nothing is reset or invalidated. One marked for deletion is
// refused, as PurgeDeleted must still find it in the list.
std::unique_ptr<CCorAnim> CAnimList::Detach(CCorAnim* anim)
{
    const auto at = std::find_if(mAnims.begin(), mAnims.end(), [anim](const auto& a) { return a.get() == anim; });
    if (!anim || at == mAnims.end() || anim->IsDeletePending())
        return nullptr;
    std::unique_ptr<CCorAnim> owned = std::move(*at);
    mAnims.erase(at);
    return owned;
}

void CAnimList::InsertAt(std::unique_ptr<CCorAnim> anim, int32_t index)
{
    if (!anim)
        return;
    // index counts the live animations; pending ones keep their places.
    auto it = mAnims.begin();
    // With live A, pending P and live B, index 1 passes A and P and inserts before B. An index
    // that no live animation has, a negative one included, puts it at the tail.
    for (int32_t live = 0; it != mAnims.end(); ++it) {
        if ((*it)->IsDeletePending())
            continue;
        if (live == index)
            break;
        ++live;
    }
    mAnims.insert(it, std::move(anim));
}

void CAnimList::PlaceBefore(CCorAnim* anim, CCorAnim* other)
{
    if (!anim || !other || anim == other || !Contains(anim) || !Contains(other))
        return;
    std::unique_ptr<CCorAnim> owned = Detach(anim);
    // The place of other is read after the detach, because taking anim out may shift it. In A, B,
    // C, placing A before C leaves B, C, finds C at 1 and gives B, A, C.
    InsertAt(std::move(owned), IndexOf(other));
    anim->Invalidate();
}

void CAnimList::PlaceAfter(CCorAnim* anim, CCorAnim* other)
{
    if (!anim || !other || anim == other || !Contains(anim) || !Contains(other))
        return;
    std::unique_ptr<CCorAnim> owned = Detach(anim);
    InsertAt(std::move(owned), IndexOf(other) + 1);
    anim->Invalidate();
}

void CAnimList::BringToFront(CCorAnim* anim)
{
    if (!Contains(anim))
        return;
    std::unique_ptr<CCorAnim> owned = Detach(anim);
    mAnims.push_back(std::move(owned));
    anim->Invalidate();
}

void CAnimList::SendToBack(CCorAnim* anim)
{
    if (!Contains(anim))
        return;
    std::unique_ptr<CCorAnim> owned = Detach(anim);
    mAnims.insert(mAnims.begin(), std::move(owned));
    anim->Invalidate();
}
