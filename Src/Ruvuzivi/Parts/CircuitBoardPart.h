// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A circuit part with a picture: drawn, hovered and dragged as a film
// strip, it snaps every connector to a hole when dropped, writes its
// placement record, switches between its real and schematic picture and
// writes its help text into the lab's help line.
#include <cstdint>
#include <functional>

#include "Foundation/CircuitBoardPosition.h"
#include "Foundation/SCircuitPartSignature.h"
#include "Ruvuzivi/Parts/CircuitPart.h"
#include "Visual/Base/CString2.h"
#include "Visual/EFilmStrip.h"
#include "Visual/EHelpMessageDisplay.h"

class DataReader;
class DataWriter;
namespace partrec {
struct SPartAppearance;
}

// Drop states of the last drop test.
inline constexpr int32_t kDropAccepted = 0;
inline constexpr int32_t kDropRefused = 1;   // inside the board, refused
inline constexpr int32_t kDropOutside = 2;   // outside the board

// Cursors of the lab's cursor set the parts show.
inline constexpr int16_t kCursorDefault = 0;
inline constexpr int16_t kCursorCopy = 73;     // Control over a part that can be copied
inline constexpr int16_t kCursorLocked = 74;   // over a selected part
inline constexpr int16_t kCursorDelete = 75;   // delete mode
inline constexpr int16_t kCursorMove = 76;     // the plain move cursor
inline constexpr int16_t kCursorCarry = 81;    // carrying a part
inline constexpr int16_t kCursorRotate = 84;   // rotate mode

// Sounds of handling parts.
inline constexpr int16_t kSoundToBin = 920;
inline constexpr int16_t kSoundRefused = 978;
inline constexpr int16_t kSoundPickUp = 984;
inline constexpr int16_t kSoundPlace = 985;
inline constexpr int16_t kSoundDeleteSchematic = 986;
inline constexpr int16_t kSoundDeleteReal = 987;

// The command a part placed from the bin sends its owner, the part as
// parameter.
inline constexpr int16_t kCmdPartPlacedFromBin = 1015;

// Plays a handling sound without waiting for it. Tests may watch them.
void PlayPartSound(int16_t soundId);
void SetPartSoundRecorder(std::function<void(int16_t soundId)> recorder);

// Bytes of the board-part placement record.
inline constexpr int32_t kBoardPartRecordSize = 6;
// Bytes of a part signature in lab data.
inline constexpr int32_t kSignatureFileSize = 4;

class CircuitBoardPart : public CircuitPart, public EFilmStrip, public EHelpMessageWriter {
public:
    CircuitBoardPart(EDirector* owner, const CString2& name, SCircuitPartSignature signature, CPoint16 position,
                     const SFilmStripDescriptor& descriptor, int16_t layer, int16_t schematicShown, int16_t row,
                     int16_t column);
    ~CircuitBoardPart() override;

    // Slot 1: the board lists the part and drops the loose wires between
    // its holes. Slot 2: the board forgets it.
    void Attach(CircuitBoardPort* board) override;
    void Detach() override;
    // Image slots: the pointer's enter, within and leave; a click near a
    // terminal of a part on the board is the hole's; the click of the edit
    // modes; the drag's start, steps and end.
    void MouseEnter(CPoint16 point) override;
    void MouseWithin(CPoint16 point) override;
    void MouseLeave() override;
    int16_t IsClickableAt(CPoint16 point, int16_t loose) override;
    int16_t Click(CPoint16 point, int16_t modifiers) override;
    int16_t CanDrag() override;
    int16_t DragStepQuick() override;
    int16_t AcceptDrop() override;

    // Slot 11: the cursor by edit mode.
    virtual void UpdateCursor(CPoint16 point);

    // The part follows the pointer from the bin or across the board until
    // the button comes up, and lands on free holes, goes back to where it
    // came from, or back to its bin. 1 when the drop was accepted; 0 also
    // when the drag's ticks deleted the part (nothing of it is touched
    // then).
    int16_t Drag();

    // Slot 5: the picture's location.
    CPoint16 GetPartPosition() override { return GetLocation(); }
    // Slot 9: row 0 of the present column.
    void ResetImage() override;

    // Slot 12: no other part of the layer lies under the picture.
    virtual int16_t IsDropSpotFree() = 0;
    // Slot 13: moves the picture so the first connector sits on its
    // pending hole, then onto the board; false when it could not go on.
    virtual bool SettleOnBoard();
    // Slot 14: the help line's text.
    virtual void DescribeHelp() = 0;
    // Slots 15 and 16: the picture's schematic or real cell.
    virtual void ShowSchematicFrame() = 0;
    virtual void ShowRealFrame() = 0;
    // Slot 17: the placement record.
    virtual void Write(DataWriter* writer);
    // Slot 18.
    virtual void UpdateBinItem();
    // Slot 19: back to the bin the part came from.
    virtual void ReturnToBin() = 0;
    // Slot 20: the picture joins the board's part layer.
    virtual void SetLayerOnBoard(CircuitBoardPort* board);
    // Slots 21 and 22.
    virtual int16_t CanDuplicate();
    virtual CircuitBoardPart* Duplicate();

    CString2 GetName() const { return mName; }
    const SCircuitPartSignature& GetSignature() const { return mSignature; }
    int16_t IsSchematicShown() const { return mSchematicShown; }
    void ShowSchematic();
    void ShowReal();
    // The picture follows the first connector's hole after the board moved.
    void AlignToHoles();

    // Snaps every connector to a hole of the board and makes them pending
    // with the board: false (nothing pending) when one finds no hole, when
    // a part on the board would stay on the same hole, or when a selected
    // wire joins two of its holes.
    bool PrepareDrop(CircuitBoardPort* board);
    // Sets the drop state; true when accepted.
    bool TryDrop(CircuitBoardPort* board);
    void MarkPendingHoles();
    int32_t GetDropState() const { return mDropState; }
    void SetDropState(int32_t state) { mDropState = state; }

    // Off the board and hidden at once; given back to its bin, or deleted
    // when it has no owner, after the current event (its own handlers are
    // still running). Deleted meanwhile with its bin, it is forgotten.
    void RemoveFromBoard();
    // 20 ticks shown, 10 hidden.
    void StartBlinking(int32_t startTick);

    // One entry of the board's part section: the signature in file form,
    // then slot 17.
    void WriteWithSignature(DataWriter* writer);

    // The connector farthest from the point (the first of equals); null
    // for a part without connectors.
    Connector* FindPivotConnector(CPoint16 point) const;

    // The helper the parts write their help line with: name, ": ", value.
    void WriteHelpLine(const CString2& value);
    // "<name>: <words>" for a part with no value to show, the words from the
    // part-words list (the name alone where the list lacks them).
    void WriteHelpWords(int16_t entry);

private:
    int16_t mSchematicShown;
    CString2 mName;
    SCircuitPartSignature mSignature;
    int32_t mDropState = kDropRefused;
};

// Reads the 6-byte board-part record (swapped as the reader says): the
// picture position that puts the appearance's first connector on the
// recorded hole, and the selection word. False for a record that is cut
// short, names a hole of negative row or column, or an appearance without
// connectors.
// Whether the board has that hole; `point` receives where it is.
bool BoardHasHole(CircuitBoardPort* board, CircuitBoardPosition hole, CPoint16* point);
bool ReadBoardPartPlacement(DataReader* reader, CircuitBoardPort* board, const partrec::SPartAppearance& appearance,
                            CPoint16* position, int16_t* selection, CircuitBoardPosition* hole = nullptr);
