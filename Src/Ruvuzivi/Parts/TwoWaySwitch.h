// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two-way switch ('TWO'): a changeover lever of three positions. Row 0
// shows it in the middle, the common terminal on nothing; rows 1 and 2 at
// side A or side B, the common joined to that side by the contact. In the
// operate mode the lever follows the pointer third by third of the
// picture, at most one change every 5 ticks; the toggle kind's lever
// goes over to its other side at every click instead.
#include <array>
#include <cstdint>
#include <memory>

#include "Engine/Core/CRect16.h"
#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/SwitchSupport.h"

class CircuitAnalyzer;

// One pole: its three nodes, kept as the board gives them, and the
// contact between the common and the side of the row.
struct STwoWayPole {
    enum Leg : int16_t { kSideA, kCommon, kSideB };
    explicit STwoWayPole(const SResistorRecord& record) : contact(record.data()) {}
    // The node of a leg; the contact follows when it touches that leg in
    // the synced row.
    void Connect(Leg leg, CircuitNode* node, int16_t synced);
    void Disconnect(Leg leg, CircuitNode* node, int16_t synced);
    // From the previous row to the present one.
    void Switch(int16_t previous, int16_t row, CircuitAnalyzer* analyzer);

    CircuitNode* sideA = nullptr;
    CircuitNode* common = nullptr;
    CircuitNode* sideB = nullptr;
    ResistorModel contact;
};

class TwoWaySwitch : public CircuitBinPart {
public:
    static constexpr int16_t kRows = 3;

    TwoWaySwitch(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                 SCircuitPartSignature signature, const SRotationImages& images, int16_t sideSound,
                 int16_t middleSound);

    void ResetImage() override;
    void DescribeHelp() override;
    void Write(DataWriter* writer) override;
    // A row outside 0 to 2 is damage: the lever has no such position.
    bool Read(DataReader* reader) override;
    int16_t Click(CPoint16 point, int16_t modifiers) override;
    // Slot 11: in the operate mode and on the board the turning cursor;
    // otherwise the rotateable part's.
    void UpdateCursor(CPoint16 point) override;
    // Slot 25: the contacts from the previous row to the one shown.
    virtual void SwitchContact(int16_t previousRow) = 0;

    // Every way of turning a part ends in the rotateable part's own turn,
    // so the zones are brought to the angle whenever they are asked.
    void UpdateZones();
    int16_t ZoneAt(CPoint16 point);
    int16_t SyncContacts();
    using CircuitBinPart::SetPosition;
    void SetPosition(int16_t row, int16_t wait);

    int16_t GetSyncedRow() const { return mSyncedRow; }
    int16_t GetLeverZone()
    {
        UpdateZones();
        return mLeverZone;
    }
    int16_t RowOfZone(int16_t zone)
    {
        UpdateZones();
        return mRowOfZone[zone];
    }
    bool IsTall() const { return mTall != 0; }

protected:
    int16_t GetSideSound() const { return mSideSound; }

private:
    int16_t mTall;
    int16_t mSideSound;
    int16_t mMiddleSound;
    int16_t mSyncedRow = 0;
    int16_t mLeverZone = 1;
    std::array<int16_t, 3> mRowOfZone{1, 0, 2};
    CRect16 mZoneRect;
};

// Terminals 1 side A, 2 side B, 3 common.
class SingleTwoWaySwitch : public TwoWaySwitch {
public:
    SingleTwoWaySwitch(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                       SCircuitPartSignature signature, const SRotationImages& images, int16_t sideSound,
                       int16_t middleSound, const SResistorRecord& contact);
    ~SingleTwoWaySwitch() override;

    void Attach(CircuitBoardPort* board) override;
    void Detach() override;
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node, int16_t terminal) override;
    void SwitchContact(int16_t previousRow) override;

    STwoWayPole& GetPole() { return mPole; }

private:
    STwoWayPole mPole;
};

// The single pole whose every click in the operate mode throws the lever
// over to its other side, as a stair light's switch does: no click parks
// it in the middle, so each one changes which side the common is joined
// to. A lever still in the middle (as the part starts) goes to side A.
// Its legs, contact, record and the drawn lever are the single pole's.
class ToggleTwoWaySwitch : public SingleTwoWaySwitch {
public:
    using SingleTwoWaySwitch::SingleTwoWaySwitch;

    // The side the next click throws the lever to.
    int16_t OtherSide() const { return GetSyncedRow() == 1 ? 2 : 1; }
    // In the operate mode and on the board: the lever goes over, even
    // while scanning (a press of the switch is a click). Otherwise the
    // rotateable part's click.
    int16_t Click(CPoint16 point, int16_t modifiers) override;
    // A part worked by clicks, not dragged: the pointing hand.
    void UpdateCursor(CPoint16 point) override;
};

// Terminals 1 to 3 pole 1 (side A, common, side B), 4 to 6 pole 2.
class DoubleTwoWaySwitch : public TwoWaySwitch {
public:
    DoubleTwoWaySwitch(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                       SCircuitPartSignature signature, const SRotationImages& images, int16_t sideSound,
                       int16_t middleSound, const SResistorRecord& contact);
    ~DoubleTwoWaySwitch() override;

    void Attach(CircuitBoardPort* board) override;
    void Detach() override;
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node, int16_t terminal) override;
    void SwitchContact(int16_t previousRow) override;

    STwoWayPole& GetPole(int16_t pole) { return pole == 1 ? mPole1 : mPole2; }

private:
    STwoWayPole mPole1;
    STwoWayPole mPole2;
};

class TwoWaySwitchSupply : public CircuitPartSupply {
public:
    // Null (and a trace) for a definition the switch cannot be made of.
    static TwoWaySwitchSupply* Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                      const partrec::SInventoryEntry& entry,
                                      const partrec::SPartAppearance& appearance);

    CircuitBinPart* CreatePartAt(int16_t layer, CPoint16 position, int16_t angle) override;

private:
    TwoWaySwitchSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                       const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                       const SSwitchDefinition& definition);

    int16_t mKind;
    int16_t mSideSound;
    int16_t mMiddleSound;
    SResistorRecord mContact;
};
