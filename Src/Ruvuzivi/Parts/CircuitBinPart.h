// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A part of the parts bin: it is made without an owner, and the inventory
// item that wraps it becomes its owner; it goes back to its bin, can be
// copied, and reads its own extra state from lab data.
#include <cstdint>

#include "Ruvuzivi/Parts/CircuitRotateablePart.h"

class CircuitPartSupply;
class InventoryItem;

class CircuitBinPart : public CircuitRotateablePart {
public:
    CircuitBinPart(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                   SCircuitPartSignature signature, const SRotationImages& images);

    // Slot 24: the kind's extra state after the placement record; false
    // when it is damaged. Nothing here.
    virtual bool Read(DataReader* reader);

    // Slot 13: the board-part settle, then the item is taken from its
    // supply when the part came from the bin.
    bool SettleOnBoard() override;
    void UpdateBinItem() override;
    void ReturnToBin() override;
    int16_t CanDuplicate() override;
    CircuitBoardPart* Duplicate() override;
    // Slot 23: a part still lying on its pile turns the angle of its
    // supply's new parts instead.
    void Rotate(int16_t oldAngle, int16_t newAngle) override;
    using CircuitRotateablePart::Rotate;

    // Slot 9 of the kinds that break: row 0 of the present column, unless
    // the part shows itself broken.
    void ResetImageUnlessBroken();

    InventoryItem* GetInventoryItem() const;
    bool IsFromBin() const { return GetOwner() != nullptr; }
    CircuitPartSupply* GetSupply() const;
};

// The bin part an inventory item shows; null for any other item.
CircuitBinPart* GetBinPart(InventoryItem* item);
