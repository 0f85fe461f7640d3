// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A terminal of a circuit part: where on the part's picture it is, and the
// hole of the board it sits in (or the hole a drop test chose for it).
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Foundation/CircuitBoardPosition.h"
#include "Foundation/ENetWorkConnector.h"

class CircuitNode;
class CircuitPart;

class Connector : public ENetWorkConnector {
public:
    Connector(int16_t id, int16_t terminal, CircuitPart* part, CPoint16 offset);

    int16_t GetId() const { return mId; }
    int16_t GetTerminalIndex() const { return mTerminal; }
    CPoint16 GetOffset() const { return mOffset; }
    void SetOffset(CPoint16 offset) { mOffset = offset; }

    // The owning part; null when the router is something else.
    CircuitPart* GetOwnerPart() const;
    // The owner's position plus the offset.
    CPoint16 GetBoardPoint() const;

    CircuitBoardPosition GetHolePosition() const { return mHole; }
    CircuitBoardPosition GetPendingHole() const { return mPendingHole; }
    void SetPendingHole(CircuitBoardPosition hole) { mPendingHole = hole; }
    bool HasPendingHole() const { return mPendingHole != kNoPosition; }
    // The owner's board marks the pending hole.
    void MarkPendingHole();
    // Leaves the present hole, then joins the pending one through the
    // owner's board; nothing pending afterwards.
    void AttachToHole();
    void DetachFromHole();
    // From the board point to the pending hole's point; (0, 0) without one.
    CPoint16 GetOffsetToPendingHole() const;

    // The hole's node reports the simulator node through these; they pass
    // it on to the owner under this terminal's index.
    void ConnectTerminal(CircuitNode* node);
    void DisconnectTerminal(CircuitNode* node);
    // While a part is being deleted its terminals are gone: the connector
    // leaves its hole without calling the owner.
    void SetOwnerGone() { mOwnerGone = true; }

    // False for owners on different boards (or none). Through holes: the
    // board's simulator nodes at the two holes are joined. Otherwise: the
    // hole nodes the connectors are attached to are joined through parts.
    int16_t IsConnectedTo(Connector* other, int16_t throughHoles) const;

private:
    int16_t mId;
    int16_t mTerminal;
    CPoint16 mOffset;
    CircuitBoardPosition mHole = kNoPosition;
    CircuitBoardPosition mPendingHole = kNoPosition;
    bool mOwnerGone = false;
};
