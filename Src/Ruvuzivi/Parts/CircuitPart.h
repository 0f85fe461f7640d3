// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything on the lab board that has electrical terminals: the parts of
// the inventory, the wires and the meter probes. A device of the
// connectivity graph whose terminals are Connectors; joining the board puts
// each connector on its hole's node, and the board tells the part which
// simulator node each terminal touches.
#include <cstdint>
#include <vector>

#include "Engine/Core/CPoint16.h"
#include "Foundation/ENetWorkRouter.h"

class CircuitBoardPort;
class CircuitNode;
class Connector;
struct SCircuitState;

// Selection words: lab data may carry -1, "no selection state".
inline constexpr int32_t kNotSelected = 0;
inline constexpr int32_t kSelected = 1;
inline constexpr int32_t kNoSelectState = -1;

class CircuitPart : public ENetWorkRouter {
public:
    CircuitPart();
    // A part still on its board leaves it first (its list and its holes
    // keep nothing of it); the connectors go with the router. Concrete parts
    // take themselves off in their own destructors, while their models
    // still exist; this is the last safety.
    ~CircuitPart() override;

    // Slot 1: joins the board's lists and the analyzer.
    virtual void Attach(CircuitBoardPort* board) = 0;
    // Slot 2: the reverse of Attach.
    virtual void Detach() = 0;
    // Slot 3: after the part left the board.
    virtual void OnRemovedFromBoard();
    // Slot 4: a connector owned by the part.
    virtual Connector* CreateConnector(int16_t id, int16_t terminal, CPoint16 offset);
    // Slot 5: the point the connector offsets start from.
    virtual CPoint16 GetPartPosition() = 0;
    // Slots 6 and 7: a terminal touches or lets go of a simulator node.
    virtual void ConnectTerminal(CircuitNode* node, int16_t terminal) = 0;
    virtual void DisconnectTerminal(CircuitNode* node, int16_t terminal) = 0;
    // Slot 8: after every solution of the board's analyzer.
    virtual void UpdateAfterSolution(SCircuitState* state);
    // Slot 9: back to the picture's first row.
    virtual void ResetImage();
    // Slot 10.
    virtual int16_t IsBroken();

    // The first connector: the anchor of placement records. Null when the
    // part has none.
    Connector* FirstConnector() const;
    // The connectors in creation order.
    std::vector<Connector*> ConnectorList() const;

    CircuitBoardPort* GetBoard() const { return mBoard; }
    void SetPendingBoard(CircuitBoardPort* board) { mPendingBoard = board; }
    CircuitBoardPort* GetPendingBoard() const { return mPendingBoard; }
    int16_t IsOnBoard() const { return mOnBoard; }

    // 1: onto the pending board, every connector on its pending hole. Only
    // a part off the board with a pending board and a pending hole for
    // every connector goes on; otherwise nothing changes and the answer is
    // false. 0: off the board (false, and no slot called, when it is not
    // on one).
    bool SetOnBoard(int16_t flag);
    // Drops the pending board and every connector's pending hole.
    void ClearPending();

    int32_t GetSelectState() const { return mSelection; }
    void SetSelected(int32_t selection) { mSelection = selection; }
    void Select() { mSelection = kSelected; }
    void ToggleSelected() { mSelection = mSelection == kNotSelected ? kSelected : kNotSelected; }
    bool IsSelected() const { return mSelection == kSelected; }
    bool HasNoSelectState() const { return mSelection == kNoSelectState; }

private:
    CircuitBoardPort* mBoard = nullptr;
    CircuitBoardPort* mPendingBoard = nullptr;
    int16_t mOnBoard = 0;
    int32_t mSelection = kNotSelected;
};
