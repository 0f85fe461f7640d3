// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The heater ('HET'): rows 0 (cold) to rows - 2 (hottest), then the burnt
// row. Its power picks a target row by its thresholds; the film strip's
// slide show steps towards it one row per heating or cooling interval.
#include <cstdint>

#include "Foundation/NArray.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/ModelRecordLoad.h"
#include "Ruvuzivi/Parts/PoweredPart.h"
#include "Ruvuzivi/Parts/ResistivePart.h"

struct SHeaterValues {
    int16_t soundId = 0;
    int16_t coolingInterval = 1;
    int16_t heatingInterval = 1;
};

class Heater : public ResistivePart, public PoweredPart {
public:
    Heater(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
           SCircuitPartSignature signature, const SRotationImages& images, const uint8_t* resistorRecord,
           const SHeaterValues& values, const NArray<double>& thresholds);
    // Off the board here, where the picture still tells whether it burnt.
    ~Heater() override;

    // The resistive detach, then it cools down to row 0.
    void Detach() override;
    void UpdateAfterSolution(SCircuitState* state) override;
    void ResetImage() override;
    int16_t IsBroken() override;
    // Lab data of version 260 on carries the broken flag.
    bool Read(DataReader* reader) override;

    // Steps down to the target row at the cooling interval.
    void CoolTo(int16_t target);

    int16_t IsPowered() override;
    int16_t GetFrame() override { return IsPowered(); }
    int16_t IsAnimating() override { return 1; }
    int16_t GetLevelCount() override { return 1; }

    int16_t GetBurntRow() const { return mBurntRow; }

private:
    int16_t mBurntRow;
    SHeaterValues mValues;
    NArray<double> mThresholds;
};

class HeaterSupply : public CircuitPartSupply {
public:
    // Null (and a trace) for a missing or damaged resistor record, an
    // interval under a tick, a table cut short or not rising above 0, or a
    // picture without a row for each threshold, the cold and the burnt row.
    static HeaterSupply* Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                                const uint8_t* definition, size_t size);

    CircuitBinPart* CreatePartAt(int16_t layer, CPoint16 position, int16_t angle) override;

private:
    HeaterSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                 const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                 const partload::ResistorRecord& record, const SHeaterValues& values,
                 const NArray<double>& thresholds);

    partload::ResistorRecord mRecord;
    SHeaterValues mValues;
    NArray<double> mThresholds;
};
