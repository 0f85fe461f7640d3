// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the parts ask of the lab around the board: the edit mode of the
// edit-mode palette and the board being worked on. The lab's module
// connects itself here; without it the mode is 0 (move) and there is no
// current board.
#include <cstdint>

class CircuitBoardPort;

inline constexpr int16_t kEditModeMove = 0;
inline constexpr int16_t kEditModeRotate = 1;
inline constexpr int16_t kEditModeOperate = 2;
inline constexpr int16_t kEditModeDelete = 3;

class CircuitLabPort {
public:
    virtual ~CircuitLabPort() = default;
    virtual int16_t GetEditMode() = 0;
    virtual void SetEditMode(int16_t mode) = 0;
    virtual CircuitBoardPort* GetCurrentBoard() = 0;
};

// The lab the parts use (null: none).
void SetCircuitLabPort(CircuitLabPort* port);
CircuitLabPort* GetCircuitLabPort();

// Through the port; mode 0 and no board without one.
int16_t GetEditMode();
void SetEditMode(int16_t mode);
CircuitBoardPort* GetCurrentBoard();
