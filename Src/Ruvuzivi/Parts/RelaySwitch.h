// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The relay ('RLY'): a coil, a resistor of the simulator between legs 4
// and 5, and a changeover contact from the common leg 3 to the rest side
// (leg 2, row 0) or the actuated side (leg 1, row 1). When the coil's
// power has stood on the other side of the threshold for the delay, in
// wall-clock seconds of the solutions, the contact changes over with its
// sound. The double relay (variant 610) has a second contact on legs 6 to
// 8 that moves with the first. Its state is not kept in lab data: a relay
// of a lab starts at rest.
#include <cstdint>

#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/SwitchSupport.h"

class RelaySwitch : public CircuitBinPart {
public:
    RelaySwitch(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                SCircuitPartSignature signature, const SRotationImages& images, const SResistorRecord& contact,
                const SResistorRecord& coil, double threshold, double delay, int16_t sound);
    ~RelaySwitch() override;

    void Attach(CircuitBoardPort* board) override;
    void Detach() override;
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node, int16_t terminal) override;
    void UpdateAfterSolution(SCircuitState* state) override;
    // An actuated relay goes back to rest.
    void ResetImage() override;
    // "<name>: <coil threshold as a power>".
    void DescribeHelp() override;
    // Slot 25: the contacts follow the row shown.
    virtual void UpdateContacts();

    bool IsActuated() const { return GetRow() == 1; }
    ResistorModel& GetContact() { return mContact; }
    ResistorModel& GetCoil() { return mCoil; }
    double GetThreshold() const { return mThreshold; }
    double GetDelay() const { return mDelay; }

protected:
    // Contact terminal 1 from the node of the other side to the one of the
    // row shown, when it is not there yet.
    static void MoveContact(ResistorModel& contact, CircuitNode* actuated, CircuitNode* rest, int16_t row,
                            int16_t* syncedRow);

private:
    double mDelay;
    double mThreshold;
    int16_t mSound;
    CircuitNode* mActuatedNode = nullptr;
    CircuitNode* mRestNode = nullptr;
    ResistorModel mContact;
    ResistorModel mCoil;
    double mChangeStart = -1;
    // The row the contact's terminal 1 is joined for.
    int16_t mSyncedRow = 0;
};

class DoubleRelaySwitch : public RelaySwitch {
public:
    DoubleRelaySwitch(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                      SCircuitPartSignature signature, const SRotationImages& images, const SResistorRecord& contact,
                      const SResistorRecord& coil, double threshold, double delay, int16_t sound);
    ~DoubleRelaySwitch() override;

    void Attach(CircuitBoardPort* board) override;
    void Detach() override;
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node, int16_t terminal) override;
    void UpdateContacts() override;

    ResistorModel& GetSecondContact() { return mSecondContact; }

private:
    CircuitNode* mSecondActuatedNode = nullptr;
    CircuitNode* mSecondRestNode = nullptr;
    ResistorModel mSecondContact;
    int16_t mSecondSyncedRow = 0;
};

class RelaySwitchSupply : public CircuitPartSupply {
public:
    // Null (and a trace) for a definition no relay can be made of, or one
    // whose resistor records are missing.
    static RelaySwitchSupply* Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                     const partrec::SInventoryEntry& entry,
                                     const partrec::SPartAppearance& appearance);

    CircuitBinPart* CreatePartAt(int16_t layer, CPoint16 position, int16_t angle) override;

private:
    RelaySwitchSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                      const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                      const SResistorRecord& contact, const SResistorRecord& coil, double threshold, double delay,
                      int16_t sound);

    double mThreshold;
    double mDelay;
    int16_t mSound;
    SResistorRecord mContact;
    SResistorRecord mCoil;
    int16_t mVariant;
};
