// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Mouse-over help: when the pointer rests on an item that has a help index,
// a help text is shown after a delay and goes when the pointer leaves or the
// user clicks. This is the timing and state part; how the help is shown (a
// bubble beside the pointer) belongs to the subclass.
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Foundation/EWeakRef.h"
#include "Visual/EVisualLayer.h"

class CString2;
class EVisualItem;
class EModuleVisuals;

class EMouseOverHelpHandler : public EMouseOverHandler {
public:
    enum EState : int32_t { kIdle = 0, kArmed = 1, kShowing = 2 };

    // Registers itself as the current module's mouse-over handler.
    EMouseOverHelpHandler(int16_t helpListId, int16_t delayTicks);
    // Clears the registration when it is still this handler's. A subclass
    // hides what it shows in its own destructor.
    ~EMouseOverHelpHandler() override;
    EMouseOverHelpHandler(const EMouseOverHelpHandler&) = delete;
    EMouseOverHelpHandler& operator=(const EMouseOverHelpHandler&) = delete;

    void Enter(EVisualItem* item, CPoint16 point) override;
    void Within(EVisualItem* item, CPoint16 point) override;
    void Leave(EVisualItem* item) override;
    void Reevaluate() override;
    void Restart() override;

    virtual void ShowHelp(CPoint16 point) = 0;
    virtual void ReshowHelp() = 0;
    virtual void HideHelp() = 0;

    // With help enabled, an item set and a help index on it: armed, due
    // after the delay.
    void Arm();
    void SetEnabled(int16_t on);
    bool IsEnabled() const { return mEnabled != 0; }
    EState GetState() const { return mState; }
    int16_t GetHelpList() const { return mHelpList; }
    int16_t GetHelpIndex() const { return mHelpIndex; }
    int16_t GetDelay() const { return mDelay; }
    // The item the pointer is on, or null once it is gone.
    EVisualItem* GetItem() const { return mItem.Get(); }
    int32_t GetDueTick() const { return mDueTick; }
    // The string of the help list at the help index.
    void GetHelpText(CString2& out) const;

protected:
    int16_t mEnabled = 1;
    EState mState = kIdle;
    int16_t mHelpList;
    int16_t mHelpIndex = -1;
    int16_t mDelay;
    // Kept across the ticks of the delay and of the bubble being shown,
    // which may delete the item: a checked handle.
    EWeakRef<EVisualItem> mItem;
    int32_t mDueTick = 0;

private:
    // The module the handler registered with.
    EModuleVisuals* mModule = nullptr;
};

// Passes on to the current module's handler when it gives help.
void SetMouseOverHelpEnabled(int16_t on);
