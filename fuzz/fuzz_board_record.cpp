// SPDX-License-Identifier: GPL-3.0-or-later
// A board data record from the input, loaded onto a lab board of the
// shipped lab module (its parts bin loaded with the free-build list, the
// floater piles and the part definitions of the data folder). A refused
// record builds nothing (no part, leg, wire end or floater goes on the
// board on the way) and leaves the board's record and every pile's count
// as they were;
// an accepted one read whole: the same bytes one shorter, or with one
// more, are refused. It is written back, and that record read and written
// again gives the same bytes. No record brings up a message of the
// engine's (the prompt for a module file). The idea list reader takes the
// same input.
#include "FuzzModule.h"
#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/ModuleJumpTable.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Foundation/DataWriter.h"
#include "Foundation/EIterator.h"
#include "Platform/MessageBox.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Ruvuzivi/Parts/CircuitPartInventory.h"
#include "Ruvuzivi/Parts/Records/BoardRecords.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Visual/Base/EDirector.h"
#include "Visual/EObjectCORE.h"
#include "Visual/InventoryItemSupply.h"
#include "Support/CountingBoard.h"
#include "Support/LabModuleHost.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using fuzzsupport::Check;

int gMessages = 0;

class Port : public CircuitLabPort {
public:
    int16_t GetEditMode() override { return kEditModeMove; }
    void SetEditMode(int16_t) override {}
    CircuitBoardPort* GetCurrentBoard() override { return board; }
    CircuitBoardPort* board = nullptr;
};

class Counts : public EIterator<InventoryItemSupply*> {
public:
    void Visit(InventoryItemSupply* supply) override { counts.push_back(supply->GetQuantity()); }
    std::vector<int16_t> counts;
};

using testsupport::CountingBoard;

struct Lab : testsupport::LabModuleHost {
    Port port;
    CircuitPartInventory* bin = nullptr;
    CountingBoard* board = nullptr;

    Lab() : LabModuleHost(ZARAVI_DATA_DIR)
    {
        SetCircuitLabPort(&port);
        bin = new CircuitPartInventory(root, 0);
        bin->LoadList(100, 1);
        // The floater piles too, so floaters count against them.
        for (int16_t id = 1; id <= 6; ++id)
            bin->AddEntry({partrec::code::kFLT, id, 5});
        board = new CountingBoard(root, 1, CPoint16(168, 3), 51, 52, 100, CPoint16(15, 15), CPoint16(14, 16), 0, 0);
        port.board = board;
    }

    std::vector<uint8_t> Saved()
    {
        std::unique_ptr<DataWriter> slot;
        board->SaveState(slot);
        return std::vector<uint8_t>(slot->Data(), slot->Data() + slot->Size());
    }
    std::vector<int16_t> PileCounts()
    {
        Counts counts;
        bin->ForEachSupply(counts, kAllGroups);
        return counts.counts;
    }
    // Not solved: a solve moves a capacitor's charge on, and the records
    // are compared as they were read.
    bool Load(const uint8_t* data, size_t size)
    {
        board->built = 0;
        const bool taken = board->Load(data, static_cast<int32_t>(size), 1, 0, 0);
        module->RunDeferredDisposals();
        return taken;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Lab* lab = new Lab;
    static const bool boxes = [] {
        platform::SetMessageBoxHandler([](const platform::MessageRequest&) {
            ++gMessages;
            return platform::MessageAnswer::Cancel;
        });
        return true;
    }();
    (void)boxes;
    if (size > 1 << 16)
        return 0;
    const std::vector<int16_t> ideas = boardrec::ParseIdeaList(data, size);
    Check(ideas.size() <= size / 2);

    const std::vector<uint8_t> before = lab->Saved();
    const std::vector<int16_t> counts = lab->PileCounts();
    if (!lab->Load(data, size)) {
        Check(lab->board->built == 0);
        Check(lab->Saved() == before);
        Check(lab->PileCounts() == counts);
        Check(gMessages == 0);
        return 0;
    }
    const std::vector<uint8_t> first = lab->Saved();
    // Read whole: not a byte less, not a byte more.
    Check(!lab->Load(data, size - 1));
    Check(lab->board->built == 0);
    Check(lab->Saved() == first);
    std::vector<uint8_t> longer(data, data + size);
    longer.push_back(0);
    Check(!lab->Load(longer.data(), longer.size()));
    Check(lab->Saved() == first);
    Check(lab->Load(first.data(), first.size()));
    Check(lab->Saved() == first);
    Check(gMessages == 0);
    return 0;
}
