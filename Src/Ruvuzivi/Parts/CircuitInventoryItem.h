// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The inventory item that wraps one bin part as its draggable picture.
#include "Visual/InventoryItem.h"

class CircuitBinPart;

class CircuitInventoryItem : public InventoryItem {
public:
    explicit CircuitInventoryItem(CircuitBinPart* part);
    // Takes the part off the board first; the base then deletes it.
    ~CircuitInventoryItem() override;
};
