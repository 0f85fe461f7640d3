// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A floater is a decoration over the board: a label card, an arrow, a star
// from lab data or an idea. It is no part of the circuit (no legs, no
// model), turns in quarter turns (the turned picture p + 1 at 90 and 270
// degrees, the second column of either picture from 180 degrees on), is
// saved with the board and removed when the board is cleared. It is always
// locked: it is never dragged, and a click on it moves nothing (the board
// may answer a card's click, as the cards that ask for the hand do).
//
// Its supply is an inventory pile ('FLT' entries of an inventory list);
// floaters read from lab data come from the pile named by their id (and
// count against it) or, when there is none, from a temporary supply.
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Ruvuzivi/Parts/Records/BoardRecords.h"
#include "Visual/EFilmStrip.h"
#include "Visual/InventoryItemSupply.h"

class CircuitBoardPort;
class DataReader;
class DataWriter;
class InventoryItem;

// The counter of a floater pile.
inline constexpr int16_t kFloaterCounterPicture = 46;
inline constexpr int16_t kFloaterCounterFont = 950;

class CircuitFloater : public EFilmStrip {
public:
    // At the location; the turned pictures when the angle is not a
    // multiple of 180, their second column from 180 degrees on. From the
    // bin, on no board yet.
    CircuitFloater(CPoint16 location, int16_t layer, int16_t angle, int16_t id,
                   const SFilmStripDescriptor& upright, const SFilmStripDescriptor& turned);
    // Leaves the board's list when it is still on one.
    ~CircuitFloater() override;

    // On the board: its place is kept relative to the board picture.
    void PlaceOnBoard(CircuitBoardPort* board);
    // Off the board: back to its pile when it came from one, otherwise it
    // deletes itself (after the event that asked for it).
    void RemoveFromBoard();
    // Back to its place on the board picture (after a slide).
    void AlignToBoard();
    bool IsPlaced() const;

    // The id, then {x, y, angle} on the board.
    void Write(DataWriter* writer) const;

    void MouseEnter(CPoint16 point) override;
    void MouseLeave() override;
    // Locked: never dragged; on the board the click goes to the board.
    int16_t Click(CPoint16 point, int16_t modifiers) override;
    int16_t CanDrag() override;

    int16_t GetAngle() const { return mAngle; }
    int16_t GetId() const { return mId; }
    CPoint16 GetBoardPosition() const { return mBoardPosition; }
    CircuitBoardPort* GetBoard() const { return mBoard; }
    int16_t IsFromBin() const { return mFromBin; }
    void SetFromBin(int16_t fromBin) { mFromBin = fromBin; }
    // The pile's item that wraps it, or null.
    InventoryItem* GetInventoryItem() const;

    // The cell the angle shows: {turned, column}.
    static bool ShowsTurned(int16_t angle);
    static int16_t ColumnFor(int16_t angle);

private:
    int16_t mFromBin = 1;
    CircuitBoardPort* mBoard = nullptr;
    CPoint16 mBoardPosition{-1, -1};
    int16_t mAngle;
    int16_t mId;
    SFilmStripDescriptor mUpright;
    SFilmStripDescriptor mTurned;
};

class CircuitFloaterSupply : public InventoryItemSupply {
public:
    // The pile of a checked definition: its group and order, no limit, a
    // cell as high as the larger side of the upright picture, a counter.
    CircuitFloaterSupply(const boardrec::SFloaterDefinition& definition, int16_t id);
    ~CircuitFloaterSupply() override;

    // A floater at the corner with the angle for new floaters, wrapped in
    // an item.
    InventoryItem* CreateItem(CPoint16 corner) override;
    // 1003 sets the angle for new floaters; the rest goes up.
    void Command(int16_t code, intptr_t parameter) override;

    // The 6 bytes after the id of a floater record: a floater at the board
    // picture + (x, y) on the floaters' layer, placed on the board; counted
    // against this pile when fromBin is set. Null (the bytes still read)
    // for a cut record or an angle that is no quarter turn.
    CircuitFloater* CreateFloaterFromRecord(CircuitBoardPort* board, DataReader* reader, int16_t fromBin);

    int16_t GetId() const { return mId; }
    int16_t GetNewFloaterAngle() const { return mNewAngle; }
    const SFilmStripDescriptor& GetUpright() const { return mUpright; }
    const SFilmStripDescriptor& GetTurned() const { return mTurned; }

private:
    int16_t mNewAngle = 0;
    int16_t mId;
    SFilmStripDescriptor mUpright;
    SFilmStripDescriptor mTurned;
};

// The pile of floater id from its 'FLT' definition in the current module;
// null (and a trace) when it is missing or damaged.
CircuitFloaterSupply* CreateFloaterSupply(int16_t id);
