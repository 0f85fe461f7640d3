// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The board's rubber-band selection: with Ctrl the child spans a band over
// the board, and the parts inside it (but none whose own selection state
// is set, as Alt+click locks them) become one group, framed by crawling
// dashes, with the wires lying inside it. The group is carried to other holes together, goes back when it
// does not fit, and is deleted when dropped off the board.
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Core/CPoint16.h"
#include "Foundation/EWeakRef.h"
#include "Visual/EDragRectangularSelection.h"

class CircuitBoard;
class CircuitBoardPart;
class CircuitPart;
class CircuitWire;
class CircuitWireDragEditor;

inline constexpr int16_t kSelectionColour1 = 14;
inline constexpr int16_t kSelectionColour2 = 15;
inline constexpr int16_t kSoundSelectionPickUp = 984;
inline constexpr int16_t kSoundSelectionDrop = 985;
inline constexpr int16_t kSoundSelectionRefused = 978;

class CircuitBoardRectangularSelection : public EDragRectangularSelection {
public:
    explicit CircuitBoardRectangularSelection(CircuitBoard* board);
    ~CircuitBoardRectangularSelection() override;

    // The parts of the board inside the band, oldest first; 0 (no frame)
    // when there are none. The frame is fitted round what was taken.
    int16_t AcceptRect(const CRect16& rect) override;
    // The group leaves the board to be carried; the circuit is solved
    // without it.
    int16_t CanDrag() override;
    int16_t DragStepQuick() override;
    // On free holes: the group settles there. Off the board: it is
    // deleted. Elsewhere: refused (the caller puts it back).
    int16_t AcceptDrop() override;

    // Carries the group from the press; a refused drop puts every part back
    // on the holes it left.
    int16_t Drag();
    bool Holds(const CircuitBoardPart* part) const;
    bool HoldsWire(const CircuitWire* wire) const;
    CircuitWireDragEditor* GetWireDragEditor() const { return mWires.get(); }
    // The parts go back to the bin (or are deleted); the frame goes. 1
    // when there was a selection.
    int16_t DeleteSelection();
    void ClearSelection();
    // The parts still there, oldest first.
    std::vector<CircuitBoardPart*> GetParts() const;
    bool IsDropAllowed() const { return mDropAllowed != 0; }
    // A part that leaves the board by itself leaves the group.
    void Forget(const CircuitBoardPart* part);

private:
    CPoint16 FrameCorner() const;
    void FitFrame();
    void MarkPendingHoles();
    void MoveParts(CPoint16 delta, bool test);

    void DropWires();

    int16_t mIncludeSelected = 0;
    int16_t mDropAllowed = 0;
    CircuitBoard* mBoard;
    CPoint16 mLastCorner{0, 0};
    std::unique_ptr<CircuitWireDragEditor> mWires;
    // Checked: a part may go (deleted, given back) while it is selected.
    std::vector<EWeakRef<CircuitBoardPart>> mParts;
    // The board's list when the group was picked up.
    std::vector<CircuitPart*> mOrderBefore;
};
