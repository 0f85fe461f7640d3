// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An action that the analyzer runs every `period` solutions (the rotary
// distributor advances this way).
#include <cstdint>

class CircuitAnalyzer;

class CircuitAutomatedItem {
public:
    CircuitAutomatedItem() = default;
    virtual ~CircuitAutomatedItem();
    CircuitAutomatedItem(const CircuitAutomatedItem&) = delete;
    CircuitAutomatedItem& operator=(const CircuitAutomatedItem&) = delete;

    virtual void Run() = 0;

    // Solutions between runs; 0 or less never runs.
    void SetPeriod(int16_t period) { mPeriod = period; }
    int16_t GetPeriod() const { return mPeriod; }
    // Leaves a previous analyzer and counts from this one's solution count.
    void AttachToAnalyzer(CircuitAnalyzer* analyzer);
    void DetachFromAnalyzer();
    CircuitAnalyzer* GetAnalyzer() const { return mAnalyzer; }
    uint32_t GetLastRun() const { return mLastRun; }

    // Runs when at least the period has passed since the last run.
    void Tick(uint32_t solutionCount);

private:
    friend class CircuitAnalyzer;

    CircuitAnalyzer* mAnalyzer = nullptr;
    uint32_t mLastRun = 0;
    int16_t mPeriod = 0;
};
