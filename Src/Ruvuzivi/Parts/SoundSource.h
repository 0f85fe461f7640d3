// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sound sources ('SRC'): a buzzer or a bell is one resistor that plays
// its sound and a run of its picture's rows while the power it takes
// reaches the threshold, again after each sound with the repeat flag; the
// horn (variant 654) plays a switch-on run and sound when the power comes
// and a switch-off run and sound when it goes. The last row is burnt.
#include <cstdint>

#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/PoweredPart.h"
#include "Ruvuzivi/Parts/ResistivePart.h"
#include "Ruvuzivi/Parts/SwitchSupport.h"
#include "Visual/ESoundPlayer.h"

class SoundSource2 : public ResistivePart, public PoweredPart {
public:
    SoundSource2(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                 SCircuitPartSignature signature, const SRotationImages& images, const SResistorRecord& record,
                 double threshold, int16_t burnSound, int16_t interval, int16_t sound, int16_t repeat);

    void Detach() override;
    void UpdateAfterSolution(SCircuitState* state) override;
    void ResetImage() override;
    int16_t IsBroken() override { return GetRow() == mBurntRow ? 1 : 0; }
    // From data version 260 on, the resistive record; older data holds none.
    bool Read(DataReader* reader) override;

    int16_t IsPowered() override;
    int16_t GetFrame() override { return GetRow(); }
    int16_t IsAnimating() override { return 1; }
    int16_t GetLevelCount() override { return 1; }

    int16_t GetBurntRow() const { return mBurntRow; }
    int16_t GetSound() const { return mSound; }
    uint32_t GetNextStartTick() const { return mNextStart; }

protected:
    // Steps 1 and 2 of every source's update: whether it is burnt now.
    bool BurnsOut();
    // The run over the rows (end on the strip's start for the switch-off).
    void StartRun(int16_t firstRow, int16_t lastRow, int16_t endOnStripStart);
    // Starts the sound; its length in ticks (0 for none or a silent one).
    int32_t StartSound(int16_t sound);
    // The ticks a run over the rows lasts.
    int32_t RunTicks(int16_t firstRow, int16_t lastRow) const;
    void SetSound(int16_t sound) { mSound = sound; }

    uint32_t mNextStart = 0;

private:
    double mThreshold;
    ESoundPlayer mPlayer{nullptr};
    int16_t mBurntRow;
    int16_t mBurnSound;
    int16_t mInterval;
    int16_t mSound;
    int16_t mRepeat;
};

class OnOffSoundSource : public SoundSource2 {
public:
    OnOffSoundSource(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                     SCircuitPartSignature signature, const SRotationImages& images, const SResistorRecord& record,
                     double threshold, int16_t burnSound, int16_t interval, int16_t onSound, int16_t offSound);

    void UpdateAfterSolution(SCircuitState* state) override;

    int16_t IsSwitchedOff() const { return mSwitchedOff; }

private:
    int16_t mOffSound;
    int16_t mSwitchedOff = 1;
};

class SoundSourceSupply : public CircuitPartSupply {
public:
    // Null (and a trace) for a definition no source can be made of.
    static SoundSourceSupply* Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                     const partrec::SInventoryEntry& entry,
                                     const partrec::SPartAppearance& appearance);

    CircuitBinPart* CreatePartAt(int16_t layer, CPoint16 position, int16_t angle) override;

private:
    SoundSourceSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                      const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                      const SResistorRecord& record, double threshold, int16_t burnSound, int16_t interval,
                      int16_t repeat, int16_t sound);

    SResistorRecord mRecord;
    double mThreshold;
    int16_t mBurnSound;
    int16_t mInterval;
    int16_t mRepeat;
    int16_t mSound;
    int16_t mVariant;
};
