// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The resistance strip ('STP'): a strip of k taps, numbered 0 to k - 1
// along it, with k segments of a k-th of the total each. Segment t runs
// from tap t to tap t + 1; the last one has no tap at its far end and so
// never joins the circuit (its loose end would read as ground), which
// makes the strip from end to end (k - 1) / k of the total. Rows: 0 whole,
// the last burnt.
#include <cstdint>

#include "Foundation/NPtrArray.h"
#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/ModelRecordLoad.h"
#include "Ruvuzivi/Simulator/ResistorModel.h"

class StripPotentiometer : public CircuitBinPart {
public:
    StripPotentiometer(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                       SCircuitPartSignature signature, const SRotationImages& images, const uint8_t* resistorRecord,
                       int16_t soundId, int16_t taps);
    // Off the board first, while the segments still exist.
    ~StripPotentiometer() override;

    void Attach(CircuitBoardPort* board) override;
    void Detach() override;
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node, int16_t terminal) override;
    void UpdateAfterSolution(SCircuitState* state) override;
    void ResetImage() override;
    int16_t IsBroken() override;
    // "<name>: total <resistance>".
    void DescribeHelp() override;
    // The placement record, then the broken flag.
    void Write(DataWriter* writer) override;
    // Lab data of version 260 on carries the broken flag.
    bool Read(DataReader* reader) override;

    int16_t GetTapCount() const { return static_cast<int16_t>(mSegments.GetSize()); }
    ResistorModel& GetSegment(int16_t index) { return *mSegments.GetAt(index); }
    double GetTotalResistance() const { return mTotalResistance; }
    int16_t GetBurntRow() const { return mBurntRow; }

private:
    // The segments that join the circuit: all but the last.
    int16_t LiveSegments() const { return static_cast<int16_t>(mSegments.GetSize() - 1); }
    void TakeSegmentsOut();

    int16_t mBurntRow;
    int16_t mSoundId;
    double mTotalResistance;
    NPtrArray<ResistorModel> mSegments;
};

class StripPotentiometerSupply : public CircuitPartSupply {
public:
    // Null (and a trace) for a missing or damaged resistor record, a
    // picture without its burnt row, or taps that are not 0 to k - 1 once
    // each for its k connectors.
    static StripPotentiometerSupply* Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                            const partrec::SInventoryEntry& entry,
                                            const partrec::SPartAppearance& appearance, const uint8_t* definition);

    CircuitBinPart* CreatePartAt(int16_t layer, CPoint16 position, int16_t angle) override;

private:
    StripPotentiometerSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                             const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                             const partload::ResistorRecord& record, int16_t soundId);

    partload::ResistorRecord mRecord;
    int16_t mSoundId;
};
