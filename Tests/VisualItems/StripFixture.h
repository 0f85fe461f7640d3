// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Film strips and buttons on the running test engine: the visual layer's
// idle list is the test's own, and the module tick plays a script of
// pointer events by tick. Grid pictures are
// made in memory with each cell of its own palette index, so what the
// screen shows names the cell.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Engine/Display/BitmapRoutines.h"
#include "Platform/Input.h"
#include "Visual/Base/EIdleList.h"
#include "VisualEngine.h"

namespace striptest {

// The index of cell (r, c): 40 + 10 r + c.
constexpr uint8_t CellIndex(int row, int column) { return static_cast<uint8_t>(40 + 10 * row + column); }

// Pointer events due at a tick, played by the module tick.
struct ScriptStep {
    uint32_t tick;
    // Probe records the screen's index at the point instead.
    enum Kind { Move, Down, Up, Probe } kind;
    int x, y;
};

class Engine : public visualtest::Engine {
protected:
    void SetUp() override;
    void TearDown() override;

    // A grid picture held in memory, cell (r, c) all of CellIndex(r, c).
    int16_t MakeGrid(int rows, int columns, int width, int height);
    // The same with each pixel (x, y) of cell (r, c) from the function
    // (0 = transparent).
    template <typename F>
    int16_t MakeGridShaped(int rows, int columns, int width, int height, F pixel)
    {
        const int16_t id = NewBitmap(static_cast<int16_t>(columns * width), static_cast<int16_t>(rows * height), 1);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        if (const uint8_t v = pixel(r, c, x, y))
                            FillBitmapRect(id,
                                           CRect16(c * width + x, r * height + y, c * width + x + 1,
                                                   r * height + y + 1),
                                           v, 0);
        return id;
    }

    void Ticks(int n) { Tick(n); }
    uint8_t ScreenAt(int x, int y) { return Work(x, y); }

    // Pointer scripting, by ticks from now.
    void At(uint32_t ticksFromNow, ScriptStep::Kind kind, int x, int y);
    // The button goes down at the point now.
    void PressAt(int x, int y);

    void RunScript();

    std::vector<ScriptStep> mScript;
    std::vector<uint8_t> mProbes;
    EIdleList idleList;
    EIdleList* mPreviousList = nullptr;
};

} // namespace striptest
