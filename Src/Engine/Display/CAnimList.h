// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every animation of the module screen, in drawing order: the head is
// drawn first (bottom), the tail last (top); hit tests walk from the tail.
//
// Deleting an animation while the list is being walked (a callback or a
// click entry inside StepAll, IsHit or Draw) only marks it: it leaves the
// list when the outermost walk is over, so no walk ever meets a freed
// animation.
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Display/CCorAnim.h"
#include "Engine/Display/CDirtyRectList.h"
#include "Engine/Display/COffScreen.h"

class CAnimList {
public:
    // The longest a wait for the animations (RunUntilDone) lasts.
    static constexpr uint32_t kRunUntilDoneLimitMs = 10000;

    CAnimList() = default;
    ~CAnimList();
    CAnimList(const CAnimList&) = delete;
    CAnimList& operator=(const CAnimList&) = delete;

    CCorAnim* NewAnim(int32_t spriteId, SPoint point);
    void DeleteAnim(CCorAnim* anim);
    void DestroyAll();
    void ResetAll();
    void FinishAll();
    void StepAll();
    int32_t StepUntil(CCorAnim* anim);
    void RunUntilDone();
    int16_t GetStatus() const;
    void SignalCue(int32_t cue);
    bool IsHit(SPoint point, bool tolerance);
    CCorAnim* FindAt(SPoint point);
    void Draw(COffScreen& page, const CDirtyRectList& dirty);

    // ---- order ----
    bool Contains(const CCorAnim* anim) const;
    // 0-based place in the drawing order; -1 when absent.
    int32_t IndexOf(const CCorAnim* anim) const;
    void PlaceBefore(CCorAnim* anim, CCorAnim* other);
    void PlaceAfter(CCorAnim* anim, CCorAnim* other);
    void BringToFront(CCorAnim* anim);
    void SendToBack(CCorAnim* anim);
    // Takes an animation out of the list without deleting it (the drag
    // owns it meanwhile), and puts one back at a place.
    std::unique_ptr<CCorAnim> Detach(CCorAnim* anim);
    void InsertAt(std::unique_ptr<CCorAnim> anim, int32_t index);

    int32_t GetCount() const;
    CCorAnim* GetAt(int32_t index) const;
    bool IsWalking() const { return mWalkDepth > 0; }

private:
    class Walk;
    void Remove(CCorAnim* anim);
    void PurgeDeleted();
    std::vector<CCorAnim*> Snapshot() const;

    std::vector<std::unique_ptr<CCorAnim>> mAnims;
    int mWalkDepth = 0;
    bool mHasPending = false;
};
