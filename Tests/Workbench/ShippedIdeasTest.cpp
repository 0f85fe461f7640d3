// SPDX-License-Identifier: GPL-3.0-or-later
// The idea circuits of the shipped lab module: each one the Ideas button
// can load goes onto a lab board whole, is written back byte for byte,
// and once solved lights (or turns, or glows) what its text says.
#include <gtest/gtest.h>

#include <map>

#include "Engine/Core/EResourceHolder.h"
#include "Engine/Core/ResourceCalls.h"
#include "LabBoard.h"
#include "Ruvuzivi/Parts/PoweredPart.h"
#include "Ruvuzivi/Workbench/CircuitWireLayout.h"

namespace {

using labtest::Bytes;

class ShippedIdeas : public labtest::LabBoard {
protected:
    std::vector<int16_t> IdeaList()
    {
        EResourceRef list;
        if (!list.Load(boardrec::kIdeaListTag, boardrec::kIdeaListId))
            return {};
        return boardrec::ParseIdeaList(static_cast<const uint8_t*>(list.mData),
                                       GetResourceSize(boardrec::kIdeaListTag, boardrec::kIdeaListId));
    }
    Bytes Idea(int16_t id)
    {
        EResourceRef data;
        if (!data.Load(boardrec::kIdeaTag, id))
            return {};
        const auto* bytes = static_cast<const uint8_t*>(data.mData);
        return Bytes(bytes, bytes + GetResourceSize(boardrec::kIdeaTag, id));
    }
    // The parts that show power: lit bulbs and LEDs, a turning motor.
    int Powered()
    {
        int powered = 0;
        for (CircuitPart* part : labBoard->GetParts())
            if (auto* shows = dynamic_cast<PoweredPart*>(part))
                powered += shows->IsPowered() ? 1 : 0;
        return powered;
    }
};

TEST_F(ShippedIdeas, EachIdeaLoadsWholeAndShowsWhatItsTextSays)
{
    ASSERT_NE(labBoard->GetWireLayout(), nullptr) << "the ideas are wired";
    // What each idea shows once solved, as it is loaded (switches as the
    // idea leaves them).
    const std::map<int16_t, int> powered = {
        {1, 1},  // a bulb and a battery: lit
        {2, 2},  // two bulbs in series: both glow
        {3, 2},  // two bulbs in parallel: both glow
        {4, 0},  // a switch, open: dark until clicked
        {5, 1},  // a two-way switch: one bulb of two
        {6, 1},  // a fuse and a bulb, the button not pressed: lit
        {7, 1},  // a dimmer turned up: lit
        {8, 0},  // a buzzer behind an open switch: quiet
        {9, 1},  // a motor between two two-way switches: turning
        {10, 1}, // two LEDs, one each way round: one glows
        {11, 0}, // a capacitor charging, the bulb aside: dark
    };
    const std::vector<int16_t> ideas = IdeaList();
    ASSERT_EQ(ideas.size(), powered.size());
    for (const int16_t id : ideas) {
        SCOPED_TRACE("IDA " + std::to_string(id));
        const Bytes record = Idea(id);
        ASSERT_FALSE(record.empty());
        // Before the solve, which charges capacitors.
        ASSERT_TRUE(labBoard->LoadResource(boardrec::kIdeaTag, id, 1, 0, 0)) << labBoard->GetLoadError();
        Settle();
        EXPECT_EQ(Saved(), record) << "the idea writes back its own bytes";
        EXPECT_FALSE(labBoard->GetFloaters().empty()) << "every idea is labelled";
        labBoard->SolveNow();
        Wait(8);
        EXPECT_EQ(Powered(), powered.at(id));
    }
}

} // namespace
