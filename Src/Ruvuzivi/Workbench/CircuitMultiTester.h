// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The meter panel at the bottom of the lab: three channels side by side,
// each able to measure voltage, current or resistance. After every
// solution each probe on the board reports and the panel rewrites every
// read-out.
#include <cstdint>
#include <memory>
#include <vector>

#include "Foundation/CircuitBoardPosition.h"
#include "Foundation/XSortedList.h"
#include "Visual/Base/EDirector.h"

class CircuitBoardPort;
class CircuitDataAcquirer;
class CircuitDataAcquirerInventory;
class DataReader;

inline constexpr int16_t kMeterChannels = 3;

class CircuitMultiTester : public EDirector {
public:
    static CircuitMultiTester* GetInstance();

    explicit CircuitMultiTester(EDirector* owner);
    ~CircuitMultiTester() override;

    void SetEnabled(int16_t flag) { mEnabled = flag; }
    int16_t IsEnabled() const { return mEnabled; }
    // While enabled: the channel's function of that index.
    void SelectFunction(int16_t channel, int16_t index);
    // Every channel on its first function (the voltmeter), as the lab
    // starts, its buttons showing it, and the read-outs rewritten.
    void ShowFirstFunctions();
    // The acquirer becomes its channel's active function.
    void SelectAcquirer(CircuitDataAcquirer* acquirer);
    // The first acquirer of any channel that matches, made active; null
    // for none.
    CircuitDataAcquirer* SelectBySignature(const SCircuitPartSignature& signature);
    // The first acquirer of any channel that matches reads the lab entry;
    // false when none matches or it refused the entry.
    bool ReadProbe(CircuitBoardPort* board, DataReader* reader, const SCircuitPartSignature& signature,
                   int16_t takeFromBin);
    // The same entry read as ReadProbe would, changing nothing: whether a
    // meter reads the signature and would take the entry; `legs` gets the
    // holes its probe's legs would go into.
    bool CheckProbe(CircuitBoardPort* board, DataReader* reader, const SCircuitPartSignature& signature,
                    std::vector<CircuitBoardPosition>* legs) const;
    // Whether some function of the panel has the signature.
    bool HasSignature(const SCircuitPartSignature& signature) const;
    void UpdateAllReadouts();
    // 1002: every read-out is rewritten; other codes go to the owner.
    void Command(int16_t code, intptr_t parameter) override;

    CircuitDataAcquirerInventory* GetChannel(int16_t index) const;

private:
    int16_t mEnabled = 0;
    std::vector<std::unique_ptr<CircuitDataAcquirerInventory>> mChannels;
    XSortedList<SCircuitPartSignature> mSignatures;
};
