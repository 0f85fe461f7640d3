// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The base of the program's module objects (the electricity lab, the fact
// book, the quick reference). Its constructor writes nine forwarding
// callbacks into the module's descriptor, so that every tick, key, click
// and notification of the engine reaches the current module object and
// from there the top director of its stack. It owns what the visual layer
// keeps per module: the director stack, the pending directors, the one
// deferred action, the layers and hover state, the idle list, the fonts and
// the loaded resource buffers.
//
// Module objects nest: the most recently constructed one that still exists
// is the current module and receives every event. One constructed on the
// current module's own descriptor (the quick reference) takes over without
// an engine module switch, and deleting it gives everything back.
#include <cstdint>
#include <functional>
#include <vector>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/ModuleJumpTable.h"
#include "Foundation/EWeakRef.h"
#include "Visual/Base/EIdleList.h"
#include "Visual/EFontRegistry.h"
#include "Visual/EResources.h"
#include "Visual/EVisualLayer.h"

class CCorAnim;
class EDirector;
class EHelpMessageDisplay;

// The deferred actions, carried out after the event that asked for them.
enum : int32_t {
    kActionNone = 0,
    kActionPop = 1,          // pop the top director
    kActionPopUntil = 2,     // pop until the target is on top
    kActionPopAll = 3,       // pop every director
    kActionGoToModule = 4,   // enter a module as a sub-module
    kActionCloseModule = 5,  // close this module
    kActionCallback = 6,     // call the stored function
};

class EObjectCORE {
public:
    // Called after a module with one has been deleted by its close.
    using ReturnFunction = void (*)();
    // The function of action 6; it gets the module that ran it.
    using Callback = void (*)(EObjectCORE* module);

    EObjectCORE(ModuleJumpTable* descriptor, ReturnFunction returnFunction, int16_t subModule);
    EObjectCORE(const EObjectCORE&) = delete;
    EObjectCORE& operator=(const EObjectCORE&) = delete;

    // The top director's ModuleStarted.
    virtual void Start();
    // PumpTopDirector.
    virtual void Tick();
    // The top director's Key.
    virtual int16_t Key(int16_t key, int16_t modifiers);
    // The top director's MouseClick; 1.
    virtual int16_t MouseClick(CPoint16 point);
    // The top director's DeliverClick of the animation's item at the
    // pointer's click point; 1. The value is not used.
    virtual int16_t SpriteClick(CCorAnim* animation, int16_t value);
    // The animation's item gets Notify(code).
    virtual void SpriteNotify(CCorAnim* animation, int32_t code);
    virtual void Suspend();
    virtual void Resume();
    // Pops nothing and refreshes the top director, after the event.
    virtual void ReactivateTop();
    virtual void QueryExit();
    // The module is current again after one nested on its descriptor was
    // deleted: that one took the cursor manager with it, so it is made
    // anew, then the top director is refreshed (ReactivateTop) and the
    // action run at once.
    void OnReactivate();
    // Pops every director (each is told the module closes), stops the
    // idlers still in its idle list and deletes the adopted ones, deletes
    // the fonts and cursor manager, leaves the module stack and gives
    // the descriptor back its entries.
    virtual ~EObjectCORE();

    // ---- the director stack ----
    // Appends to the pending directors, unless it already is the top.
    void QueueDirector(EDirector* director);
    // The top: popped after the event (action 1). A pending one: taken off
    // the list and deleted unless it has an owner. Others stay.
    void RemoveDirector(EDirector* director);
    // The top gets Deactivate(closing), leaves the stack and is deleted
    // unless it has an owner.
    void PopDirector(int16_t closing);
    void PopAllDirectors(int16_t closing);
    void DeletePendingDirectors();
    bool HasDirectors() const { return !mDirectors.empty(); }
    EDirector* GetTopDirector() const { return mDirectors.empty() ? nullptr : mDirectors.back(); }
    bool HasPendingDirectors() const { return !mPending.empty(); }
    const std::vector<EDirector*>& GetDirectors() const { return mDirectors; }
    // The top director's PumpIfUnlocked, at most once per engine tick: the
    // module's tick entry and the passes of the modal loops both pump
    // through here, so a loop (which also runs engine ticks) neither pumps
    // twice a tick nor, inside the tick entry itself, not at all.
    void PumpTopDirector();

    // ---- deferred actions (each replaces the one requested before) ----
    // Action 2; with force 0 nothing when the target already is the top.
    void RequestPopUntil(EDirector* target, int16_t force);
    void RequestGoToModule(int16_t module);
    void RequestCloseModule();
    void RequestCallback(Callback function);
    int32_t GetDeferredAction() const { return mDeferredAction; }
    // The requested action, then the pending directors pushed and
    // activated; a module left without directors closes. The module may be
    // deleted by it: callers touch nothing of it afterwards.
    void RunDeferredAction();

    // ---- disposals after the event ----
    // Objects that cannot go inside their own handler (a part dropped off
    // the board is given back to its bin or deleted) are disposed of after
    // the event: after every key, click and animation click, handled or
    // not. An entry whose object has gone meanwhile (its bin was cleared)
    // is dropped without running. The list is not the one deferred action:
    // every entry runs, in the order they were asked for.
    void DeferDisposal(const ETrackable* object, std::function<void()> action);
    void RunDeferredDisposals();
    bool HasDeferredDisposals() const { return !mDisposals.empty(); }

    // With a return function: deleted, then the function called. As a
    // sub-module: left. Otherwise the engine is asked to leave the module.
    void CloseModule();

    // ---- what the module holds ----
    bool IsActive() const { return mActive != 0; }
    bool IsSubModule() const { return mSubModule != 0; }
    ModuleJumpTable* GetDescriptor() const { return mDescriptor; }
    const ModuleJumpTable& GetSavedDescriptor() const { return mSavedDescriptor; }
    EResources& GetResources() { return mResources; }
    EModuleVisuals& GetVisuals() { return mVisuals; }
    EIdleList& GetIdleList() { return mIdleList; }
    EHelpMessageDisplay* GetHelpMessageDisplay() const { return mHelpMessageDisplay; }
    void SetHelpMessageDisplay(EHelpMessageDisplay* display) { mHelpMessageDisplay = display; }
    // The registered fonts and the default text colour.
    EModuleFonts& GetFonts() { return mFonts; }

    // Rounds of RunDeferredAction in one run, and directors activated in
    // one run: a director whose Activate keeps asking for actions or
    // pushing directors cannot hold the program; what is left then waits
    // for the next event.
    static constexpr int kMaxDeferredRounds = 64;

private:
    friend void OnStartCallback();
    friend void OnStateCallback(int32_t code);

    void MakeCurrent();
    // Forgets a director that is being deleted while on the stack or pending.
    void Forget(EDirector* director);
    static void ForgetEverywhere(EDirector* director);

    int16_t mActive = 0;
    int16_t mSavedStepDelay = 0;
    ModuleJumpTable* mDescriptor;
    ModuleJumpTable mSavedDescriptor;
    std::vector<EDirector*> mDirectors;
    std::vector<EDirector*> mPending;
    int32_t mDeferredAction = kActionNone;
    int16_t mSubModule;
    int16_t mModuleToEnter = -1;
    EDirector* mPopUntil = nullptr;
    ReturnFunction mReturnFunction;
    Callback mStoredFunction = nullptr;
    EResources mResources;
    EHelpMessageDisplay* mHelpMessageDisplay = nullptr;
    EModuleFonts mFonts;
    EModuleVisuals mVisuals;
    EIdleList mIdleList;
    int16_t mRunningDeferred = 0;
    struct Disposal {
        EWeakRef<const ETrackable> object;
        std::function<void()> action;
    };
    std::vector<Disposal> mDisposals;
    // The engine tick of the last pump, once there was one.
    uint32_t mPumpedTick = 0;
    bool mPumpedOnce = false;
};

// ---- the current module ----
// The last of the module stack; null while no module object exists.
EObjectCORE* GetCurrentModule();
// Its active flag: 1 once its start entry has run.
bool IsModuleStarted();
// Its descriptor pointer; null without a module.
ModuleJumpTable* GetModuleDescriptor();
// The module objects, the current one last.
const std::vector<EObjectCORE*>& GetModuleStack();

// Requests on the current module (performed after the current event).
void RequestPopUntil(EDirector* target, int16_t force);
void RequestGoToModule(int16_t module);
void RequestCloseModule();
void RequestCallback(EObjectCORE::Callback function);
// On the current module; at once when there is none (no event to wait for).
void DeferDisposal(const ETrackable* object, std::function<void()> action);

// The nine forwarding entries every module object writes into its
// descriptor; each acts on the current module.
void OnStartCallback();
void OnTickCallback();
int32_t OnKeyCallback(int16_t key);
int16_t OnSpriteClickCallback(CCorAnim* animation, int16_t value);
int16_t OnQueryExitCallback();
void OnExitCallback();
void OnStateCallback(int32_t code);
void OnSpriteNotifyCallback(CCorAnim* animation, int32_t code);
int16_t OnClickCallback(CPoint16 point);

// Whether the cursor manager exists on behalf of the module objects.
bool HasModuleCursorManager();
