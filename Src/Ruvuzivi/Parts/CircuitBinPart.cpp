// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/CircuitBinPart.h"

#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Visual/InventoryItem.h"

// The command a part turned on its pile sends its supply: the angle of
// new parts.
inline constexpr int16_t kCmdNewPartAngle = 1003;
// The data version of a duplicate's record.
inline constexpr int16_t kDuplicateVersion = 260;

// The owner passed on is null, so IsFromBin is false and GetSupply gives null until an inventory
// item takes the part over.
CircuitBinPart::CircuitBinPart(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown,
                               const CString2& name, SCircuitPartSignature signature, const SRotationImages& images)
    : CircuitRotateablePart(nullptr, position, layer, angle, schematicShown, name, signature, images)
{
}

bool CircuitBinPart::Read(DataReader*) { return true; }

// The base version is called by its qualified name, so a kind whose own ResetImage calls this does
// not come back to itself.
void CircuitBinPart::ResetImageUnlessBroken()
{
    if (!IsBroken())
        CircuitBoardPart::ResetImage();
}

InventoryItem* CircuitBinPart::GetInventoryItem() const { return dynamic_cast<InventoryItem*>(GetOwner()); }

// Goes from the part to its item to the item's supply; a missing owner, or one of another type,
// ends in null.
CircuitPartSupply* CircuitBinPart::GetSupply() const
{
    InventoryItem* item = GetInventoryItem();
    return item ? dynamic_cast<CircuitPartSupply*>(item->GetSupply()) : nullptr;
}

bool CircuitBinPart::SettleOnBoard()
{
    // The pile gives up the item only after the part has settled, so a refused drop leaves the
    // supply as it was.
    if (!CircuitRotateablePart::SettleOnBoard())
        return false;
    if (InventoryItem* item = GetInventoryItem())
        item->TakeFromSupply();
    return true;
}

void CircuitBinPart::UpdateBinItem()
{
    // A selected part keeps its floater attached.
    InventoryItem* item = GetInventoryItem();
    if (item && !IsSelected())
        item->DetachFloater();
}

void CircuitBinPart::ReturnToBin()
{
    if (InventoryItem* item = GetInventoryItem())
        item->ReturnToSupply();
}

int16_t CircuitBinPart::CanDuplicate()
{
    CircuitPartSupply* supply = GetSupply();
    return IsFromBin() && IsOnBoard() && supply && !supply->IsEmpty() ? 1 : 0;
}

CircuitBoardPart* CircuitBinPart::Duplicate()
{
    CircuitPartSupply* supply = GetSupply();
    if (!CanDuplicate() || !supply)
        return nullptr;
    // The copy is made by a round trip through the part's own Write, so a kind's extra state comes
    // along. The record names the original's hole, so the copy starts in the same place.
    DataWriter writer;
    Write(&writer);
    DataReader reader = DataReader::OverCopy(writer.Data(), writer.Size(), 0);
    reader.SetVersion(kDuplicateVersion);
    CircuitBinPart* copy = supply->CreatePartFromReader(GetBoard(), &reader);
    if (copy)
        copy->WaitUntilDone();
    return copy;
}

void CircuitBinPart::Rotate(int16_t oldAngle, int16_t newAngle)
{
    // While the item is not yet taken, the part itself is not turned here: the item is put on its
    // supply and passes the new angle on. Otherwise the ordinary rotation runs.
    InventoryItem* item = GetInventoryItem();
    if (item && !item->IsTaken()) {
        item->PlaceOnSupply();
        item->Command(kCmdNewPartAngle, newAngle);
        return;
    }
    CircuitRotateablePart::Rotate(oldAngle, newAngle);
}

CircuitBinPart* GetBinPart(InventoryItem* item) { return item ? dynamic_cast<CircuitBinPart*>(item->GetFloater()) : nullptr; }
