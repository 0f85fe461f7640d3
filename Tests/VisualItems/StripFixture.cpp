// SPDX-License-Identifier: GPL-3.0-or-later
#include "StripFixture.h"

#include <algorithm>

#include "Platform/VirtualKeys.h"

namespace striptest {

void Engine::SetUp()
{
    // The list that was current is kept so TearDown can put it back; idleList is a member and dies
    // with the fixture.
    mPreviousList = EIdleList::SetCurrent(&idleList);
    visualtest::Engine::SetUp();
    visualtest::gTick = [this] { RunScript(); };
}

void Engine::TearDown()
{
    // The hook captures this, so it goes first: no leftover step can play during the base
    // teardown.
    visualtest::gTick = nullptr;
    mScript.clear();
    visualtest::Engine::TearDown();
    platform::ReleaseAllKeys();
    EIdleList::SetCurrent(mPreviousList);
}

int16_t Engine::MakeGrid(int rows, int columns, int width, int height)
{
    const int16_t id = NewBitmap(static_cast<int16_t>(columns * width), static_cast<int16_t>(rows * height), 1);
    // With 10 x 8 cells, cell (1, 2) fills columns 20 to 29 and rows 8 to 15 with index 52. An
    // eleventh column would repeat the next row's indices.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            FillBitmapRect(id, CRect16(c * width, r * height, (c + 1) * width, (r + 1) * height), CellIndex(r, c), 0);
    return id;
}

void Engine::At(uint32_t ticksFromNow, ScriptStep::Kind kind, int x, int y)
{
    mScript.push_back({TickCount() + ticksFromNow, kind, x, y});
    // The signed difference keeps order across a counter wrap: 0xFFFFFFFE minus 3 gives -5, so it
    // sorts first. Steps sharing a tick keep the order they were added.
    std::stable_sort(mScript.begin(), mScript.end(), [](const ScriptStep& a, const ScriptStep& b) {
        return static_cast<int32_t>(a.tick - b.tick) < 0;
    });
}

void Engine::PressAt(int x, int y)
{
    platform::SetMousePosition(x, y);
    platform::InjectLeftButton(x, y, true);
    platform::ClearEvents();
}

void Engine::RunScript()
{
    const uint32_t now = TickCount();
    // Overdue steps play too, so a skipped tick loses none.
    while (!mScript.empty() && static_cast<int32_t>(now - mScript.front().tick) >= 0) {
        const ScriptStep step = mScript.front();
        mScript.erase(mScript.begin());
        if (step.kind == ScriptStep::Probe) {
            mProbes.push_back(ScreenAt(step.x, step.y));
            continue;
        }
        platform::SetMousePosition(step.x, step.y);
        if (step.kind == ScriptStep::Down)
            platform::InjectLeftButton(step.x, step.y, true);
        else if (step.kind == ScriptStep::Up)
            platform::InjectLeftButton(step.x, step.y, false);
    }
}

} // namespace striptest
