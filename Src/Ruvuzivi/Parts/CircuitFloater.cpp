// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/CircuitFloater.h"

#include <algorithm>

#include "Engine/Core/EResourceHolder.h"
#include "Engine/Core/ResourceCalls.h"
#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Platform/Trace.h"
#include "Ruvuzivi/Parts/CircuitBoardPart.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/SRotationImages.h"
#include "Visual/ECursorManager.h"
#include "Visual/EHelpMessageDisplay.h"
#include "Visual/EObjectCORE.h"
#include "Visual/InventoryItem.h"

namespace {

// Makes the decorations that lie over the circuit board and the bin piles that hand them out.
// CreateFloaterSupply reads and checks a definition, and the supply then builds floaters either
// wrapped in an item for the bin or straight onto a board from a saved record. A placed floater
// keeps its offset from the corner of the board's frame, so it can be realigned when the frame
// moves and is saved in the same form. Removal leaves the board at once but defers deletion,
// because the object to delete depends on who owns the floater.
constexpr int16_t kBinLayer = 1;
constexpr int16_t kPileHeight = 100;
// Centred in the pile's cell, as the parts lie.
constexpr uint16_t kFloaterItemAlignment = 1026;
constexpr int16_t kCounterLimit = 99;
constexpr int16_t kCounterLayer = 2;
constexpr uint16_t kCounterAlignment = 2;
constexpr int16_t kCounterTextColour = 14;
constexpr CPoint16 kCounterOffset{0, 108};
constexpr CPoint16 kCounterMargins{3, -1};
constexpr CPoint16 kNotOnBoard{-1, -1};

// The frame is asked for at each call, so positions built on it follow a board that has moved.
CPoint16 BoardCorner(CircuitBoardPort* board)
{
    const CRect16 frame = board->GetFrameRect();
    return CPoint16(frame.left, frame.top);
}

} // namespace

bool CircuitFloater::ShowsTurned(int16_t angle) { return angle % 180 != 0; }

// Together with ShowsTurned this gives four views: 0 is upright column 0, 90 turned column 0, 180
// upright column 1 and 270 turned column 1.
int16_t CircuitFloater::ColumnFor(int16_t angle) { return angle % 360 >= 180 ? 1 : 0; }

// The strip and column come from static functions of the argument because the base is built before
// mAngle and the descriptors are set.
CircuitFloater::CircuitFloater(CPoint16 location, int16_t layer, int16_t angle, int16_t id,
                               const SFilmStripDescriptor& upright, const SFilmStripDescriptor& turned)
    : EFilmStrip(nullptr, location, ShowsTurned(angle) ? turned : upright, layer, 0, ColumnFor(angle), 0, 1),
      mAngle(angle), mId(id), mUpright(upright), mTurned(turned)
{
}

CircuitFloater::~CircuitFloater()
{
    // After RemoveFromBoard mBoard is null, so the board is not asked a second time to drop the
    // floater.
    if (mBoard)
        mBoard->RemoveFloater(this);
}

// Null both for a floater without an owner and for one whose owner is not an InventoryItem.
InventoryItem* CircuitFloater::GetInventoryItem() const { return dynamic_cast<InventoryItem*>(GetOwner()); }

void CircuitFloater::PlaceOnBoard(CircuitBoardPort* board)
{
    if (!board)
        return;
    mBoard = board;
    // The floater must already be at its screen location: at (120, 90) with the frame corner at
    // (100, 50) it keeps (20, 40).
    mBoardPosition = GetLocation() - BoardCorner(board);
    board->AddFloater(this);
}

void CircuitFloater::RemoveFromBoard()
{
    if (mBoard) {
        ECursorManager::SetCurrentCursor(kCursorDefault);
        // The members are cleared before the board is called, so anything that call reaches
        // already sees the floater as not placed.
        CircuitBoardPort* board = mBoard;
        mBoard = nullptr;
        mBoardPosition = kNotOnBoard;
        board->RemoveFloater(this);
    }
    // Deletion comes later, so the floater is hidden now to keep it from showing in between.
    Hide(kShowPlain);
    // Giving back deletes the floater (its item owns it), and so does the
    // deletion of one made for lab data alone: both after the handlers
    // that asked for it have returned.
    DeferDisposal(this, [this] {
        // The choice is made when the deferred step runs. A bin floater with a supply goes back to
        // its pile, another wrapped one is deleted through its item, and one without an item
        // deletes itself.
        InventoryItem* item = mFromBin ? GetInventoryItem() : nullptr;
        if (item && item->GetSupply())
            item->ReturnToSupply();
        else if (InventoryItem* owner = GetInventoryItem())
            delete owner;
        else
            delete this;
    });
}

void CircuitFloater::AlignToBoard()
{
    if (IsPlaced())
        SetPosition(BoardCorner(mBoard) + mBoardPosition);
}

bool CircuitFloater::IsPlaced() const { return mBoard && mBoardPosition != kNotOnBoard; }

void CircuitFloater::Write(DataWriter* writer) const
{
    // The inventory reads the id back to find a supply, which then reads the position and the
    // angle.
    boardrec::WriteFloater(*writer, {mId, mBoardPosition.x, mBoardPosition.y, mAngle});
}

void CircuitFloater::MouseEnter(CPoint16)
{
    // The board answers first for a placed floater; the cursor is chosen here only if it declines.
    if (IsPlaced() && mBoard->FloaterEntered(this))
        return;
    int16_t cursor = kCursorLocked;
    if (!IsPlaced())
        cursor = GetEditMode() == kEditModeRotate ? kCursorRotate : kCursorMove;
    ECursorManager::SetCurrentCursor(cursor);
}

void CircuitFloater::MouseLeave()
{
    if (IsPlaced())
        ClearHelpMessage();
    ECursorManager::SetCurrentCursor(kCursorDefault);
}

int16_t CircuitFloater::Click(CPoint16, int16_t)
{
    // IsPlaced guards the board pointer; the click counts as handled only when the board says so.
    return IsPlaced() && mBoard->FloaterClicked(this) ? int16_t{1} : int16_t{0};
}

int16_t CircuitFloater::CanDrag() { return 0; }

CircuitFloaterSupply::CircuitFloaterSupply(const boardrec::SFloaterDefinition& definition, int16_t id)
    : InventoryItemSupply(definition.group, definition.orderKey, 0, kPileHeight, kFloaterItemAlignment,
                          kUnlimitedQuantity),
      mId(id)
{
    mUpright.Set(definition.picture, definition.rows, 2, definition.width, definition.height);
    // A quarter turn swaps the sides: a cell 40 wide and 20 high becomes 20 wide and 40 high in
    // the next picture.
    mTurned.Set(static_cast<int16_t>(definition.picture + 1), definition.rows, 2, definition.height,
                definition.width);
    // The larger side leaves room for either view, 40 in that example.
    SetHeight(std::max(definition.width, definition.height));
    CreateCounter(kCounterLimit, kCounterLayer, kFloaterCounterFont, kFloaterCounterPicture, kCounterAlignment,
                  kCounterTextColour, kCounterOffset, kCounterMargins);
}

CircuitFloaterSupply::~CircuitFloaterSupply() = default;

InventoryItem* CircuitFloaterSupply::CreateItem(CPoint16 corner)
{
    // The item owns the floater from here on, and deleting the item deletes both.
    return new InventoryItem(new CircuitFloater(corner, kBinLayer, mNewAngle, mId, mUpright, mTurned));
}

void CircuitFloaterSupply::Command(int16_t code, intptr_t parameter)
{
    // An angle that is no quarter turn is dropped and the old one kept; either way the command
    // does not reach the base.
    if (code == kCmdSetNewPartAngle) {
        if (partrec::IsQuarterTurn(static_cast<int>(parameter)))
            mNewAngle = static_cast<int16_t>(parameter);
        return;
    }
    InventoryItemSupply::Command(code, parameter);
}

CircuitFloater* CircuitFloaterSupply::CreateFloaterFromRecord(CircuitBoardPort* board, DataReader* reader,
                                                              int16_t fromBin)
{
    boardrec::SFloaterRecord record;
    record.id = mId;
    // The read stands first in the condition, so the record's bytes are consumed even without a
    // board and the reader stays in step.
    if (!boardrec::ReadFloaterPlace(*reader, record) || !board)
        return nullptr;
    if (!partrec::IsQuarterTurn(record.angle)) {
        platform::Trace("%s(%d): floater %d refused (angle %d)\n", __FILE__, __LINE__, mId, record.angle);
        return nullptr;
    }
    // PlaceOnBoard subtracts the same corner that is added here, so the stored position equals the
    // x and y of the record.
    auto* floater = new CircuitFloater(BoardCorner(board) + CPoint16(record.x, record.y),
                                       board->GetLayer(kBoardLayerFloaters), record.angle, mId, mUpright, mTurned);
    floater->PlaceOnBoard(board);
    floater->SetFromBin(fromBin);
    // Only a floater counted against the pile gets an item; one without an item deletes itself
    // when removed.
    if (fromBin)
        TakeItem(new InventoryItem(floater));
    return floater;
}

CircuitFloaterSupply* CreateFloaterSupply(int16_t id)
{
    boardrec::SFloaterDefinition definition;
    bool read = false;
    {
        EResourceRef data;
        if (data.Load(boardrec::kFloaterTag, id))
            read = boardrec::ParseFloaterDefinition(static_cast<const uint8_t*>(data.mData),
                                                    GetResourceSize(boardrec::kFloaterTag, id), definition);
    }
    if (!read) {
        platform::Trace("%s(%d): the floater definition FLT %d is missing or damaged\n", __FILE__, __LINE__, id);
        return nullptr;
    }
    // Its two pictures (which one shows depends on where it points) are the
    // definition's data: ones the files lack make the module's file damaged
    // (said once), and the floater is left out, of the bin and of labs.
    const int32_t holder = ResolveResourceId(id, boardrec::kFloaterTag);
    // The size expected of each sheet is two columns by the definition's rows: a cell of 40 by 20
    // with 3 rows needs 80 by 60 upright and 40 by 120 turned.
    const int32_t columns = 2;
    const bool upright = PartPictureNamed(definition.picture, holder, columns * definition.width,
                                          int32_t{definition.rows} * definition.height);
    const bool turned = PartPictureNamed(static_cast<int16_t>(definition.picture + 1), holder,
                                         columns * definition.height, int32_t{definition.rows} * definition.width);
    if (!upright || !turned) {
        platform::Trace("%s(%d): the pictures of floater FLT %d are missing: it is left out\n", __FILE__, __LINE__, id);
        return nullptr;
    }
    return new CircuitFloaterSupply(definition, id);
}
