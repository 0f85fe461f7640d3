// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The light bulb ('LIT'): row 0 dark, rows 1 to n the glow levels its
// power thresholds reach, the last row burnt. Taken off the board it goes
// dark; overloaded, it burns out for good with its sound.
#include <cstdint>

#include "Foundation/NArray.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/ModelRecordLoad.h"
#include "Ruvuzivi/Parts/PoweredPart.h"
#include "Ruvuzivi/Parts/ResistivePart.h"

class LightBulb : public ResistivePart, public PoweredPart {
public:
    LightBulb(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
              SCircuitPartSignature signature, const SRotationImages& images, const uint8_t* resistorRecord,
              int16_t soundId, const NArray<double>& thresholds);
    // Off the board here, where the picture still tells whether it burnt.
    ~LightBulb() override;

    void Detach() override;
    void UpdateAfterSolution(SCircuitState* state) override;
    int16_t IsBroken() override;
    bool Read(DataReader* reader) override;

    int16_t IsPowered() override;
    int16_t GetFrame() override { return GetRow(); }
    int16_t IsAnimating() override { return 1; }
    int16_t GetLevelCount() override { return static_cast<int16_t>(mThresholds.GetSize()); }

    int16_t GetBurntRow() const { return mBurntRow; }

private:
    int16_t mBurntRow;
    int16_t mSoundId;
    NArray<double> mThresholds;
};

class LightBulbSupply : public CircuitPartSupply {
public:
    // Null (and a trace) for a missing or damaged resistor record, a table
    // cut short or not rising above 0, or a picture without a row for each
    // level and the burnt row (n + 2 rows at least).
    static LightBulbSupply* Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                   const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                                   const uint8_t* definition, size_t size);

    CircuitBinPart* CreatePartAt(int16_t layer, CPoint16 position, int16_t angle) override;

    const NArray<double>& GetThresholds() const { return mThresholds; }

private:
    LightBulbSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                    const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                    const partload::ResistorRecord& record, int16_t soundId, const NArray<double>& thresholds);

    partload::ResistorRecord mRecord;
    int16_t mSoundId;
    NArray<double> mThresholds;
};
