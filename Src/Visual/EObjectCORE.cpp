// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/EObjectCORE.h"

#include <algorithm>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/Toolbox.h"
#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/DisplayFaults.h"
#include "Engine/Display/MouseCalls.h"
#include "Engine/Display/SpotCalls.h"
#include "Platform/Trace.h"
#include "Visual/Base/EDirector.h"
#include "Visual/ECursorManager.h"
#include "Visual/EDirectorRouting.h"
#include "Visual/EVisualItem.h"

namespace {

// The module objects, the current one last; created by the first and
// deleted when the last one leaves it.
std::vector<EObjectCORE*>* gModuleStack = nullptr;
// Whether the cursor manager exists on behalf of the module objects.
bool gCursorManagerExists = false;

void CreateCursorManager() { ECursorManager::Create(); }
void DestroyCursorManager() { ECursorManager::Destroy(); }

const std::vector<EObjectCORE*>& EmptyStack()
{
    static const std::vector<EObjectCORE*> empty;
    return empty;
}

} // namespace

EObjectCORE::EObjectCORE(ModuleJumpTable* descriptor, ReturnFunction returnFunction, int16_t subModule)
    : mDescriptor(descriptor), mSubModule(subModule ? 1 : 0), mReturnFunction(returnFunction)
{
    InstallDirectorRouting();
    EDirector::SetDirectorGone(&EObjectCORE::ForgetEverywhere);
    // 1.
    mSavedStepDelay = GetAnimStepDelay();
    if (mDescriptor)
        mSavedDescriptor = *mDescriptor;
    // 3.
    EnableQuitKey(1);
    SetExitIconVisible(0);
    // 4.
    CreateCursorManager();
    // 5. The same nine functions serve every module object: each works on
    // the current module.
    if (mDescriptor) {
        mDescriptor->started = &OnStartCallback;
        mDescriptor->tick = &OnTickCallback;
        mDescriptor->key = &OnKeyCallback;
        mDescriptor->animClick = &OnSpriteClickCallback;
        mDescriptor->queryExit = &OnQueryExitCallback;
        mDescriptor->exit = &OnExitCallback;
        mDescriptor->state = &OnStateCallback;
        mDescriptor->animInstruction = &OnSpriteNotifyCallback;
        mDescriptor->click = &OnClickCallback;
    }
    // 6.
    if (!gModuleStack)
        gModuleStack = new std::vector<EObjectCORE*>;
    gModuleStack->push_back(this);
    MakeCurrent();
    gCursorManagerExists = true;
}

EObjectCORE::~EObjectCORE()
{
    // What follows deletes this module's items and idlers: they must find
    // their own module current, whichever one is current now.
    EModuleVisuals::SetCurrent(&mVisuals);
    EIdleList::SetCurrent(&mIdleList);
    EModuleFonts::SetCurrent(&mFonts);
    SetModuleResourceList(&mResources);
    // What the last event left to dispose of goes while its owners exist.
    RunDeferredDisposals();
    // 1.
    PopAllDirectors(1);
    DeletePendingDirectors();
    // 2.
    mIdleList.DeleteAll();
    // 3.
    FreeFontList(&mFonts);
    // 4.
    DestroyCursorManager();
    // Items still in the layers now outlive the lists they point into.
    if (!mVisuals.mLayers.IsEmpty())
        display::ReportCallerFault("EObjectCORE destroyed while items are still in its layers");
    // 5. The module below (if any) is current again.
    if (gModuleStack) {
        auto it = std::find(gModuleStack->begin(), gModuleStack->end(), this);
        if (it != gModuleStack->end())
            gModuleStack->erase(it);
        if (gModuleStack->empty()) {
            delete gModuleStack;
            gModuleStack = nullptr;
        }
    }
    if (EObjectCORE* below = GetCurrentModule()) {
        below->MakeCurrent();
    } else {
        EModuleVisuals::SetCurrent(nullptr);
        EIdleList::SetCurrent(nullptr);
        EModuleFonts::SetCurrent(nullptr);
        SetModuleResourceList(nullptr);
    }
    gCursorManagerExists = false;
    // 6.
    SetAnimStepDelay(mSavedStepDelay);
    // 7.
    if (mDescriptor)
        *mDescriptor = mSavedDescriptor;
    // 8. The resources free their buffers with the members.
    mDirectors.clear();
    mPending.clear();
    mResources.FreeAll();
}

void EObjectCORE::MakeCurrent()
{
    EModuleVisuals::SetCurrent(&mVisuals);
    EIdleList::SetCurrent(&mIdleList);
    EModuleFonts::SetCurrent(&mFonts);
    SetModuleResourceList(&mResources);
}

// ---------------------------------------------------------------- slots

void EObjectCORE::Start()
{
    if (EDirector* top = GetTopDirector())
        top->ModuleStarted();
}

void EObjectCORE::Tick() { PumpTopDirector(); }

void EObjectCORE::PumpTopDirector()
{
    EDirector* top = GetTopDirector();
    if (!top)
        return;
    const uint32_t now = TickCount();
    if (mPumpedOnce && mPumpedTick == now)
        return;
    mPumpedOnce = true;
    mPumpedTick = now;
    top->PumpIfUnlocked();
}

int16_t EObjectCORE::Key(int16_t key, int16_t modifiers)
{
    EDirector* top = GetTopDirector();
    return top ? top->Key(key, modifiers) : int16_t{0};
}

int16_t EObjectCORE::MouseClick(CPoint16 point)
{
    if (EDirector* top = GetTopDirector())
        top->MouseClick(point);
    return 1;
}

int16_t EObjectCORE::SpriteClick(CCorAnim* animation, int16_t)
{
    EDirector* top = GetTopDirector();
    EVisualItem* item = GetAnimItem(animation);
    if (top && item)
        top->DeliverClick(ECursorManager::CurrentClickPoint(), item, GetModifierState());
    return 1;
}

void EObjectCORE::SpriteNotify(CCorAnim* animation, int32_t code)
{
    if (EVisualItem* item = GetAnimItem(animation))
        item->Notify(static_cast<int16_t>(code));
}

void EObjectCORE::Suspend() {}

void EObjectCORE::Resume() {}

void EObjectCORE::ReactivateTop() { RequestPopUntil(GetTopDirector(), 1); }

void EObjectCORE::OnReactivate()
{
    if (GetCurrentModule() != this)
        return;
    CreateCursorManager();
    gCursorManagerExists = true;
    ReactivateTop();
    RunDeferredAction();
}

void EObjectCORE::QueryExit() {}

// ---------------------------------------------------------------- directors

void EObjectCORE::QueueDirector(EDirector* director)
{
    if (!director || director == GetTopDirector())
        return;
    // Queued twice it would be pushed twice, and deleted twice when popped.
    if (std::find(mPending.begin(), mPending.end(), director) != mPending.end())
        return;
    mPending.push_back(director);
}

void EObjectCORE::RemoveDirector(EDirector* director)
{
    if (!director)
        return;
    if (director == GetTopDirector()) {
        mDeferredAction = kActionPop;
        return;
    }
    auto it = std::find(mPending.begin(), mPending.end(), director);
    if (it == mPending.end())
        return;
    mPending.erase(it);
    if (!director->GetOwner())
        delete director;
}

void EObjectCORE::PopDirector(int16_t closing)
{
    EDirector* top = GetTopDirector();
    if (!top)
        return;
    top->Deactivate(closing);
    // Deactivate may have changed the stack: take this director out
    // wherever it now is.
    auto it = std::find(mDirectors.begin(), mDirectors.end(), top);
    if (it != mDirectors.end())
        mDirectors.erase(it);
    if (!top->GetOwner())
        delete top;
}

void EObjectCORE::PopAllDirectors(int16_t closing)
{
    while (!mDirectors.empty())
        PopDirector(closing);
}

void EObjectCORE::DeletePendingDirectors()
{
    while (!mPending.empty()) {
        EDirector* director = mPending.front();
        mPending.erase(mPending.begin());
        if (!director->GetOwner())
            delete director;
    }
}

void EObjectCORE::Forget(EDirector* director)
{
    mDirectors.erase(std::remove(mDirectors.begin(), mDirectors.end(), director), mDirectors.end());
    mPending.erase(std::remove(mPending.begin(), mPending.end(), director), mPending.end());
    if (mPopUntil == director) {
        // Its pop-until request went with it.
        mPopUntil = nullptr;
        if (mDeferredAction == kActionPopUntil)
            mDeferredAction = kActionNone;
    }
}

void EObjectCORE::ForgetEverywhere(EDirector* director)
{
    if (!gModuleStack)
        return;
    for (EObjectCORE* module : *gModuleStack)
        module->Forget(director);
}

// ---------------------------------------------------------------- deferred actions

void EObjectCORE::RequestPopUntil(EDirector* target, int16_t force)
{
    if (!force && target && target == GetTopDirector())
        return;
    mDeferredAction = kActionPopUntil;
    mPopUntil = target;
}

void EObjectCORE::RequestGoToModule(int16_t module)
{
    mDeferredAction = kActionGoToModule;
    mModuleToEnter = module;
}

void EObjectCORE::RequestCloseModule() { mDeferredAction = kActionCloseModule; }

void EObjectCORE::RequestCallback(Callback function)
{
    mDeferredAction = kActionCallback;
    mStoredFunction = function;
}

void EObjectCORE::RunDeferredAction()
{
    // Asked again from inside a run (an Activate that runs an event of its
    // own): the run under way picks up whatever was requested.
    if (mRunningDeferred)
        return;
    mRunningDeferred = 1;
    int activations = 0;
    for (int round = 0;; ++round) {
        if (round == kMaxDeferredRounds) {
            platform::Trace("RunDeferredAction: still asked for action %d after %d rounds; left for the next event\n",
                            static_cast<int>(mDeferredAction), kMaxDeferredRounds);
            break;
        }
        // 1. The actions that may end this module (or leave it for another)
        // return at once: nothing of it is touched afterwards.
        switch (mDeferredAction) {
        case kActionPop:
            PopDirector(0);
            mDeferredAction = kActionNone;
            if (mPending.empty() && !mDirectors.empty())
                mDirectors.back()->Refresh();
            break;
        case kActionPopUntil:
            while (!mDirectors.empty() && mDirectors.back() != mPopUntil)
                PopDirector(0);
            mPopUntil = nullptr;
            mDeferredAction = kActionNone;
            if (mPending.empty() && !mDirectors.empty())
                mDirectors.back()->Refresh();
            break;
        case kActionPopAll:
            PopAllDirectors(0);
            mDeferredAction = kActionNone;
            break;
        case kActionGoToModule: {
            const int16_t module = mModuleToEnter;
            mDeferredAction = kActionNone;
            mModuleToEnter = -1;
            mRunningDeferred = 0;
            EnterSubModule(module);
            return;
        }
        case kActionCloseModule:
            mDeferredAction = kActionNone;
            mRunningDeferred = 0;
            CloseModule();
            return;
        case kActionCallback: {
            Callback function = mStoredFunction;
            mDeferredAction = kActionNone;
            mStoredFunction = nullptr;
            mRunningDeferred = 0;
            if (function)
                function(this);
            return;
        }
        default:
            mDeferredAction = kActionNone;
            break;
        }
        // 2.
        bool bounded = false;
        while (!mPending.empty()) {
            if (activations == kMaxDeferredRounds) {
                platform::Trace("RunDeferredAction: %d directors activated in one run; the rest wait for the next event\n",
                                kMaxDeferredRounds);
                bounded = true;
                break;
            }
            ++activations;
            EDirector* director = mPending.front();
            mPending.erase(mPending.begin());
            // A director already further down comes up instead of being on
            // the stack twice (and deleted twice when popped).
            mDirectors.erase(std::remove(mDirectors.begin(), mDirectors.end(), director), mDirectors.end());
            mDirectors.push_back(director);
            director->Activate();
        }
        // 3.
        if (mDirectors.empty()) {
            mRunningDeferred = 0;
            CloseModule();
            return;
        }
        if (bounded || mDeferredAction == kActionNone)
            break;
    }
    mRunningDeferred = 0;
}

void EObjectCORE::CloseModule()
{
    // 1. The function runs with this module gone: it sees the one below.
    if (mReturnFunction) {
        ReturnFunction function = mReturnFunction;
        delete this;
        function();
        return;
    }
    // 2.
    if (mSubModule) {
        LeaveSubModule();
        return;
    }
    // 3.
    RequestModuleExit();
}

// ---------------------------------------------------------------- the current module

EObjectCORE* GetCurrentModule() { return gModuleStack && !gModuleStack->empty() ? gModuleStack->back() : nullptr; }

bool IsModuleStarted()
{
    EObjectCORE* module = GetCurrentModule();
    return module && module->IsActive();
}

ModuleJumpTable* GetModuleDescriptor()
{
    EObjectCORE* module = GetCurrentModule();
    return module ? module->GetDescriptor() : nullptr;
}

const std::vector<EObjectCORE*>& GetModuleStack() { return gModuleStack ? *gModuleStack : EmptyStack(); }

bool HasModuleCursorManager() { return gCursorManagerExists; }

void RequestPopUntil(EDirector* target, int16_t force)
{
    if (EObjectCORE* module = GetCurrentModule())
        module->RequestPopUntil(target, force);
}

void RequestGoToModule(int16_t module)
{
    if (EObjectCORE* current = GetCurrentModule())
        current->RequestGoToModule(module);
}

void RequestCloseModule()
{
    if (EObjectCORE* module = GetCurrentModule())
        module->RequestCloseModule();
}

void EObjectCORE::DeferDisposal(const ETrackable* object, std::function<void()> action)
{
    if (object && action)
        mDisposals.push_back({EWeakRef<const ETrackable>(object), std::move(action)});
}

void EObjectCORE::RunDeferredDisposals()
{
    // An action may ask for more (a bin given back makes its new top part);
    // those run in the same pass. The list is taken first, so an action
    // that clears a bin with entries still waiting only makes them expire.
    for (int round = 0; round < kMaxDeferredRounds && !mDisposals.empty(); ++round) {
        std::vector<Disposal> due;
        due.swap(mDisposals);
        for (Disposal& entry : due)
            if (entry.object.Get())
                entry.action();
    }
}

void DeferDisposal(const ETrackable* object, std::function<void()> action)
{
    if (EObjectCORE* module = GetCurrentModule())
        module->DeferDisposal(object, std::move(action));
    else if (object && action)
        action();
}

void RequestCallback(EObjectCORE::Callback function)
{
    if (EObjectCORE* module = GetCurrentModule())
        module->RequestCallback(function);
}

EDirector* GetCurrentDirector()
{
    EObjectCORE* module = GetCurrentModule();
    return module ? module->GetTopDirector() : nullptr;
}

void PumpCurrentDirector()
{
    if (EObjectCORE* module = GetCurrentModule())
        module->PumpTopDirector();
}

void PushDirector(EDirector* director)
{
    if (EObjectCORE* module = GetCurrentModule())
        module->QueueDirector(director);
}

void RemoveDirector(EDirector* director)
{
    if (EObjectCORE* module = GetCurrentModule())
        module->RemoveDirector(director);
}

// ---------------------------------------------------------------- forwarding entries

void OnStartCallback()
{
    EObjectCORE* module = GetCurrentModule();
    if (!module)
        return;
    module->mActive = 1;
    module->Start();
    module->RunDeferredAction();
    // Paired with the module's create entry, which lowers the busy count
    // the engine raised for the module's entry; the engine lowers it again
    // when this entry returns.
    BeginWatchCursor();
}

void OnTickCallback()
{
    EObjectCORE* module = GetCurrentModule();
    if (module && module->IsActive())
        module->Tick();
}

int32_t OnKeyCallback(int16_t key)
{
    EObjectCORE* module = GetCurrentModule();
    // Shift, Control, Alt and Pause alone are no keys for the screens.
    if (!module || (key >= 16 && key <= 19))
        return 0;
    const int32_t translated = VirtualKeyToChar(key, 0, 0);
    if (translated != 0)
        key = static_cast<int16_t>(translated);
    const int16_t result = module->Key(key, GetModifierState());
    module->RunDeferredDisposals();
    module->RunDeferredAction();
    return result;
}

int16_t OnSpriteClickCallback(CCorAnim* animation, int16_t value)
{
    EObjectCORE* module = GetCurrentModule();
    if (!module)
        return 0;
    const int16_t result = module->SpriteClick(animation, value);
    module->RunDeferredDisposals();
    if (result)
        module->RunDeferredAction();
    return result;
}

int16_t OnQueryExitCallback()
{
    if (EObjectCORE* module = GetCurrentModule())
        module->QueryExit();
    return 0;
}

void OnExitCallback()
{
    EObjectCORE* module = GetCurrentModule();
    if (!module)
        return;
    if (!gCursorManagerExists)
        CreateCursorManager();
    // The module being left ends with every module object nested on its
    // descriptor (a quick reference still open over the lab): none of them
    // may outlive it, nor leave the descriptor with its forwarding entries.
    ModuleJumpTable* descriptor = module->GetDescriptor();
    delete module;
    while ((module = GetCurrentModule()) != nullptr && descriptor && module->GetDescriptor() == descriptor)
        delete module;
}

void OnStateCallback(int32_t code)
{
    EObjectCORE* module = GetCurrentModule();
    if (!module)
        return;
    switch (code) {
    case kScanningOn:
        if (EDirector* top = module->GetTopDirector())
            top->Changed();
        break;
    case kModuleSuspended:
        module->Suspend();
        DestroyCursorManager();
        gCursorManagerExists = false;
        break;
    case kModuleResumed:
        // The engine set the control bar up anew when it gave the module
        // its context back, its exit icon shown: a module object keeps it
        // hidden, as it did from its start.
        SetExitIconVisible(0);
        gCursorManagerExists = true;
        CreateCursorManager();
        module->Resume();
        module->RunDeferredAction();
        break;
    default:
        break;
    }
}

void OnSpriteNotifyCallback(CCorAnim* animation, int32_t code)
{
    if (EObjectCORE* module = GetCurrentModule())
        module->SpriteNotify(animation, code);
}

int16_t OnClickCallback(CPoint16 point)
{
    EObjectCORE* module = GetCurrentModule();
    if (!module)
        return 0;
    const int16_t result = module->MouseClick(point);
    module->RunDeferredDisposals();
    if (result)
        module->RunDeferredAction();
    return result;
}
