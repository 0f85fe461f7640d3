// SPDX-License-Identifier: GPL-3.0-or-later
// The reactive models built from arbitrary part-record bytes, the capacitor
// and the diode given saved states from arbitrary lab-file bytes, then
// solved and stepped in time for a few lab ticks: whatever the values, the
// analysis ends each tick and never crashes or hangs.
#include <vector>

#include "Foundation/DataReader.h"
#include "Platform/Clock.h"
#include "Ruvuzivi/Simulator/CapacitorModel.h"
#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"
#include "Ruvuzivi/Simulator/CurrentSourceModel.h"
#include "Ruvuzivi/Simulator/DiodeModel.h"
#include "Ruvuzivi/Simulator/InductorModel.h"
#include "Ruvuzivi/Simulator/JFETModel.h"
#include "Ruvuzivi/Simulator/ResistorModel.h"
#include "Ruvuzivi/Simulator/VoltageSourceModel.h"
#include "Visual/Base/CString2.h"
#include "Visual/Base/EIdleList.h"
#include "Visual/Base/VisualClock.h"


namespace {

// Shared by every run in the process, so each input sets it back to 0 before solving and moves it
// by hand in the tick loop.
int32_t gTicks = 0;
int32_t Ticks() { return gTicks; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kRecords = CapacitorModel::kRecordSize + DiodeModel::kRecordSize + JFETModel::kRecordSize +
                                4 /* inductor */ + 4 /* voltage */ + 4 /* current */;
    // The extra byte holds the byte order and tick count. Shorter input leaves here, before the
    // clock, idle list or tick source has been replaced. Input of exactly this length goes on with
    // two empty states.
    if (size < kRecords + 1)
        return 0;
    const uint8_t* p = data;
    const uint8_t* capacitorRecord = p;
    p += CapacitorModel::kRecordSize;
    const uint8_t* diodeRecord = p;
    p += DiodeModel::kRecordSize;
    const uint8_t* jfetRecord = p;
    p += JFETModel::kRecordSize;
    const uint8_t* inductorRecord = p;
    p += 4;
    const uint8_t* voltageRecord = p;
    p += 4;
    const uint8_t* currentRecord = p;
    p += 4;
    // Bit 0 is the byte order of both saved states and the higher bits give 1 to 6 ticks: 0x0F
    // means swapped, and 15 >> 1 = 7, 7 % 6 = 1, so 2 ticks.
    const int16_t swap = *p & 1;
    const int ticks = 1 + (*p >> 1) % 6;
    ++p;
    const size_t stateSize = size - kRecords - 1;
    // The diode takes the odd byte: 7 bytes of state split into 3 and 4.
    const size_t capacitorStateSize = stateSize / 2;

    platform::SteppedClock clock(1000);
    platform::ScopedClock useClock(clock);
    EIdleList idleList;
    EIdleList* previousList = EIdleList::SetCurrent(&idleList);
    TickSource previousTicks = SetTickSource(&Ticks);
    gTicks = 0;
    {
        // Destroyed in reverse: the models, then the nodes, then the analyzer.
        CircuitAnalyzer analyzer(nullptr);
        CircuitNode a(kVoltageNode), b(kVoltageNode), c(kVoltageNode), ground(kVoltageNode);
        for (CircuitNode* node : {&a, &b, &c, &ground})
            node->AttachToAnalyzer(&analyzer);
        VoltageSourceModel battery(voltageRecord);
        // A fixed 100 between the battery's node and b, so the battery is never wired straight
        // across the capacitor, whatever the records say.
        ResistorModel feed(100.0);
        CapacitorModel capacitor(capacitorRecord, 0.0);
        DiodeModel diode(diodeRecord);
        InductorModel inductor(inductorRecord, 0.0);
        JFETModel jfet(jfetRecord);
        CurrentSourceModel current(currentRecord);
        battery.ConnectTerminal(&a, 1);
        battery.ConnectTerminal(&ground, 2);
        feed.ConnectTerminal(&a, 1);
        feed.ConnectTerminal(&b, 2);
        capacitor.ConnectTerminal(&b, 1);
        capacitor.ConnectTerminal(&ground, 2);
        diode.ConnectTerminal(&b, 1);
        diode.ConnectTerminal(&c, 2);
        inductor.ConnectTerminal(&c, 1);
        inductor.ConnectTerminal(&ground, 2);
        jfet.ConnectTerminal(&b, 1);
        jfet.ConnectTerminal(&c, 2);
        jfet.ConnectTerminal(&ground, 3);
        current.ConnectTerminal(&c, 1);
        current.ConnectTerminal(&ground, 2);

        // Both states are loaded before the models are attached, so the first solution already
        // starts from them.
        DataReader capacitorState = DataReader::OverCopy(p, static_cast<int32_t>(capacitorStateSize), swap);
        capacitor.Read(capacitorState);
        DataReader diodeState = DataReader::OverCopy(p + capacitorStateSize, static_cast<int32_t>(stateSize - capacitorStateSize), swap);
        diode.Read(diodeState);

        // Borrowed pointers only; the models stay owned by this block.
        std::vector<CircuitModel*> models = {&battery, &feed, &capacitor, &diode, &inductor, &jfet, &current};
        for (CircuitModel* model : models)
            model->AttachToAnalyzer(&analyzer);
        analyzer.Rebuild();
        for (int i = 0; i < ticks; ++i) {
            // Both time sources move before the idlers run, so each pass sees new time. Six passes
            // add 402 to the clock and 24 to the tick count.
            clock.Advance(67);
            gTicks += 4;
            RunIdlers();
        }
        CString2 text;
        capacitor.DescribeValue(&text);
        diode.DescribeValue(&text);
    }
    // Put back only after the block above has closed, so the models, nodes and analyzer are
    // destroyed with their idle list and tick source still in place. The list is a local, so it
    // must not stay current after the return.
    SetTickSource(previousTicks);
    EIdleList::SetCurrent(previousList);
    return 0;
}
