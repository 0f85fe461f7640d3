// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A straight wire between two holes of the board: a circuit part with two
// connectors (terminals 1 and 2) and one resistor whose value grows with
// the wire's length. Its layout owns it, draws it into the shared wire
// picture and, while the electron balls are on, lets it draw itself as a
// chain of balls creeping along it at a pace set by its current.
#include <cstdint>
#include <vector>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"
#include "Foundation/CircuitBoardPosition.h"
#include "Foundation/EWeakRef.h"
#include "Ruvuzivi/Parts/CircuitPart.h"
#include "Ruvuzivi/Simulator/ResistorModel.h"

class CircuitWireLayout;
class DataWriter;

// Bytes of one wire in lab data: type, variant, both ends' row and column,
// the selection state.
inline constexpr int32_t kWireRecordSize = 14;
// The wire pictures' pixels are drawn only this near a wire's two ends.
inline constexpr int16_t kWireDirtyMargin = 9;
// Ball pictures: moving the way the electrons flow and the other way, in
// the two views; and their size and spacing along a wire.
inline constexpr int16_t kBallElectronReal = 67;
inline constexpr int16_t kBallElectronSchematic = 69;
inline constexpr int16_t kBallReverseReal = 65;
inline constexpr int16_t kBallReverseSchematic = 66;
inline constexpr int16_t kBallSize = 5;
inline constexpr int16_t kBallSpacing = kBallSize + 2;
// Below this current (amperes) a wire shows its plain line.
inline constexpr double kBallLeastCurrent = 0.01;

// The holes the straight line from `from` to `to` passes exactly through,
// both ends included, in order.
std::vector<CircuitBoardPosition> ListWireHoles(CircuitBoardPosition from, CircuitBoardPosition to);

// The step period of the balls in ticks for a current (its magnitude): 50
// up to 0.1 A, falling in even steps to 1 at 10 A and above.
int32_t BallStepPeriod(double current);

// The drawing tables: the colour by type and the width by variant. Types
// and variants the tables do not hold draw as their entry 0.
int16_t WireColourOf(int16_t type);
int16_t WireWidthOf(int16_t variant);

// A wire's line from one point of the picture to another, in the colour of
// its type (the ink colour in the schematic view) and the width of its
// variant, within the clip (picture coordinates).
void DrawWireStroke(int16_t picture, CPoint16 from, CPoint16 to, int16_t type, int16_t variant, int16_t schematic,
                    const CRect16& clip);

// Trackable: a press on a wire waits for a drag, and the ticks of that
// wait may delete it.
class CircuitWire final : public CircuitPart, public ETrackable {
public:
    // Between two holes of the layout's board, with the resistance per
    // pixel of the record; goes on the board at once.
    CircuitWire(CircuitWireLayout* layout, CircuitBoardPosition first, CircuitBoardPosition second,
                const uint8_t* resistorRecord, int16_t type, int16_t variant);
    // Off the board first, while the resistor still exists.
    ~CircuitWire() override;

    void Attach(CircuitBoardPort* board) override;
    void Detach() override;
    // The wire rect's top-left corner on screen.
    CPoint16 GetPartPosition() override;
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node, int16_t terminal) override;

    void Write(DataWriter* writer) const;
    void GetEnds(CircuitBoardPosition* first, CircuitBoardPosition* second) const;
    CircuitBoardPosition FirstHole() const { return mPath.front(); }
    CircuitBoardPosition SecondHole() const { return mPath.back(); }
    // An inner hole of the path (never an end).
    bool PassesThrough(CircuitBoardPosition hole) const;
    // Within the tolerance of the line, not within 4 pixels of an end
    // (those belong to the holes); the point relative to the wire layer.
    bool IsNear(CPoint16 point, int16_t tolerance) const;

    // Into the wire picture; the clip in its coordinates, or the whole
    // picture for the whole-screen rectangle.
    void DrawPlain(int16_t picture, int16_t schematic, const CRect16& clip);
    void DrawBalls(int16_t picture, int16_t schematic, int16_t mode, const CRect16& clip);
    // The kind of drawing it had last.
    void Draw(int16_t picture, int16_t schematic, int16_t mode, const CRect16& clip);
    // One step of the electron balls at the tick: a wire carrying too
    // little current is drawn plain.
    void StepElectronBall(uint32_t now, int16_t picture, int16_t schematic, int16_t mode);
    // The step without the drawing: whether the wire then shows balls
    // (else its plain line), the balls' phase moved on when their time came.
    bool AdvanceElectronBall(uint32_t now);

    // Terminal 1's potential minus terminal 2's, and the current through it.
    double GetVoltage() const { return mResistor.GetVoltage(); }
    double GetCurrent() const { return mResistor.GetCurrent(); }
    const ResistorModel& GetResistor() const { return mResistor; }
    // The wire rect grown by the margin on every side, in layer coordinates.
    CRect16 GetDirtyRect() const;
    CPoint16 GetFirstEnd() const { return mFirstEnd; }
    CPoint16 GetSecondEnd() const { return mSecondEnd; }
    int16_t GetType() const { return mType; }
    int16_t GetVariant() const { return mVariant; }
    int16_t BallsDrawn() const { return mBallsDrawn; }
    CPoint16 GetBallPhase() const { return mBallPhase; }
    uint32_t GetLastBallStep() const { return mLastBallStep; }
    const std::vector<CircuitBoardPosition>& GetPath() const { return mPath; }
    CircuitWireLayout* GetLayout() const { return mLayout; }

private:
    int16_t mBallsDrawn = 0;
    uint32_t mLastBallStep = 0;
    CPoint16 mBallPhase{0, 0};
    CircuitWireLayout* mLayout;
    CRect16 mRect;
    CPoint16 mFirstEnd;
    CPoint16 mSecondEnd;
    int16_t mType;
    int16_t mVariant;
    ResistorModel mResistor;
    std::vector<CircuitBoardPosition> mPath;
};
