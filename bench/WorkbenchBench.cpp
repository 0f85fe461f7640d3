// The lab board's undo on a full board: committing an undo point (the
// board written into a new snapshot, after every click the lab handles)
// and an Undo (the previous snapshot read back, the parts going back to
// the bin and coming out again, and the circuit solved). Goals: a commit
// under 0.2 ms, an Undo with its solve within one 16 ms tick.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/ModuleJumpTable.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Foundation/DataWriter.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Ruvuzivi/Parts/CircuitPartInventory.h"
#include "Ruvuzivi/Parts/PartTypes.h"
#include "Ruvuzivi/Parts/Records/BoardRecords.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Visual/Base/EDirector.h"
#include "Visual/EObjectCORE.h"

namespace {

class Port : public CircuitLabPort {
public:
    int16_t GetEditMode() override { return kEditModeMove; }
    void SetEditMode(int16_t) override {}
    CircuitBoardPort* GetCurrentBoard() override { return board; }
    CircuitBoardPort* board = nullptr;
};

struct Lab {
    CResourceHost host;
    CDisplayEngine display;
    ModuleJumpTable table;
    EObjectCORE* module = nullptr;
    EDirector* root = nullptr;
    Port port;
    CircuitLabPort* oldPort = nullptr;
    std::unique_ptr<CircuitPartInventory> bin;
    std::unique_ptr<CircuitBoard> board;

    Lab()
    {
        host.SetResourcePath(std::string(ZARAVI_TEST_DATA_DIR) + "/");
        host.SetCurrentModule(2);
        host.OpenModuleResFile(2, false);
        display.CreateScreen(640, 480);
        module = new EObjectCORE(&table, nullptr, 0);
        root = new EDirector(nullptr);
        module->QueueDirector(root);
        module->RunDeferredAction();
        oldPort = GetCircuitLabPort();
        SetCircuitLabPort(&port);
        bin = std::make_unique<CircuitPartInventory>(root, 0);
        bin->LoadList(100, 1);
        board = std::make_unique<CircuitBoard>(root, 1, CPoint16(168, 3), 51, 52, 100, CPoint16(15, 15),
                                               CPoint16(14, 16), 0, 0);
        port.board = board.get();
    }
    ~Lab()
    {
        board.reset();
        module->RunDeferredDisposals();
        bin.reset();
        SetCircuitLabPort(oldPort);
        delete module;
        display.DestroyScreen();
        display.FreeStaticsAndSprites();
    }

    // A board full of parts: bulbs, resistors and switches on every other
    // row, seven across; `skip` leaves one out.
    std::vector<uint8_t> FullBoard(int skip) const
    {
        DataWriter writer;
        boardrec::WriteBoardHeader(writer);
        writer.WriteValue<int16_t>(0);
        struct Kind {
            int32_t code;
            std::vector<int16_t> extra;
        };
        const Kind kinds[] = {{partrec::code::kRES, {0}}, {partrec::code::kLIT, {0}}, {partrec::code::kSWT, {1}}};
        std::vector<std::vector<int16_t>> parts;
        int n = 0;
        for (int16_t row = 4; row <= 21; row += 4)
            for (int16_t column = 0; column <= 24; column += 4, ++n) {
                if (n == skip)
                    continue;
                const Kind& kind = kinds[n % 3];
                std::vector<int16_t> fields = {PartTypeIndexOf(kind.code), 1, row, column, 0, 0};
                fields.insert(fields.end(), kind.extra.begin(), kind.extra.end());
                parts.push_back(fields);
            }
        writer.WriteValue<int16_t>(static_cast<int16_t>(parts.size()));
        for (const auto& fields : parts)
            for (const int16_t field : fields)
                writer.WriteValue<int16_t>(field);
        writer.WriteValue<int16_t>(0);
        return std::vector<uint8_t>(writer.Data(), writer.Data() + writer.Size());
    }
    void Load(const std::vector<uint8_t>& record)
    {
        if (!board->Load(record.data(), static_cast<int32_t>(record.size()), 1, 0, 1))
            throw std::runtime_error(std::string("the full board was refused: ") + board->GetLoadError());
        module->RunDeferredDisposals();
    }
};

void BM_CommitUndoPoint(benchmark::State& state)
{
    Lab lab;
    lab.Load(lab.FullBoard(-1));
    for (auto _ : state) {
        lab.board->SetModified();
        lab.board->CommitUndoPoint();
    }
    state.counters["parts"] = static_cast<double>(lab.board->GetParts().size());
    state.counters["bytes"] = lab.board->GetCurrentSnapshot()->Size();
}
BENCHMARK(BM_CommitUndoPoint)->Unit(benchmark::kMicrosecond);

// Each Undo brings the other of two full boards back (the one with a part
// less), as a child pressing Undo again and again does; the commit after
// the click is part of it.
void BM_Undo(benchmark::State& state)
{
    Lab lab;
    lab.Load(lab.FullBoard(-1));
    lab.board->CommitUndoPoint();
    lab.Load(lab.FullBoard(5));
    lab.board->CommitUndoPoint();
    for (auto _ : state) {
        lab.board->Undo();
        lab.module->RunDeferredDisposals();
        lab.board->CommitUndoPoint();
    }
    state.counters["parts"] = static_cast<double>(lab.board->GetParts().size());
}
BENCHMARK(BM_Undo)->Unit(benchmark::kMillisecond);

} // namespace
