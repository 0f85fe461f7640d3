// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/Base/EIdleList.h"

#include <algorithm>

#include "Visual/Base/EIdler.h"

namespace {
// Null stands for the program's own list, which Current() then hands out.
EIdleList* gCurrent = nullptr;
EngineUpdate gEngineUpdate = nullptr;
bool gRedrawRequested = false;

EIdleList& ProgramList()
{
    // Built on the first call, so no start-up order matters to callers.
    static EIdleList list;
    return list;
}
} // namespace

EIdleList::~EIdleList()
{
    // Stopping comes first, so the adopted idlers deleted next no longer point into this list.
    StopAll();
    DeleteAdopted();
    if (gCurrent == this)
        gCurrent = nullptr;
}

void EIdleList::StopAll()
{
    std::vector<EIdler*> idlers;
    // The member list is empty before any idler is touched; a pass in progress then fails its
    // index check and ends.
    idlers.swap(mIdlers);
    for (EIdler* idler : idlers) {
        if (idler) {
            idler->mList = nullptr;
            idler->mDueTick = -1;
        }
    }
}

void EIdleList::DeleteAdopted()
{
    // One at a time: an idler's destructor may delete another adopted one.
    while (!mAdopted.empty()) {
        EIdler* idler = mAdopted.back();
        // Out of the vector and with mAdoptedBy cleared, the idler's destructor does not call back
        // into Disown.
        mAdopted.pop_back();
        idler->mAdoptedBy = nullptr;
        delete idler;
    }
}

void EIdleList::Adopt(EIdler* idler)
{
    // A second adoption is ignored, so one idler never has two lists that would delete it.
    if (!idler || idler->mAdoptedBy)
        return;
    idler->mAdoptedBy = this;
    mAdopted.push_back(idler);
}

void EIdleList::Disown(EIdler* idler)
{
    mAdopted.erase(std::remove(mAdopted.begin(), mAdopted.end(), idler), mAdopted.end());
    idler->mAdoptedBy = nullptr;
}

bool EIdleList::Contains(const EIdler* idler) const
{
    return idler && idler->mList == this;
}

int32_t EIdleList::GetCount() const
{
    return static_cast<int32_t>(std::count_if(mIdlers.begin(), mIdlers.end(), [](EIdler* i) { return i != nullptr; }));
}

void EIdleList::Append(EIdler* idler)
{
    mIdlers.push_back(idler);
    idler->mList = this;
}

void EIdleList::Remove(EIdler* idler)
{
    auto it = std::find(mIdlers.begin(), mIdlers.end(), idler);
    if (it != mIdlers.end()) {
        // Erasing here would shift the later idlers down one index, and the pass would skip one of
        // them.
        if (mRunning)
            *it = nullptr;
        else
            mIdlers.erase(it);
    }
    idler->mList = nullptr;
}

void EIdleList::Compact()
{
    mIdlers.erase(std::remove(mIdlers.begin(), mIdlers.end(), nullptr), mIdlers.end());
}

void EIdleList::Run(int32_t now)
{
    if (mRunning)
        return;
    mRunning = 1;
    // By index: idlers appended during the pass are visited in it, and a slot
    // emptied by a stop or a deletion is skipped. After every call into an
    // idler its slot is checked again, since the call may have deleted it.
    // A tick that ends the module empties the list under the pass.
    auto stillAt = [this](size_t i, const EIdler* idler) { return i < mIdlers.size() && mIdlers[i] == idler; };
    for (size_t i = 0; i < mIdlers.size(); ++i) {
        EIdler* idler = mIdlers[i];
        if (!idler)
            continue;
        // While this is set, an idler that unschedules itself keeps its slot; the check after the
        // tick takes it out.
        idler->mRunning = 1;
        if (idler->IsDue(now)) {
            if (idler->Tick()) {
                if (stillAt(i, idler)) {
                    // Cleared before Finished, so that Finished may schedule the idler again; it
                    // then keeps this slot.
                    idler->mDueTick = -1;
                    idler->Finished();
                }
            } else if (stillAt(i, idler) && idler->IsScheduled()) {
                // Counted from now, not from the old due tick: with interval 10 and due 100, a run
                // at 107 gives 117, and missed ticks are not made up.
                idler->mDueTick = now + idler->mInterval;
            }
        }
        if (stillAt(i, idler)) {
            if (!idler->IsScheduled()) {
                mIdlers[i] = nullptr;
                idler->mList = nullptr;
            }
            idler->mRunning = 0;
        }
    }
    if (gRedrawRequested) {
        // Cleared before the update, so a request made during it counts for the next pass.
        // mRunning is still set, so a nested pass returns at once.
        gRedrawRequested = false;
        if (gEngineUpdate)
            gEngineUpdate();
    }
    Compact();
    mRunning = 0;
}

void EIdleList::DeleteAll()
{
    StopAll();
    DeleteAdopted();
}

EIdleList& EIdleList::Current() { return gCurrent ? *gCurrent : ProgramList(); }

EIdleList* EIdleList::SetCurrent(EIdleList* list)
{
    EIdleList* previous = gCurrent;
    gCurrent = list;
    // May be nullptr; passing it back to SetCurrent restores the earlier state either way.
    return previous;
}

EngineUpdate SetEngineUpdate(EngineUpdate update)
{
    EngineUpdate previous = gEngineUpdate;
    gEngineUpdate = update;
    return previous;
}

bool IsRedrawRequested() { return gRedrawRequested; }

void RequestRedraw() { gRedrawRequested = true; }
