// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A board part that turns in quarter turns: its picture changes between
// the two sheets of its rotation images, its terminals turn with it, and
// it writes the 8-byte placement record.
#include <cstdint>
#include <vector>

#include "Ruvuzivi/Parts/CircuitBoardPart.h"
#include "Ruvuzivi/Parts/SRotationImages.h"

// Bytes of the rotateable placement record.
inline constexpr int32_t kPartRecordSize = 8;

class CircuitRotateablePart : public CircuitBoardPart {
public:
    // An angle that is no quarter turn starts at 0; one whose picture the
    // files lack, a quarter turn on.
    CircuitRotateablePart(EDirector* owner, CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown,
                          const CString2& name, SCircuitPartSignature signature, const SRotationImages& images);

    // Slot 4: the offset given for 0 degrees, turned to the present angle.
    Connector* CreateConnector(int16_t id, int16_t terminal, CPoint16 offset) override;
    // Slot 12: the pending board has no other part of the layer under it.
    int16_t IsDropSpotFree() override;
    void ShowSchematicFrame() override;
    void ShowRealFrame() override;
    // Slot 17: row and column of the first connector's hole, the angle and
    // the selection word.
    void Write(DataWriter* writer) override;
    // Rotate mode: the hole the part would turn about is highlighted while
    // the pointer is over it, and a press turns it there (or, in the bin,
    // turns the angle of its supply's new parts). Other modes: the board
    // part's.
    void UpdateCursor(CPoint16 point) override;
    void MouseEnter(CPoint16 point) override;
    void MouseWithin(CPoint16 point) override;
    void MouseLeave() override;
    int16_t Click(CPoint16 point, int16_t modifiers) override;
    // Image slot 20: TurnBy, then one engine update.
    void Rotate(int16_t step) override;
    // Slot 23: re-seat after a turn, keeping the pivot terminal (the first
    // connector when none is set) on its screen point, and test the drop.
    virtual void Rotate(int16_t oldAngle, int16_t newAngle);

    int16_t GetAngle() const { return mAngle; }
    // Any multiple of 90 (negative or past a full turn) is brought to 0 to
    // 270; false, and nothing changed, for any other angle and for one whose
    // picture a damaged module file lacks. Setting the present angle
    // changes nothing. Turns aim on from the angle: the part takes the aim
    // when the files hold its picture, and otherwise stays, keeping the aim
    // (a drag round a part missing a sheet turns it half turns).
    bool SetAngle(int32_t angle);
    bool TurnBy(int32_t step);

    int16_t GetImageId() const { return mImages.GetImageId(); }
    void SetImageId(int16_t id);
    const SRotationImages& GetRotationImages() const { return mImages; }

    Connector* GetPivot() const { return mPivot; }
    void SetPivot(Connector* pivot) { mPivot = pivot; }

protected:
    void ApplyAngle(int16_t oldAngle, int16_t newAngle);

private:
    bool IsRotateHover() const;
    void HighlightPivot(CPoint16 point);
    int16_t TurnOnBoard(CPoint16 point);

private:
    int16_t mAngle = 0;
    // How far past the angle the turns of a drag aim, at an angle whose
    // picture the files lack.
    int16_t mAimAhead = 0;
    Connector* mPivot = nullptr;
    SRotationImages mImages;
};

// Reads the 8-byte rotateable record (swapped as the reader says): the
// picture position that puts the appearance's first connector, turned to
// the recorded angle, on the recorded hole, the angle and the selection
// word. False for a record cut short, an angle that is no quarter turn, a
// negative row or column, or an appearance without connectors.
bool ReadPartPlacement(DataReader* reader, CircuitBoardPort* board, const partrec::SPartAppearance& appearance,
                       int16_t* angle, int16_t* selection, CPoint16* position, CircuitBoardPosition* hole = nullptr);
// The holes the legs of a part of the appearance go into when its picture
// stands at `position`, turned by `angle`, in the appearance's order. False
// when a leg is over no hole of the board.
bool PlacedLegHoles(CircuitBoardPort* board, const partrec::SPartAppearance& appearance, CPoint16 position,
                    int16_t angle, std::vector<CircuitBoardPosition>* holes);
