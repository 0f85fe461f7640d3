// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/CircuitPartSupply.h"

#include <memory>

#include "Foundation/DataReader.h"
#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Parts/CircuitInventoryItem.h"
#include "Ruvuzivi/Parts/Connector.h"

namespace {
// The base supply's item alignment for parts: centred both ways.
constexpr uint16_t kPartItemAlignment = 514;
constexpr int16_t kBinCellHeight = 100;
// New parts in the bin lie in layer 1 of the inventory.
constexpr int16_t kBinLayer = 1;
} // namespace

CircuitPartSupply::CircuitPartSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                     const partrec::SInventoryEntry& entry,
                                     const partrec::SPartAppearance& appearance, int16_t schematicImages)
    : InventoryItemSupply(description.group, description.orderKey, 0, kBinCellHeight, kPartItemAlignment,
                          entry.quantity),
      mSignature(entry.code, entry.variant), mSchematicFlag(schematicFlag), mNewPartAngle(appearance.angle),
      mAppearance(appearance)
{
    mImages.Init(appearance, schematicImages);
    SetHeight(kBinCellHeight);
    SetWidth(partrec::BinWidth(appearance.width, appearance.height));
}

CircuitPartSupply::~CircuitPartSupply() = default;

void CircuitPartSupply::Command(int16_t code, intptr_t parameter)
{
    if (code == kCmdSetNewPartAngle) {
        if (partrec::IsQuarterTurn(static_cast<int>(parameter)) &&
            mImages.HasPictureFor(static_cast<int16_t>(parameter)))
            mNewPartAngle = static_cast<int16_t>(parameter);
        return;
    }
    InventoryItemSupply::Command(code, parameter);
}

bool CircuitPartSupply::FindPictures(int32_t holder)
{
    mPictureHolder = holder;
    if (!mImages.FindPictures(holder))
        return false;
    if (!mImages.HasPictureFor(mNewPartAngle))
        mNewPartAngle = static_cast<int16_t>((mNewPartAngle + 90) % 360);
    return true;
}

bool CircuitPartSupply::HasPictureFor(int16_t angle) const
{
    if (mImages.HasPictureFor(angle))
        return true;
    // A lab's part at an angle the damaged file has no picture for: the
    // file is said to be damaged, not the lab.
    if (mPictureHolder >= 0)
        NotePartFileDamaged(mPictureHolder / 1000);
    return false;
}

InventoryItem* CircuitPartSupply::CreateItem(CPoint16 corner)
{
    CircuitBinPart* part = CreatePartAt(kBinLayer, corner, mNewPartAngle);
    return part ? new CircuitInventoryItem(part) : nullptr;
}

void CircuitPartSupply::CreateConnectorsFor(CircuitBinPart* part) const
{
    for (const partrec::SConnectorEntry& leg : mAppearance.connectors)
        part->CreateConnector(leg.id, leg.terminal, CPoint16(leg.x, leg.y));
}

CircuitBinPart* CircuitPartSupply::CreatePartFromReader(CircuitBoardPort* board, DataReader* reader)
{
    int16_t angle = 0;
    int16_t selection = 0;
    CPoint16 position(0, 0);
    if (!board || !ReadPartPlacement(reader, board, mAppearance, &angle, &selection, &position) ||
        !HasPictureFor(angle))
        return nullptr;
    CircuitBinPart* part = CreatePartAt(board->GetLayer(kBoardLayerParts), position, angle);
    if (!part)
        return nullptr;
    SetTopItem(new CircuitInventoryItem(part), 0);
    part->Read(reader);
    return part;
}

CircuitBinPart* CircuitPartSupply::PlacePartFromRecord(CircuitBoardPort* board, DataReader* reader, int16_t fromBin,
                                                       int16_t keepOutOfBin)
{
    int16_t angle = 0;
    int16_t selection = 0;
    CPoint16 position(0, 0);
    CircuitBoardPosition hole;
    const bool placed = board && ReadPartPlacement(reader, board, mAppearance, &angle, &selection, &position, &hole) &&
                        HasPictureFor(angle);
    // Held here until it is on the board whole: a part its reader refuses
    // (or that throws on the way) goes again, off the board.
    std::unique_ptr<CircuitBinPart> part(
        CreatePartAt(board ? board->GetLayer(kBoardLayerParts) : int16_t{0}, placed ? position : CPoint16(0, 0),
                     placed ? angle : int16_t{0}));
    if (!part)
        return nullptr;
    // A hole far outside the board wraps the 16-bit screen arithmetic round
    // to some other hole: the first leg must land on the very hole recorded.
    const bool fits = placed && part->PrepareDrop(board) && part->FirstConnector() &&
                      part->FirstConnector()->GetPendingHole() == hole;
    if (!fits) {
        // The extras are read all the same, so the entries after this one
        // start where they should.
        part->Read(reader);
        return nullptr;
    }
    part->SetOnBoard(1);
    part->SetSelected(selection);
    if (!part->Read(reader) || reader->Failed()) {
        part->SetOnBoard(0);
        return nullptr;
    }
    CircuitBinPart* placedPart = part.release();
    if (fromBin &&
        (placedPart->HasNoSelectState() || (!placedPart->IsSelected() && !keepOutOfBin && !placedPart->IsBroken())))
        TakeItem(new CircuitInventoryItem(placedPart));
    return placedPart;
}

bool CircuitPartSupply::CheckRecord(CircuitBoardPort* board, DataReader* reader, SCheckedPlacement* placement)
{
    *placement = SCheckedPlacement{};
    CPoint16 position(0, 0);
    const bool placed = board &&
                        ReadPartPlacement(reader, board, mAppearance, &placement->angle, &placement->selection,
                                          &position, &placement->hole) &&
                        HasPictureFor(placement->angle);
    // The part's own fields are read by the part: one of its own, off the
    // board and outside the pile, that goes again at once, whatever its
    // reader does.
    const std::unique_ptr<CircuitBinPart> part(CreatePartAt(board ? board->GetLayer(kBoardLayerParts) : int16_t{0},
                                                            placed ? position : CPoint16(0, 0),
                                                            placed ? placement->angle : int16_t{0}));
    if (!part)
        return false;
    const bool read = part->Read(reader) && !reader->Failed();
    if (!placed || !read)
        return false;
    // Each leg where the part's own connectors put it, as a drop would; a
    // hole far outside the board wraps the 16-bit screen arithmetic round to
    // some other hole, so the first leg must be over the very hole recorded.
    for (Connector* leg : part->ConnectorList()) {
        CircuitBoardPosition hole;
        if (!board->SnapToHole(leg->GetBoardPoint(), &hole))
            return false;
        placement->legs.push_back(hole);
    }
    return !placement->legs.empty() && placement->legs.front() == placement->hole;
}
