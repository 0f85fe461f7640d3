// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The thermal switch ('THR'): a closed contact (row 0) that heats while
// current flows through it, at the rate of the last warm-up row whose
// current it reaches, and opens (row 1) when its heat reaches 1; it cools
// at its cooling rate and closes again when its heat is back to 0. Heat
// and state are kept in lab data. Time off the board does not count.
#include <cstdint>

#include "Foundation/NArray.h"
#include "Foundation/SRunTimeWarmUpRate.h"
#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/SwitchSupport.h"

class ThermalSwitch : public CircuitBinPart {
public:
    ThermalSwitch(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                  SCircuitPartSignature signature, const SRotationImages& images, const SResistorRecord& contact,
                  double coolingRate, const NArray<SRunTimeWarmUpRate>& table);
    ~ThermalSwitch() override;

    void Attach(CircuitBoardPort* board) override;
    void Detach() override;
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node, int16_t terminal) override;
    void UpdateAfterSolution(SCircuitState* state) override;
    void DescribeHelp() override;
    // The placement, the closed flag and the heat.
    void Write(DataWriter* writer) override;
    // False for a closed flag other than 0 and 1 or a heat that is no
    // finite number: the switch would never trip nor close again.
    bool Read(DataReader* reader) override;

    bool IsClosed() const { return GetRow() == 0; }
    double GetHeat() const { return mHeat; }
    ResistorModel& GetContact() { return mContact; }

private:
    void ShowState(int16_t closed);
    void UpdateContact();

    double mCoolingRate;
    double mLastTime = 0;
    double mHeat = 0;
    NArray<SRunTimeWarmUpRate> mTable;
    CircuitNode* mNode1 = nullptr;
    CircuitNode* mNode2 = nullptr;
    ResistorModel mContact;
    // Whether the contact is joined to the nodes and the analyzer.
    int16_t mJoined = 1;
};

class ThermalSwitchSupply : public CircuitPartSupply {
public:
    // Null (and a trace) for a definition no switch can be made of (a
    // cooling rate not above 0 would never close it again).
    static ThermalSwitchSupply* Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                       const partrec::SInventoryEntry& entry,
                                       const partrec::SPartAppearance& appearance);

    CircuitBinPart* CreatePartAt(int16_t layer, CPoint16 position, int16_t angle) override;

    const NArray<SRunTimeWarmUpRate>& GetTable() const { return mTable; }

private:
    ThermalSwitchSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                        const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                        const SResistorRecord& contact, double coolingRate, const NArray<SRunTimeWarmUpRate>& table);

    double mCoolingRate;
    NArray<SRunTimeWarmUpRate> mTable;
    SResistorRecord mContact;
};
