// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The on/off switch ('SWT'): two terminals and one contact, a resistor of
// the simulator between them while the switch is closed, off the analyzer
// while it is open. The row shown is the state: row 0 the normal state,
// row 1 the operated one. In the operate mode a click on the board works
// it, each kind its own way: the tracked toggle changes when the button
// comes up over it, the toggle at every click, the push button only while
// it is held.
#include <cstdint>

#include "Engine/Core/CRect16.h"
#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/SwitchSupport.h"

class OnOffSwitch : public CircuitBinPart {
public:
    OnOffSwitch(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                SCircuitPartSignature signature, const SRotationImages& images, const SResistorRecord& contact,
                const CRect16& rect, int16_t closingSound, int16_t openingSound, int16_t normallyOpen);
    ~OnOffSwitch() override;

    void Attach(CircuitBoardPort* board) override;
    void Detach() override;
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node, int16_t terminal) override;
    // A closed switch goes back to its open state.
    void ResetImage() override;
    void DescribeHelp() override;
    void Write(DataWriter* writer) override;
    bool Read(DataReader* reader) override;
    // In the operate mode and on the board the click works the switch;
    // otherwise the part's own click.
    int16_t Click(CPoint16 point, int16_t modifiers) override;
    // Slot 11: in the operate mode and on the board the operate cursor;
    // otherwise the rotateable part's.
    void UpdateCursor(CPoint16 point) override;
    // Slot 25: what a click in the operate mode does; whether it was handled.
    virtual int16_t Operate(CPoint16 point, int16_t modifiers) = 0;

    bool IsClosed() const { return mClosed != 0; }
    int16_t IsNormallyOpen() const { return mNormallyOpen; }
    int16_t ClosedRow() const { return mNormallyOpen ? 1 : 0; }
    int16_t OpenRow() const { return mNormallyOpen ? 0 : 1; }
    // The opening sound when closed now, else the closing one.
    void PlaySwitchSound();
    void Toggle(int16_t wait);
    void Close(int16_t wait);
    void Open(int16_t wait);
    ResistorModel& GetContact() { return mContact; }
    CircuitNode* GetTerminalNode(int16_t terminal) const { return terminal == 1 ? mNode1 : terminal == 2 ? mNode2 : nullptr; }
    const CRect16& GetRect() const { return mRect; }

protected:
    void ShowRow(int16_t row, int16_t wait);
    void UpdateContact();

private:
    int16_t mNormallyOpen;
    int16_t mClosed;
    int16_t mClosingSound;
    int16_t mOpeningSound;
    CRect16 mRect;
    CircuitNode* mNode1 = nullptr;
    CircuitNode* mNode2 = nullptr;
    ResistorModel mContact;
};

// Kind 1: the press shows the other state while the pointer is over the
// part; the switch goes to it when the button comes up there.
class TrackedToggleOnOffSwitch : public OnOffSwitch {
public:
    using OnOffSwitch::OnOffSwitch;
    int16_t Operate(CPoint16 point, int16_t modifiers) override;
};

// Kind 2: every click changes it.
class ToggleOnOffSwitch : public OnOffSwitch {
public:
    using OnOffSwitch::OnOffSwitch;
    int16_t Operate(CPoint16 point, int16_t modifiers) override;
};

// Kind 3: operated only while the button is held.
class SpringLoadedOnOffSwitch : public OnOffSwitch {
public:
    using OnOffSwitch::OnOffSwitch;
    int16_t Operate(CPoint16 point, int16_t modifiers) override;
};

class OnOffSwitchSupply : public CircuitPartSupply {
public:
    // Null (and a trace) for a definition the switch cannot be made of.
    static OnOffSwitchSupply* Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                     const partrec::SInventoryEntry& entry,
                                     const partrec::SPartAppearance& appearance);

    CircuitBinPart* CreatePartAt(int16_t layer, CPoint16 position, int16_t angle) override;

    int16_t GetKind() const { return mKind; }

private:
    OnOffSwitchSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                      const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                      const SSwitchDefinition& definition);

    int16_t mKind;
    int16_t mNormallyOpen;
    int16_t mClosingSound;
    int16_t mOpeningSound;
    CRect16 mRect;
    SResistorRecord mContact;
};
