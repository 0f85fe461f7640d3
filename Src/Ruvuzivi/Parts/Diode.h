// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The LEDs. 'DIO': leg 1 - (diode with a resistor across it) - an inner
// node of the part - a series resistor - leg 2; the picture glows a row
// further for each current threshold reached (row 0 dark, the last row
// burnt), and the LED burns out for good when its diode model fails.
// 'DPR': two diodes back to back between the legs, each lit by the current
// its way and each burning out by itself, in eight rows.
#include <array>
#include <cstdint>

#include "Foundation/NArray.h"
#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/PoweredPart.h"
#include "Ruvuzivi/Parts/SwitchSupport.h"
#include "Ruvuzivi/Simulator/CircuitNode.h"
#include "Ruvuzivi/Simulator/DiodeModel.h"

using SDiodeRecord = std::array<uint8_t, DiodeModel::kRecordSize>;

class Diode : public CircuitBinPart, public PoweredPart {
public:
    Diode(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
          SCircuitPartSignature signature, const SRotationImages& images, const SDiodeRecord& diode,
          const SResistorRecord& across, const SResistorRecord& series, int16_t burnSound,
          const NArray<double>& thresholds);
    ~Diode() override;

    void Attach(CircuitBoardPort* board) override;
    void Detach() override;
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node, int16_t terminal) override;
    void UpdateAfterSolution(SCircuitState* state) override;
    void ResetImage() override;
    int16_t IsBroken() override { return GetRow() == mBurntRow ? 1 : 0; }
    void DescribeHelp() override;
    // The placement and the diode's burnt flag.
    void Write(DataWriter* writer) override;
    bool Read(DataReader* reader) override;

    int16_t IsPowered() override { return !IsBroken() && GetRow() > 0 ? 1 : 0; }
    int16_t GetFrame() override { return GetRow(); }
    int16_t IsAnimating() override { return 1; }
    int16_t GetLevelCount() override { return static_cast<int16_t>(mThresholds.GetSize()); }

    DiodeModel& GetDiode() { return mDiode; }
    CircuitNode* GetInnerNode() const { return mInnerNode; }
    int16_t GetBurntRow() const { return mBurntRow; }

private:
    // Takes the resistors and the inner node out: the part conducts nothing.
    void Burn();
    // The burnt row with the sound (none for -1) and the bin told.
    void ShowBurnt(int16_t sound);

    int16_t mBurntRow;
    int16_t mBurnSound;
    NArray<double> mThresholds;
    DiodeModel mDiode;
    ResistorModel mAcross;
    ResistorModel mSeries;
    CircuitNode* mInnerNode;
    CircuitNode* mNode1 = nullptr;
    CircuitNode* mNode2 = nullptr;
};

class DiodePair : public CircuitBinPart, public PoweredPart {
public:
    DiodePair(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
              SCircuitPartSignature signature, const SRotationImages& images, const SDiodeRecord& diode,
              int16_t burnSound, double threshold);
    ~DiodePair() override;

    void Attach(CircuitBoardPort* board) override;
    void Detach() override;
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node, int16_t terminal) override;
    void UpdateAfterSolution(SCircuitState* state) override;
    void ResetImage() override;
    int16_t IsBroken() override { return mBurnt; }
    void DescribeHelp() override;
    // The placement, then A's and B's burnt flags.
    void Write(DataWriter* writer) override;
    bool Read(DataReader* reader) override;

    int16_t IsPowered() override { return mLit; }
    // The pair has no levels of its own: the row shown, and one level.
    int16_t GetFrame() override { return GetRow(); }
    int16_t IsAnimating() override { return 1; }
    int16_t GetLevelCount() override { return 1; }

    DiodeModel& GetDiodeA() { return mDiodeA; }
    DiodeModel& GetDiodeB() { return mDiodeB; }

private:
    // The row of the two diodes: a (0 dark, 1 lit, 2 burnt) plus b (0, 3, 6),
    // less one from 4 on.
    static int16_t RowOf(int16_t a, int16_t b) { return static_cast<int16_t>(a + b >= 4 ? a + b - 1 : a + b); }

    int16_t mLit = 0;
    int16_t mBurnt = 0;
    int16_t mBurnSound;
    double mThreshold;
    DiodeModel mDiodeA;
    DiodeModel mDiodeB;
};

class DiodeSupply : public CircuitPartSupply {
public:
    // Null (and a trace) for a definition no LED can be made of: more glow
    // thresholds than rows - 2, thresholds that are not finite and rising
    // above 0, or a record missing.
    static DiodeSupply* Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                               const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance);

    CircuitBinPart* CreatePartAt(int16_t layer, CPoint16 position, int16_t angle) override;

private:
    DiodeSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                const SDiodeRecord& diode, const SResistorRecord& across, const SResistorRecord& series,
                int16_t burnSound, const NArray<double>& thresholds);

    SDiodeRecord mDiode;
    SResistorRecord mAcross;
    SResistorRecord mSeries;
    int16_t mBurnSound;
    NArray<double> mThresholds;
};

class DiodePairSupply : public CircuitPartSupply {
public:
    // Null (and a trace) for a definition no pair can be made of: a light
    // threshold not above 0 would light an unfed pair.
    static DiodePairSupply* Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                   const partrec::SInventoryEntry& entry,
                                   const partrec::SPartAppearance& appearance);

    CircuitBinPart* CreatePartAt(int16_t layer, CPoint16 position, int16_t angle) override;

private:
    DiodePairSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                    const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                    const SDiodeRecord& diode, int16_t burnSound, double threshold);

    SDiodeRecord mDiode;
    int16_t mBurnSound;
    double mThreshold;
};
