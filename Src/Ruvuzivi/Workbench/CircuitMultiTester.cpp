// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/CircuitMultiTester.h"

#include "Ruvuzivi/Workbench/CircuitDataAcquirer.h"
#include "Ruvuzivi/Workbench/CircuitDataAcquirerInventory.h"
#include "Ruvuzivi/Workbench/MeterCommands.h"

namespace {

// Runs the meter panel as a row of channels, each holding the acquirers it can show. A request
// that names a signature walks the channels in order, and the first one that knows the signature
// answers it. Choosing by index needs the panel enabled, while choosing by signature does not
// check this. A meter reading command refreshes the readouts of every channel.
CircuitMultiTester* gInstance = nullptr;

} // namespace

CircuitMultiTester* CircuitMultiTester::GetInstance() { return gInstance; }

CircuitMultiTester::CircuitMultiTester(EDirector* owner) : EDirector(owner)
{
    for (int16_t c = 0; c < kMeterChannels; ++c) {
        mChannels.push_back(std::make_unique<CircuitDataAcquirerInventory>(
            this, c, CircuitDataAcquirerInventory::PanelRect(c), 0));
        const XSortedList<SCircuitPartSignature>& set = mChannels.back()->GetSignatures();
        for (ZRBNode* at = set.First(); at;)
            mSignatures.Add(set.GetNextItem(at));
    }
    // Must come before the loop below, since SelectFunction returns at once while the panel is
    // disabled.
    mEnabled = 1;
    for (int16_t c = 0; c < kMeterChannels; ++c)
        SelectFunction(c, 0);
    // Set only after the channels are built and show their first function; until then GetInstance
    // gives the earlier panel or null.
    gInstance = this;
    UpdateAllReadouts();
}

CircuitMultiTester::~CircuitMultiTester()
{
    // A panel built later has already put itself here, and the end of an older one must not wipe
    // it out.
    if (gInstance == this)
        gInstance = nullptr;
    mChannels.clear();
}

CircuitDataAcquirerInventory* CircuitMultiTester::GetChannel(int16_t index) const
{
    // An index below 0 or past the last channel gives null, so SelectFunction can pass its channel
    // on unchecked.
    return index >= 0 && static_cast<size_t>(index) < mChannels.size() ? mChannels[static_cast<size_t>(index)].get()
                                                                        : nullptr;
}

void CircuitMultiTester::SelectFunction(int16_t channel, int16_t index)
{
    if (!mEnabled)
        return;
    if (CircuitDataAcquirerInventory* found = GetChannel(channel))
        found->SelectByIndex(index);
}

void CircuitMultiTester::ShowFirstFunctions()
{
    if (!mEnabled)
        return;
    for (const auto& channel : mChannels) {
        channel->SelectByIndex(0);
        channel->SyncButtons();
    }
    UpdateAllReadouts();
}

void CircuitMultiTester::SelectAcquirer(CircuitDataAcquirer* acquirer)
{
    if (!acquirer)
        return;
    for (const auto& channel : mChannels) {
        CircuitDataAcquirer* found = channel->FindAcquirer(acquirer->GetSignature());
        if (!found)
            continue;
        // The match is by signature, so it may be another object than the one asked for. In that
        // case nothing is selected, and later channels are not tried either.
        if (found == acquirer) {
            channel->SelectAcquirer(acquirer);
            channel->SyncButtons();
        }
        return;
    }
}

CircuitDataAcquirer* CircuitMultiTester::SelectBySignature(const SCircuitPartSignature& signature)
{
    for (const auto& channel : mChannels)
        if (CircuitDataAcquirer* found = channel->FindAcquirer(signature)) {
            // SelectAcquirer repeats the same search in the same order, so it meets this very
            // object and selects it.
            SelectAcquirer(found);
            return found;
        }
    return nullptr;
}

bool CircuitMultiTester::ReadProbe(CircuitBoardPort* board, DataReader* reader,
                                   const SCircuitPartSignature& signature, int16_t takeFromBin)
{
    // The first channel that knows the signature decides: if its read fails, false is returned
    // without trying the others. An unknown signature also gives false; HasSignature tells the two
    // apart.
    for (const auto& channel : mChannels)
        if (CircuitDataAcquirer* found = channel->FindAcquirer(signature))
            return found->ReadProbes(board, reader, takeFromBin);
    return false;
}

bool CircuitMultiTester::CheckProbe(CircuitBoardPort* board, DataReader* reader,
                                    const SCircuitPartSignature& signature,
                                    std::vector<CircuitBoardPosition>* legs) const
{
    // Same search as ReadProbe, but through a const acquirer. When no channel matches, legs is
    // left untouched.
    for (const auto& channel : mChannels)
        if (const CircuitDataAcquirer* found = channel->FindAcquirer(signature))
            return found->CheckProbes(board, reader, legs);
    return false;
}

bool CircuitMultiTester::HasSignature(const SCircuitPartSignature& signature) const
{
    for (const auto& channel : mChannels)
        if (channel->FindAcquirer(signature))
            return true;
    return false;
}

void CircuitMultiTester::UpdateAllReadouts()
{
    for (const auto& channel : mChannels)
        channel->UpdateReadouts();
}

void CircuitMultiTester::Command(int16_t code, intptr_t parameter)
{
    if (code == kCmdMeterReading) {
        UpdateAllReadouts();
        return;
    }
    EDirector::Command(code, parameter);
}
