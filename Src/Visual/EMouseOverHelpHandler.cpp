// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/EMouseOverHelpHandler.h"

#include "Engine/Core/ResourceCalls.h"
#include "Visual/Base/CString2.h"
#include "Visual/Base/VisualClock.h"
#include "Visual/EVisualItem.h"

// Takes the item under the pointer through idle, armed and showing. Enter arms it, Within shows
// the help once the delay is over, and Leave goes back to idle. Drawing is left to the subclass,
// whose HideHelp is called here only while the state is showing.
EMouseOverHelpHandler::EMouseOverHelpHandler(int16_t helpListId, int16_t delayTicks)
    : mHelpList(helpListId), mDelay(delayTicks), mModule(EModuleVisuals::Current())
{
    if (mModule)
        mModule->mMouseOverHandler = this;
}

EMouseOverHelpHandler::~EMouseOverHelpHandler()
{
    if (mModule && mModule->mMouseOverHandler == this)
        mModule->mMouseOverHandler = nullptr;
}

void EMouseOverHelpHandler::Enter(EVisualItem* item, CPoint16)
{
    mItem = item;
    Arm();
}

void EMouseOverHelpHandler::Within(EVisualItem*, CPoint16 point)
{
    // Wrap-safe: the tick count is compared by difference.
    if (mState == kArmed && IdleTickCount() - mDueTick >= 0) {
        ShowHelp(point);
        mState = kShowing;
    }
}

void EMouseOverHelpHandler::Leave(EVisualItem*)
{
    if (mState == kShowing)
        HideHelp();
    mState = kIdle;
    mItem.Reset();
}

void EMouseOverHelpHandler::Arm()
{
    int16_t index = -1;
    EVisualItem* item = mItem.Get();
    if (mEnabled && item && item->GetHelpIndex(index)) {
        mHelpIndex = index;
        mState = kArmed;
        // With a delay of 30 at tick 1000 the due tick is 1030; the first Within from then on
        // shows the help.
        mDueTick = IdleTickCount() + mDelay;
    }
}

void EMouseOverHelpHandler::Restart()
{
    if (mState == kShowing)
        HideHelp();
    // Arm leaves the state alone when it cannot arm, so without this it would stay showing after
    // the help was hidden.
    mState = kIdle;
    Arm();
}

void EMouseOverHelpHandler::SetEnabled(int16_t on)
{
    // Reduced to 0 or 1 so that 5 counts as already enabled and does not restart the delay.
    const int16_t flag = on ? 1 : 0;
    if (flag == mEnabled)
        return;
    mEnabled = flag;
    if (flag) {
        Arm();
        return;
    }
    if (mState == kShowing)
        HideHelp();
    mState = kIdle;
}

void EMouseOverHelpHandler::Reevaluate()
{
    int16_t index = -1;
    EVisualItem* item = mItem.Get();
    const bool hasHelp = item && item->GetHelpIndex(index);
    if (mState == kShowing) {
        if (hasHelp) {
            mHelpIndex = index;
            ReshowHelp();
        } else {
            HideHelp();
            mState = kIdle;
        }
        return;
    }
    if (hasHelp) {
        // An armed item keeps its due tick, so repeated calls do not postpone its help.
        if (mEnabled && mState == kIdle)
            Arm();
    } else if (mState == kArmed) {
        mState = kIdle;
    }
}

void EMouseOverHelpHandler::GetHelpText(CString2& out) const
{
    char text[kIndStringBufferSize];
    GetIndString(text, mHelpList, mHelpIndex, sizeof text);
    out.Assign(text);
}

void SetMouseOverHelpEnabled(int16_t on)
{
    EModuleVisuals* visuals = EModuleVisuals::Current();
    if (!visuals)
        return;
    // The cast gives null for no handler or one of another kind.
    if (auto* help = dynamic_cast<EMouseOverHelpHandler*>(visuals->mMouseOverHandler))
        help->SetEnabled(on);
}
