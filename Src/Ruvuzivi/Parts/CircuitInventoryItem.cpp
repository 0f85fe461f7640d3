// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/CircuitInventoryItem.h"

#include "Ruvuzivi/Parts/CircuitBinPart.h"

// Wraps a bin part as an inventory item and takes it off the board before the wrapper goes.
CircuitInventoryItem::CircuitInventoryItem(CircuitBinPart* part) : InventoryItem(part) {}

CircuitInventoryItem::~CircuitInventoryItem()
{
    if (CircuitBinPart* part = GetBinPart(this))
        part->SetOnBoard(0);
}
