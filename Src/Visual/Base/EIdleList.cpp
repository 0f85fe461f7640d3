#include "Visual/Base/EIdleList.h"

#include <algorithm>

#include "Visual/Base/EIdler.h"

namespace {
EIdleList* gCurrent = nullptr;
EngineUpdate gEngineUpdate = nullptr;
bool gRedrawRequested = false;

EIdleList& ProgramList()
{
    static EIdleList list;
    return list;
}
} // namespace

EIdleList::~EIdleList()
{
    for (EIdler* idler : mIdlers) {
        if (idler) {
            idler->mList = nullptr;
            idler->mDueTick = -1;
        }
    }
    if (gCurrent == this)
        gCurrent = nullptr;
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
    for (size_t i = 0; i < mIdlers.size(); ++i) {
        EIdler* idler = mIdlers[i];
        if (!idler)
            continue;
        idler->mRunning = 1;
        if (idler->IsDue(now)) {
            if (idler->Tick()) {
                if (mIdlers[i] == idler) {
                    idler->mDueTick = -1;
                    idler->Finished();
                }
            } else if (mIdlers[i] == idler && idler->IsScheduled()) {
                idler->mDueTick = now + idler->mInterval;
            }
        }
        if (mIdlers[i] == idler) {
            if (!idler->IsScheduled()) {
                mIdlers[i] = nullptr;
                idler->mList = nullptr;
            }
            idler->mRunning = 0;
        }
    }
    if (gRedrawRequested) {
        gRedrawRequested = false;
        if (gEngineUpdate)
            gEngineUpdate();
    }
    Compact();
    mRunning = 0;
}

void EIdleList::DeleteAll()
{
    while (!mIdlers.empty()) {
        EIdler* idler = mIdlers.back();
        mIdlers.pop_back();
        if (idler) {
            idler->mList = nullptr;
            delete idler;
        }
    }
}

EIdleList& EIdleList::Current() { return gCurrent ? *gCurrent : ProgramList(); }

EIdleList* EIdleList::SetCurrent(EIdleList* list)
{
    EIdleList* previous = gCurrent;
    gCurrent = list;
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
