// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sound box ('MSR'): a sound source whose sound a child chooses from
// its list with clicks in the operate mode, each choice with a picture of
// its own (image base + 2 x choice and its turned partner). The choice is
// kept in lab data after the resistive record.
#include <cstdint>

#include "Engine/Core/CRect16.h"
#include "Foundation/NArray.h"
#include "Ruvuzivi/Parts/SoundSource.h"

class MultiSoundSource : public SoundSource2 {
public:
    MultiSoundSource(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                     SCircuitPartSignature signature, const SRotationImages& images, const SResistorRecord& record,
                     double threshold, int16_t burnSound, int16_t interval, int16_t changeSound, const CRect16& rect,
                     const NArray<short>& sounds, int16_t repeat);

    void UpdateCursor(CPoint16 point) override;
    // Operate mode, on the board and not burnt: the next choice (the one
    // before with Control), with the change sound unless powered.
    int16_t Click(CPoint16 point, int16_t modifiers) override;
    void Write(DataWriter* writer) override;
    // The source's record, then the choice whatever the data version; false
    // for a choice outside the list.
    bool Read(DataReader* reader) override;

    int16_t GetChoice() const { return static_cast<int16_t>((GetImageId() - mBaseImage) / 2); }
    // Nothing for the present choice or one outside the list.
    void SelectSound(int16_t choice);
    int16_t GetSoundCount() const { return static_cast<int16_t>(mSounds.GetSize()); }

private:
    CRect16 mRect;
    int16_t mChangeSound;
    int16_t mBaseImage;
    NArray<short> mSounds;
};

class MultiSoundSourceSupply : public CircuitPartSupply {
public:
    // Null (and a trace) for a definition no box can be made of (no sounds,
    // or a picture of a choice missing).
    static MultiSoundSourceSupply* Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                          const partrec::SInventoryEntry& entry,
                                          const partrec::SPartAppearance& appearance);

    CircuitBinPart* CreatePartAt(int16_t layer, CPoint16 position, int16_t angle) override;

private:
    MultiSoundSourceSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                           const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                           const SResistorRecord& record, double threshold, int16_t burnSound, int16_t interval,
                           int16_t repeat, int16_t changeSound, const CRect16& rect, const NArray<short>& sounds);

    SResistorRecord mRecord;
    double mThreshold;
    int16_t mBurnSound;
    int16_t mInterval;
    int16_t mRepeat;
    int16_t mChangeSound;
    CRect16 mRect;
    NArray<short> mSounds;
};
