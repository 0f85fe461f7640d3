// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The spinner, a small motor ('SPN'): rows 0 to rows - 2 are the frames of
// one turn, then the burnt row. Its slide show loops through the frames at
// the interval its power picks from its table, forwards or backwards by
// the sign of the voltage across it.
#include <cstdint>

#include "Foundation/NArray.h"
#include "Foundation/SPowerRunTimeFrameRate.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/ModelRecordLoad.h"
#include "Ruvuzivi/Parts/PoweredPart.h"
#include "Ruvuzivi/Parts/ResistivePart.h"

class Spinner : public ResistivePart, public PoweredPart {
public:
    Spinner(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
            SCircuitPartSignature signature, const SRotationImages& images, const uint8_t* resistorRecord,
            int16_t soundId, int16_t direction, const NArray<SPowerRunTimeFrameRate>& rows);
    // Off the board here, where the picture still tells whether it burnt.
    ~Spinner() override;

    // The resistive detach, then it stands on row 0.
    void Detach() override;
    void UpdateAfterSolution(SCircuitState* state) override;
    void ResetImage() override;
    int16_t IsBroken() override;
    // Lab data of version 260 on carries the broken flag.
    bool Read(DataReader* reader) override;

    int16_t IsPowered() override { return IsSlideShowRunning() ? 1 : 0; }
    int16_t GetFrame() override { return mLevel; }
    int16_t IsAnimating() override { return 0; }
    int16_t GetLevelCount() override { return static_cast<int16_t>(mRows.GetSize() - 1); }

    int16_t GetBurntRow() const { return mBurntRow; }

private:
    int16_t mBurntRow;
    int16_t mSoundId;
    int16_t mDirection;
    int16_t mLevel = -1;
    NArray<SPowerRunTimeFrameRate> mRows;
};

class SpinnerSupply : public CircuitPartSupply {
public:
    // Null (and a trace) for a missing or damaged resistor record, a table
    // cut short, with an interval under a tick or thresholds not rising
    // above 0, or a picture of fewer than two frames and the burnt row.
    static SpinnerSupply* Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                 const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                                 const uint8_t* definition, size_t size);

    CircuitBinPart* CreatePartAt(int16_t layer, CPoint16 position, int16_t angle) override;

private:
    SpinnerSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                  const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                  const partload::ResistorRecord& record, int16_t soundId, int16_t direction,
                  const NArray<SPowerRunTimeFrameRate>& rows);

    partload::ResistorRecord mRecord;
    int16_t mSoundId;
    int16_t mDirection;
    NArray<SPowerRunTimeFrameRate> mRows;
};
