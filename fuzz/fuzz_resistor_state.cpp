// SPDX-License-Identifier: GPL-3.0-or-later
// A resistor built from arbitrary part-record bytes, given a saved state
// from arbitrary lab-file bytes, then solved in a small circuit: whatever
// the values, the analysis ends (with a solution or without) and never
// crashes or hangs.
#include <cmath>
#include <cstring>

#include "Foundation/DataReader.h"
#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"
#include "Ruvuzivi/Simulator/ResistorModel.h"
#include "Ruvuzivi/Simulator/VoltageSourceModel.h"
#include "Visual/Base/CString2.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < static_cast<size_t>(kResistorRecordSize) + 1)
        return 0;
    const int16_t swap = data[kResistorRecordSize] & 1;
    const uint8_t* state = data + kResistorRecordSize + 1;
    const size_t stateSize = size - kResistorRecordSize - 1;

    // Destroyed in reverse: the models, then the nodes (which leave the
    // analyzer), then the analyzer.
    CircuitAnalyzer analyzer(nullptr);
    CircuitNode plus(kVoltageNode), minus(kVoltageNode), middle(kVoltageNode);
    for (CircuitNode* node : {&plus, &minus, &middle})
        node->AttachToAnalyzer(&analyzer);
    const uint8_t volts[4] = {9, 0, 0, 0};
    VoltageSourceModel battery(volts);
    ResistorModel resistor(data);
    ResistorModel load(100.0);
    battery.ConnectTerminal(&plus, 1);
    battery.ConnectTerminal(&minus, 2);
    resistor.ConnectTerminal(&plus, 1);
    resistor.ConnectTerminal(&middle, 2);
    load.ConnectTerminal(&middle, 1);
    load.ConnectTerminal(&minus, 2);
    for (CircuitModel* model : {static_cast<CircuitModel*>(&battery), static_cast<CircuitModel*>(&resistor),
                                static_cast<CircuitModel*>(&load)})
        model->AttachToAnalyzer(&analyzer);

    DataReader reader = DataReader::OverCopy(state, static_cast<int32_t>(stateSize), swap);
    resistor.Read(reader);

    analyzer.Rebuild();
    if (stateSize >= sizeof(double)) {
        double ohms;
        std::memcpy(&ohms, state, sizeof ohms);
        resistor.SetResistance(ohms);
        analyzer.Rebuild();
    }
    if (analyzer.HasSolution() && !std::isfinite(load.GetVoltage()))
        __builtin_trap();
    CString2 text;
    resistor.DescribeFailureLimit(&text);
    return 0;
}
