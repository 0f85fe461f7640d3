// SPDX-License-Identifier: GPL-3.0-or-later
// The wire section of lab data: a count and the wires' 14-byte records,
// read into the wire layout of a test board whose analyzer holds a 9 V
// source behind a load between holes (1, 1) and (1, 4), then solved, every
// wire's electron balls stepped (in either ball mode) and the section
// written back. An accepted section writes back the very bytes it was read
// from (in this machine's order); a refused one leaves no wire and the
// circuit as it was.
//
// Input: byte 0 the flags (bit 0 swap, bit 1 ball mode 1), then the section.
// The module file holds the lab's wire table (WIR 101: type 0, variant 0,
// RSM 101 at 100 micro-ohm a pixel); no display runs, so nothing is drawn.
#include "FuzzModule.h"
#include "Engine/Core/CResMgr.h"
#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Core/ResFileIo.h"
#include "Engine/Core/ResourceId.h"
#include "Foundation/ByteSwap.h"
#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Ruvuzivi/Simulator/VoltageSourceModel.h"
#include "Ruvuzivi/Workbench/CircuitWire.h"
#include "Ruvuzivi/Workbench/CircuitWireLayout.h"
#include "Support/TestBoard.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using fuzzsupport::Check;

std::vector<uint8_t> ModuleBytes()
{
    resfile::CResFileWriter writer;
    writer.Add(MakeResTag("WIR"), 101, std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 101, 0});
    writer.Add(partrec::kResistorTag, 101, std::vector<uint8_t>{100, 0, 0xFA, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    return writer.Build();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fuzzsupport::MemoryModuleFile setup(ModuleBytes());
    if (size < 1)
        return 0;
    CResourceHost host;
    if (!setup.OpenIn(host))
        return 0;
    const int16_t swap = data[0] & 1;
    const int16_t mode = data[0] & 2 ? 1 : 0;
    const uint8_t* section = data + 1;
    const int32_t length = static_cast<int32_t>(size - 1);

    testsupport::TestBoard board;
    testsupport::TestResistorPart load(10);
    Check(load.PlaceOn(&board, {1, 1}, {1, 4}));
    const uint8_t nineVolts[4] = {9, 0, 0, 0};
    VoltageSourceModel source(nineVolts);
    source.AttachToAnalyzer(board.GetAnalyzer());
    source.ConnectTerminal(board.GetCircuitNodeAt({1, 1}), 1);
    source.ConnectTerminal(board.GetCircuitNodeAt({1, 4}), 2);
    board.SolveNow();
    const int32_t models = board.GetAnalyzer()->GetModels().GetCount();
    const int32_t holes = board.HoleNodeCount();
    {
        CircuitWireLayout layout(&board, &board, kLabWireTable, 0, 0, 0, 0);
        Check(layout.HasResistorRecord());
        DataReader reader = DataReader::OverCopy(section, length, swap);
        const bool accepted = layout.Read(&reader);
        if (!accepted) {
            Check(layout.WireCount() == 0);
            Check(board.HoleNodeCount() == holes);
            Check(board.GetAnalyzer()->GetModels().GetCount() == models);
        } else {
            Check(board.GetAnalyzer()->GetModels().GetCount() == models + layout.WireCount());
            board.SolveNow();
            layout.ShowBalls(mode);
            for (uint32_t now : {1000u, 1001u, 5000u})
                for (CircuitWire* wire : layout.Wires())
                    wire->StepElectronBall(now, layout.GetPicture(), 0, mode);
            DataWriter writer;
            layout.Write(&writer);
            const int32_t used = 2 + layout.WireCount() * kWireRecordSize;
            Check(writer.Size() == used && used <= length);
            std::vector<uint8_t> expected(section, section + used);
            if (swap)
                for (int32_t i = 0; i + 1 < used; i += 2)
                    std::swap(expected[i], expected[i + 1]);
            Check(std::memcmp(writer.Data(), expected.data(), used) == 0);
        }
    }
    source.DetachFromAnalyzer();
    Check(board.HoleNodeCount() == holes);
    return 0;
}
