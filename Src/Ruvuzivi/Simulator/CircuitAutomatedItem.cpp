// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Simulator/CircuitAutomatedItem.h"

#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"

// Runs an action at intervals counted in solutions, not time: attaching stores the analyzer's
// present count as the baseline, and each Tick compares against it.
CircuitAutomatedItem::~CircuitAutomatedItem() { DetachFromAnalyzer(); }

void CircuitAutomatedItem::AttachToAnalyzer(CircuitAnalyzer* analyzer)
{
    if (analyzer && analyzer == mAnalyzer)
        return;
    DetachFromAnalyzer();
    if (!analyzer)
        return;
    mAnalyzer = analyzer;
    mLastRun = analyzer->AddAutomatedItem(this);
}

void CircuitAutomatedItem::DetachFromAnalyzer()
{
    if (!mAnalyzer)
        return;
    mAnalyzer->RemoveAutomatedItem(this);
    mAnalyzer = nullptr;
}

void CircuitAutomatedItem::Tick(uint32_t solutionCount)
{
    // The unsigned difference survives counter wrap: last run 4294967295 and count 1 give 2. A
    // period of 0 or less falls through, keeping the baseline current.
    if (mPeriod > 0 && solutionCount - mLastRun < static_cast<uint32_t>(mPeriod))
        return;
    // Noted before Run, which may detach or delete the item.
    mLastRun = solutionCount;
    if (mPeriod > 0)
        Run();
}
