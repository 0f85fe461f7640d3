// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// All wires of one board: it owns them (newest first), paints them into one
// shared picture that its wire layer shows over the board picture, finds
// the wire under the pointer, reads and writes the wire section of lab
// data, animates the electron balls, and handles the mouse on wires:
// laying new wires hole by hole, reshaping, locking and deleting them.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"
#include "Engine/Core/EResourceHolder.h"
#include "Foundation/CircuitBoardPosition.h"
#include "Foundation/EIterator.h"
#include "Ruvuzivi/Simulator/ResistorModel.h"
#include "Visual/Base/EDirector.h"

class CircuitBoardPort;
class CircuitPart;
class CircuitWire;
class CircuitWireLayer;
class CircuitWireLayout;
class DataReader;
class DataWriter;
class ENetWorkRouter;

// The lab board's wire table.
inline constexpr int16_t kLabWireTable = 101;
// Sounds of the wire handling.
inline constexpr int16_t kSoundWireLaid = 982;
inline constexpr int16_t kSoundWireStarted = 983;
// The cursor over a wire end that can be moved and while it is dragged
// (the other cursors are the parts').
inline constexpr int16_t kCursorWireEnd = 80;

// Keeps the first wire among the routers it is shown.
class CircuitWireLocater : public EIterator<ENetWorkRouter*> {
public:
    explicit CircuitWireLocater(const CircuitWireLayout* layout) : mLayout(layout) {}
    void Visit(ENetWorkRouter* router) override;
    CircuitWire* GetWire() const { return mWire; }

private:
    const CircuitWireLayout* mLayout;
    CircuitWire* mWire = nullptr;
};

class CircuitWireLayout : public EDirector {
public:
    // Over the board (the owner director and its holes), from the wire
    // table's entry of the type and variant.
    CircuitWireLayout(EDirector* owner, CircuitBoardPort* board, int16_t tableId, int16_t type, int16_t variant,
                      int16_t schematic, int16_t ballsShown);
    ~CircuitWireLayout() override;

    CircuitBoardPort* GetBoard() const { return mBoard; }
    // The board picture's top-left corner on screen, where the layer lies.
    CPoint16 GetLayerOrigin() const;
    CRect16 GetLayerRect() const;
    CircuitWireLayer* GetLayer() const { return mLayer.get(); }
    int16_t GetPicture() const { return mPicture; }
    void AlignToBoard();

    // The entry of the type and variant becomes current: new wires take
    // its resistance per pixel.
    void SelectWireType(int16_t type, int16_t variant);
    int16_t GetWireType() const;
    int16_t GetWireVariant() const;
    bool HasResistorRecord() const { return mRecord.has_value(); }

    // A wire between two holes of the board; null (and a trace) for one
    // that cannot be: the same hole twice, a hole off the grid, or no
    // resistor record for the table entry.
    CircuitWire* CreateWire(CircuitBoardPosition first, CircuitBoardPosition second, int16_t type, int16_t variant,
                            int32_t selection);
    void DeleteWire(CircuitWire* wire);
    void DeleteAllWires();
    // Redraws every wire into the clip (picture coordinates; kScreenRect for
    // the whole picture) and has it shown again.
    void RedrawWires(const CRect16& clip);
    void ShowSchematic();
    void ShowReal();
    void ShowBalls(int16_t mode);
    void HideBalls();
    void StepElectronBalls();
    int16_t BallsShown() const { return mBallsShown; }
    int16_t BallMode() const { return mBallMode; }
    int16_t IsSchematic() const { return mSchematic; }

    // Newest first; points relative to the layer.
    CircuitWire* FindWireNear(CPoint16 point, int16_t tolerance) const;
    CircuitWire* FindWireThrough(CircuitBoardPosition hole) const;
    CircuitWire* FindWireBetween(CircuitBoardPosition a, CircuitBoardPosition b) const;
    // 0 when the hole is an inner hole of a selected wire.
    int16_t AcceptsHole(CircuitBoardPosition hole) const;
    bool Owns(const CircuitWire* wire) const;

    // The wire section of lab data: the count, then every wire oldest
    // first. Read refuses the whole section (and holds no wire) at a short
    // read or a record of no wire.
    void Write(DataWriter* writer) const;
    bool Read(DataReader* reader);
    // Whether a wire record of lab data names a wire this board can lay: a
    // type and variant of the wire table, two different holes of the grid.
    bool TakesWireRecord(CircuitBoardPosition first, CircuitBoardPosition second, int16_t type, int16_t variant);
    void StampInto(int16_t picture, CPoint16 point) const;

    // Wires laid from h1 to h2: cut at every hole on the way that holds a
    // connector, an unselected wire between the same two holes replaced,
    // none where a part already joins them. The new wires go to `laid`.
    void LayWiresAlongPath(CircuitBoardPosition h1, CircuitBoardPosition h2, int16_t type, int16_t variant,
                           int32_t selection, std::vector<CircuitWire*>* laid);
    // The wire becomes two, meeting at the hole.
    void SplitWireAt(CircuitWire* wire, CircuitBoardPosition hole);
    // What a part joining the board does to wires between its holes.
    void RemoveWiresBetweenPartHoles(CircuitPart* part);
    int16_t HasSelectedWireBetweenPartHoles(CircuitPart* part);

    // A press on a free hole: a rubber line from it; wires laid where the
    // button comes up over another hole. 1 when wires were laid.
    int16_t StartWire(CircuitBoardPosition hole);
    // Clicks on the wire layer: reshaping a wire's end (a drop on its fixed
    // end deletes it), deleting it in delete mode, Alt locking or
    // unlocking it. Other clicks go to the owner.
    int16_t ItemClicked(CPoint16 point, EEventSource* source, int16_t modifiers) override;
    void ItemMouseEnter(EEventSource* source, CPoint16 point) override;
    void ItemMouseWithin(EEventSource* source, CPoint16 point) override;
    void ItemMouseLeave(EEventSource* source) override;
    // The cursor and the highlighted hole for the pointer over the layer.
    void UpdateWireHover(CPoint16 point);

    // Newest first.
    std::vector<CircuitWire*> Wires() const;
    // The wire's place among the wires, oldest first (0 the oldest); a
    // group put back after a refused drop is listed where it was.
    int32_t IndexOf(const CircuitWire* wire) const;
    void MoveWireTo(CircuitWire* wire, int32_t index);
    int32_t WireCount() const { return static_cast<int32_t>(mWires.size()); }
    const CRect16& GetDrawnArea() const { return mDrawnArea; }

private:
    CircuitWire* WireUnder(CPoint16 point) const;
    // The end of the wire farther from the point: the one that stays.
    static CircuitBoardPosition FixedEndFor(const CircuitWire* wire, CPoint16 point, CircuitBoardPosition* moving);
    void PlayDeleteSound() const;
    void RecomputeDrawnArea();
    void InvalidatePictureRect(const CRect16& rect);
    void ClearPicture();
    // Draws every wire anew over the rect (picture coordinates) as the
    // whole picture drawn anew would show it there: the wires as the last
    // step left them, in their order.
    void RedrawStepRect(const CRect16& rect);
    bool IsOnGrid(CircuitBoardPosition hole);
    std::unique_ptr<CircuitWire> Take(CircuitWire* wire);

    CircuitBoardPort* mBoard;
    int16_t mSchematic;
    int16_t mBallsShown;
    int16_t mBallMode = 0;
    int16_t mPicture = -1;
    int16_t mCurrentEntry = -1;
    CRect16 mDrawnArea;
    EResourceRef mTable;
    uint32_t mTableSize = 0;
    std::optional<std::array<uint8_t, kResistorRecordSize>> mRecord;
    std::unique_ptr<CircuitWireLayer> mLayer;
    // Oldest first.
    std::vector<std::unique_ptr<CircuitWire>> mWires;
    // What each wire (by its place in mWires) shows after the last step of
    // the balls: whether balls, and their phase. While it holds, the next
    // step draws anew only the wires whose showing changed; whatever else
    // draws into the picture or changes the wires forgets it.
    struct SStepShown {
        bool balls = false;
        CPoint16 phase{0, 0};
        bool operator==(const SStepShown&) const = default;
    };
    std::vector<SStepShown> mStepShown;
    bool mStepShownHolds = false;
    std::vector<CRect16> mStepRects;
};
