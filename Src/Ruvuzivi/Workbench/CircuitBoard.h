// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The breadboard of the lab: a drawer-like scrolling screen whose picture
// shows the hole grid, with the wires, the hole markers, the parts, the
// meter probes and the floaters on the layers above it. It owns the
// analyzer that simulates what is on it and hands every solution to its
// parts, newest first.
//
// A hole joins the circuit only while a connector (a part's leg, a wire's
// end) sits in it: the hole then has a CircuitBoardConnectors node in the
// board's hole network, owning one simulator node shared by every
// connector in the hole.
//
// Wires, the rubber-band selection, undo snapshots and floaters build on
// the hooks below; on this board alone they are empty.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"
#include "Foundation/CircuitBoardPosition.h"
#include "Foundation/ENetWork.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Engine/Core/ResourceId.h"
#include "Foundation/SCircuitPartSignature.h"
#include "Ruvuzivi/Simulator/SCircuitState.h"
#include "Visual/ScrollScreen.h"

class CircuitAnalyzer;
class CircuitBoardConnectors;
class CircuitBoardRectangularSelection;
class CircuitFloater;
class CircuitWire;
class CircuitWireLayout;
class DataReader;
class DataWriter;
struct SBoardContents;
class ConnectorLayer;
class EAnimation;
struct SCircuitState;


// Pictures of the hole markers, painted 4 pixels up and left of a hole.
inline constexpr int16_t kHoleHighlightedImage = 43;
inline constexpr int16_t kHoleMarkedImage = 44;
inline constexpr int16_t kHoleConnectedImage = 45;
inline constexpr CPoint16 kHoleImageOffset{-4, -4};

// Cursors the board shows.
inline constexpr int16_t kCursorRubberBand = 72;
inline constexpr int16_t kCursorFreeHole = 79;

// The slide of the board: 20 pixels every 2 ticks, with its sound.
inline constexpr int16_t kBoardSlideStep = 20;
inline constexpr int16_t kBoardSlideDelay = 2;
inline constexpr int16_t kBoardSlideSound = 980;

class CircuitBoard : public ScrollScreen, public CircuitBoardPort {
public:
    CircuitBoard(EDirector* owner, int16_t open, CPoint16 origin, int16_t realBackground, int16_t schematicBackground,
                 int16_t layer, CPoint16 cellSize, CPoint16 holeInset, int16_t schematic, int16_t electronBallsShown);
    // Parts go back to the bin, the circuit is solved empty, then the
    // analyzer, the hole nodes and the layer go.
    ~CircuitBoard() override;

    // ---- events ----
    void ItemMouseEnter(EEventSource* source, CPoint16 point) override;
    void ItemMouseWithin(EEventSource* source, CPoint16 point) override;
    void ItemMouseLeave(EEventSource* source) override;
    // Backspace and Delete delete the selection; other keys are not taken.
    int16_t Key(int16_t keyCode, int16_t modifiers) override;
    int16_t OnKey(int16_t keyCode, int16_t modifiers) { return Key(keyCode, modifiers); }
    // Clicks on the board picture or on an occupied hole: a rubber band
    // with Ctrl, else a wire dragged from a hole. Others go up.
    int16_t ItemClicked(CPoint16 point, EEventSource* source, int16_t modifiers) override;
    int16_t OnClick(CPoint16 point, EEventSource* source, int16_t modifiers)
    {
        return ItemClicked(point, source, modifiers);
    }
    // 1001 goes to every part, newest first, then to the wires.
    void Command(int16_t code, intptr_t parameter) override;
    void BeforeSlide() override;
    void AfterSlide() override;
    // Everything off the board (CallRefresh runs it).
    void RefreshScreen() override;
    void ClearAll() { RefreshScreen(); }

    // ---- holes ----
    CRect16 GetFrameRect() override;
    CPoint16 HoleOffset(CircuitBoardPosition hole) const;
    CPoint16 HoleToPoint(CircuitBoardPosition hole) override;
    int16_t SnapToHole(CPoint16 point, CircuitBoardPosition* hole) override;
    // The grid alone: no wire is asked (a record of many wires checks
    // each end).
    bool HasHole(CircuitBoardPosition hole) override;
    void AttachConnector(Connector* connector) override;
    void DetachConnector(Connector* connector) override;
    ENetWorkNode* FindHoleNode(CircuitBoardPosition hole) override;
    CircuitBoardConnectors* FindHoleConnectors(CircuitBoardPosition hole);
    int32_t CountConnectorsAt(CircuitBoardPosition hole);
    CircuitNode* GetCircuitNodeAt(CircuitBoardPosition hole) override;
    bool IsHoleMarked(CircuitBoardPosition hole) const { return mMarked.count(hole) != 0; }
    void MarkHole(CircuitBoardPosition hole) override;
    void ClearHoleMarks() override;
    void HighlightHole(CircuitBoardPosition hole) override;
    void UnhighlightHole() override;
    CircuitBoardPosition GetHighlightedHole() override { return mHighlighted; }
    void DrawHoleImage(CircuitBoardPosition hole, int16_t picture, CPoint16 offset);
    void EraseHoleImage(CircuitBoardPosition hole, int16_t picture, CPoint16 offset);
    // The holes the straight line passes exactly through, both ends
    // included, in order.
    static void ListHolesOnLine(CircuitBoardPosition from, CircuitBoardPosition to,
                                std::vector<CircuitBoardPosition>& out);
    void UpdateHoleHover(CPoint16 point);

    // ---- parts ----
    void AddPart(CircuitPart* part) override;
    void RemovePart(CircuitPart* part) override;
    int16_t GetLayer(int16_t which) override { return static_cast<int16_t>(mLayer + which); }
    int16_t ContainsItem(EVisualItem* item) override;
    int16_t FindOverlappingPart(CircuitBoardPart* part, int16_t sameLayer) override;
    CircuitPart* FindPartAt(CPoint16 point) override;
    // Newest first.
    const std::vector<CircuitPart*>& GetParts() const { return mParts; }
    bool HasPart(const CircuitPart* part) const;
    // The parts of the list take the places they had in `order` (newest
    // first); parts not in it keep theirs at the head. A group put back
    // after a refused drop is listed where it was, so the record is too.
    void RestorePartOrder(const std::vector<CircuitPart*>& order);

    // ---- the simulator ----
    CircuitAnalyzer* GetAnalyzer() override { return mAnalyzer.get(); }
    void SolveNow() override;

    // ---- views ----
    void ShowSchematic();
    void ShowReal();
    bool IsSchematic() const { return mSchematic != 0; }
    void ShowBoard();
    void HideBoard();
    // A new picture of the board (mode 1: the background, the wires, the
    // hole markers, the parts and the floaters, oldest first), owned by the
    // caller; -1 when none could be made.
    int16_t RenderToBitmap(int16_t mode);
    ConnectorLayer* GetConnectorLayer() const { return mConnectorLayer.get(); }
    int16_t GetRealBackground() const { return mRealBackground; }
    int16_t GetSchematicBackground() const { return mSchematicBackground; }

    // ---- floaters (newest first) ----
    void AddFloater(CircuitFloater* floater) override;
    void RemoveFloater(CircuitFloater* floater) override;
    // What a click on a placed floater and the pointer onto one do beyond
    // the floater's own answer: the lab's cards answer them (BoardCards.h
    // connects them); true when it was taken. Without answers, nothing.
    using FloaterAnswer = std::function<bool(CircuitFloater*)>;
    void SetFloaterAnswers(FloaterAnswer clicked, FloaterAnswer entered);
    bool FloaterClicked(CircuitFloater* floater) override;
    bool FloaterEntered(CircuitFloater* floater) override;
    const std::vector<CircuitFloater*>& GetFloaters() const { return mFloaters; }

    // ---- the board data record and undo (CircuitBoardRecord.cpp) ----
    bool IsModified() const { return mModified != 0; }
    void SetModified() { mModified = 1; }
    // A new writer in the slot holding the whole board: wires, parts and
    // probes, floaters, each oldest first.
    void SaveState(std::unique_ptr<DataWriter>& slot);
    // The record of an empty board.
    static void SaveEmptyState(std::unique_ptr<DataWriter>& slot);
    // Reads a board record: all of it or nothing. The record is read whole
    // and checked before anything is built, so one that is not a board's or
    // fails anywhere (cut short, an entry of no known length, a part, probe,
    // wire or floater refused) leaves the board untouched; should an item
    // still refuse what was checked, the board is put back as it was, bin
    // counts and the modified flag included. False in both cases; the
    // reason is traced and kept in GetLoadError.
    bool Load(const uint8_t* data, int32_t size, int16_t fromBin, int16_t keepOutOfBin, int16_t solve);
    // Load of a resource of the current module; false when it is missing.
    bool LoadResource(ResTag type, int16_t id, int16_t fromBin, int16_t keepOutOfBin, int16_t solve);
    const char* GetLoadError() const { return mLoadError; }
    // After a change: the current snapshot becomes the previous one and a
    // new one is written; nothing when the board is not modified.
    virtual void CommitUndoPoint();
    // Back to the previous snapshot (a second Undo, after the commit that
    // follows it, brings the change back).
    bool Undo();
    // Both snapshots become the board as it is now.
    void ResetUndo();
    const DataWriter* GetCurrentSnapshot() const { return mCurrentSnapshot.get(); }
    const DataWriter* GetPreviousSnapshot() const { return mPreviousSnapshot.get(); }
    // Whether the board holds one of our ready-made labs or ideas (as the
    // child may have changed it) rather than the child's own: their cards
    // bring the hand, the child's own keep the child's mode. Set by what
    // opens a lab; each snapshot keeps it with the board it holds, so Undo
    // brings it back with the board.
    void SetReadyMadeLab(bool readyMade) { mReadyMadeLab = readyMade; }
    bool IsReadyMadeLab() const { return mReadyMadeLab; }

    // ---- selection and wires (filled in by what builds on the board) ----
    // The rubber-band selection (CircuitBoardSelection.cpp).
    int16_t IsInSelection(CircuitBoardPart* part) override;
    int16_t IsWireInSelection(CircuitWire* wire) override;
    void ClearSelection() override;
    // Carries the selection from a press on one of its parts.
    void DragSelection(CPoint16 point) override;
    // Deletes the selection; 1 when something went.
    virtual int16_t DeleteSelection();
    // Tracks a rubber band from the point; 1 when something was taken.
    virtual int16_t TrackRubberBand(CPoint16 point);
    void HideSelectionFrame();
    void ShowSelectionFrame();
    CircuitBoardRectangularSelection* GetSelection() const { return mSelection.get(); }
    // Lays a new wire dragged from the hole; 1 when one was laid.
    virtual int16_t StartWire(CircuitBoardPosition hole);
    // A new connector came into a hole that a wire passes through.
    virtual void SplitWireAt(CircuitBoardPosition hole);
    void RemoveWiresBetweenPartHoles(CircuitPart* part) override;
    int16_t HasSelectedWireBetweenPartHoles(CircuitPart* part) override;
    CircuitWireLayout* GetWireLayout() const { return mWireLayout.get(); }

protected:
    // The wire section of the record: the count, then each wire oldest
    // first; a read refuses the whole section (holding no wire) when it
    // cannot take it. Without wires the count is 0 and only 0 is read.
    virtual void WriteWires(DataWriter& writer);
    virtual bool ReadWires(DataReader& reader);
    // A meter probe of the record (part kind 2); false when no meter reads
    // it.
    virtual bool ReadProbe(DataReader& reader, const SCircuitPartSignature& signature, int16_t fromBin);
    // What the wires, floaters and the selection add to the slides, the
    // views, the solutions and the clearing.
    virtual void UpdateWiresAfterSolution(SCircuitState* state);
    virtual void ShowWires(int16_t shown);
    virtual void SetWiresSchematic(int16_t schematic);
    virtual void DeleteAllWires();
    virtual void StampWires(int16_t picture);

private:
    // The whole record read into plain values before anything is built,
    // the board, the bin and the module files as they are: every id it
    // names is one the program has, every field one its item takes, every
    // section whole and nothing after them, and no wire that a part's legs
    // would cut or take away. False (mLoadError says why) otherwise.
    bool ReadContents(const uint8_t* data, int32_t size, SBoardContents& contents);
    bool ReadWireSection(DataReader& reader, SBoardContents& contents);
    // `data` and `size` are the record the reader reads a copy of: each
    // entry's own bytes are kept for the item that reads them.
    bool ReadPartSection(DataReader& reader, const uint8_t* data, int32_t size, SBoardContents& contents);
    bool ReadFloaterSection(DataReader& reader, SBoardContents& contents);
    bool CheckLegsAgainstWires(const SBoardContents& contents);
    // Builds what was read and checked; false (mLoadError says which) when
    // an item still refuses its entry.
    bool Build(const SBoardContents& contents, int16_t fromBin, int16_t keepOutOfBin);
    // The holes of the grid: no record holds more parts, or more floaters,
    // than that.
    int32_t CountHoles();
    bool IsBoardItem(EEventSource* source) const;
    void PaintHoleState(CircuitBoardPosition hole);
    // Full screen while open, the builder's work area while closed.
    CRect16 PartBounds() const;
    void StampItem(int16_t picture, EAnimation* item);

    int16_t mModified = 0;
    int16_t mSchematic;
    int16_t mRealBackground;
    int16_t mSchematicBackground;
    int16_t mLayer;
    int16_t mBallsShown;
    CPoint16 mCellSize;
    CPoint16 mHoleInset;
    CPoint16 mSnapMargin;
    std::unique_ptr<ConnectorLayer> mConnectorLayer;
    std::unique_ptr<CircuitWireLayout> mWireLayout;
    std::unique_ptr<CircuitAnalyzer> mAnalyzer;
    CircuitBoardPosition mHighlighted = kNoPosition;
    ENetWork mHoles;
    std::set<CircuitBoardPosition> mMarked;
    std::vector<CircuitPart*> mParts;
    std::vector<CircuitFloater*> mFloaters;
    FloaterAnswer mFloaterClicked;
    FloaterAnswer mFloaterEntered;
    std::unique_ptr<CircuitBoardRectangularSelection> mSelection;
    std::unique_ptr<DataWriter> mCurrentSnapshot;
    std::unique_ptr<DataWriter> mPreviousSnapshot;
    bool mReadyMadeLab = false;
    bool mCurrentSnapshotReadyMade = false;
    bool mPreviousSnapshotReadyMade = false;
    const char* mLoadError = "";
    // The picture the board slides as, while it is the background.
    int16_t mSlidePicture = -1;
    // The current director's pump stays locked while the board slides.
    std::unique_ptr<EPumpLock> mSlideLock;
};
