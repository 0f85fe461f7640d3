// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An analyzer owned by a recording director, on a stepped clock, with an idle
// list and tick count of the test's own.
#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"
#include "Support/Netlist.h"
#include "Visual/Base/EIdleList.h"
#include "Visual/Base/VisualClock.h"

class AnalyzerTest : public ::testing::Test {
protected:
    AnalyzerTest() : mScopedClock(mClock)
    {
        mPreviousList = EIdleList::SetCurrent(&mIdleList);
        mPreviousTicks = SetTickSource(&AnalyzerTest::Ticks);
        sTicks = 0;
    }
    ~AnalyzerTest() override
    {
        SetTickSource(mPreviousTicks);
        EIdleList::SetCurrent(mPreviousList);
    }

    // Moves the wall clock and the engine ticks on by `ms` and runs the idle
    // list once.
    void Advance(uint32_t ms)
    {
        mClock.Advance(ms);
        sTicks += static_cast<int32_t>(ms * 60 / 1000);
        RunIdlers();
    }

    static int32_t Ticks() { return sTicks; }
    static inline int32_t sTicks = 0;

    platform::SteppedClock mClock{1000};
    platform::ScopedClock mScopedClock;
    EIdleList mIdleList;
    EIdleList* mPreviousList = nullptr;
    TickSource mPreviousTicks = nullptr;
    testsupport::SolutionRecorder mOwner;
    CircuitAnalyzer mAnalyzer{&mOwner};
};
