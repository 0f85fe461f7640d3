// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Rotary controls ('RTY'): a knob the child turns in the operate mode by
// moving the pointer about its centre; the row shown is the position.
// The rotary switch joins its common terminal to the terminal of the
// present position; the potentiometer splits its track at the knob.
#include <cstdint>

#include "Engine/Core/CRect16.h"
#include "Foundation/NArray.h"
#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/SwitchSupport.h"

// The knob of a definition, as its supply keeps it.
struct SKnob {
    CRect16 rect;
    CPoint16 centre;
    int16_t start = 0;
    int16_t sweep = 0;
    int16_t stepSound = 0;
};

class RotaryControl : public CircuitBinPart {
public:
    RotaryControl(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                  SCircuitPartSignature signature, const SRotationImages& images, const SKnob& knob);

    void ResetImage() override;
    void DescribeHelp() override;
    void Write(DataWriter* writer) override;
    // A position outside 0 to positions - 1 is damage.
    bool Read(DataReader* reader) override;
    int16_t Click(CPoint16 point, int16_t modifiers) override;
    // Slot 11: in the operate mode and on the board the turning cursor;
    // otherwise the rotateable part's.
    void UpdateCursor(CPoint16 point) override;
    // Slot 25: the contacts from the previous position to the one shown.
    virtual void SwitchContact(int16_t previousPosition, int16_t positions) = 0;

    // The position for a pointer point on the screen.
    int16_t PositionAt(CPoint16 point);
    // The bearing of a pointer offset from the centre, in whole degrees
    // clockwise from straight up.
    static int16_t BearingOf(int32_t dx, int32_t dy);
    int16_t SyncContacts();
    using CircuitBinPart::SetPosition;
    void SetPosition(int16_t position, int16_t wait);

    int16_t GetPositions() const { return mPositions; }
    int16_t GetSyncedPosition() const { return mSyncedPosition; }
    int16_t GetStart()
    {
        UpdateTurn();
        return mStart;
    }
    int16_t GetStep() const { return mStep; }
    CPoint16 GetTurnedCentre()
    {
        UpdateTurn();
        return mTurnedCentre;
    }

protected:
    // The turned rectangles and centre, and the start, for the present
    // angle. Every way of turning a part ends in the rotateable part's own
    // turn, so the knob follows the angle whenever it is asked.
    virtual void UpdateTurn();
    CRect16 TurnedFrame();

private:
    int16_t mStepSound;
    int16_t mPositions;
    int16_t mSyncedPosition = 0;
    CRect16 mRect;
    CRect16 mTurnedRect;
    CPoint16 mCentre;
    CPoint16 mTurnedCentre;
    int16_t mRecordStart;
    int16_t mStart = 0;
    int16_t mSweep;
    int16_t mStep;
    int16_t mClockwise;
};

// Terminal -1 the common (contact terminal 2, always joined), 0 to
// positions - 1 each position (contact terminal 1 in its row).
class RotarySwitch : public RotaryControl {
public:
    RotarySwitch(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                 SCircuitPartSignature signature, const SRotationImages& images, const SKnob& knob,
                 const SResistorRecord& contact);
    ~RotarySwitch() override;

    void Attach(CircuitBoardPort* board) override;
    void Detach() override;
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node, int16_t terminal) override;
    void SwitchContact(int16_t previousPosition, int16_t positions) override;

    ResistorModel& GetContact() { return mContact; }
    // The board's node of a position's terminal (null for none).
    CircuitNode* PositionNode(int16_t position) const;

private:
    // The board's nodes, which the switch only points at.
    NArray<CircuitNode*> mNodes{0, 8};
    CircuitNode* mCommon = nullptr;
    ResistorModel mContact;
};

// Terminal 1 track A's end, 2 the wiper, 3 track B's end.
class Potentiometer : public RotaryControl {
public:
    Potentiometer(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                  SCircuitPartSignature signature, const SRotationImages& images, const SKnob& knob,
                  const SResistorRecord& track);
    ~Potentiometer() override;

    void Attach(CircuitBoardPort* board) override;
    void Detach() override;
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node, int16_t terminal) override;
    // "<name>: <word> <total>".
    void DescribeHelp() override;
    void SwitchContact(int16_t previousPosition, int16_t positions) override;

    double GetTotal() const { return mTotal; }
    ResistorModel& GetTrackA() { return mTrackA; }
    ResistorModel& GetTrackB() { return mTrackB; }

private:
    // Track A from leg 1 to the wiper at the knob's row, track B the rest.
    void SetTracks(int16_t row);

    double mTotal;
    ResistorModel mTrackA;
    ResistorModel mTrackB;
};

class RotaryControlSupply : public CircuitPartSupply {
public:
    // Null (and a trace) for a definition the control cannot be made of.
    static RotaryControlSupply* Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                       const partrec::SInventoryEntry& entry,
                                       const partrec::SPartAppearance& appearance);

    CircuitBinPart* CreatePartAt(int16_t layer, CPoint16 position, int16_t angle) override;

private:
    RotaryControlSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                        const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                        const SSwitchDefinition& definition);

    int16_t mKind;
    SKnob mKnob;
    SResistorRecord mRecord;
};

// The knob fields of an RTY or DST definition.
SKnob KnobOf(const SSwitchDefinition& definition);
