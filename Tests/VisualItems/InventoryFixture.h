// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A test inventory on the running engine: piles whose items are plain
// held bitmaps of a given size, a director that records the commands that
// reach it, and a vertical panel that records its hooks.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/BitmapRoutines.h"
#include "Visual/Base/EDirector.h"
#include "Visual/EAnimation.h"
#include "Visual/Inventory.h"
#include "Visual/InventoryGroup.h"
#include "Visual/InventoryItem.h"
#include "Visual/InventoryItemSupply.h"
#include "VisualEngine.h"

namespace inventorytest {

// The layer of the piles' pictures.
inline constexpr int16_t kPileLayer = 105;

// A held bitmap of one palette index.
inline int16_t Bitmap(int w, int h, uint8_t index)
{
    const int16_t id = NewBitmap(static_cast<int16_t>(w), static_cast<int16_t>(h), 1);
    FillBitmap(id, index, 0);
    return id;
}

// Items that count how many of them are alive.
class CountedItem : public InventoryItem {
public:
    explicit CountedItem(EAnimation* floater) : InventoryItem(floater) { ++sAlive; }
    ~CountedItem() override { --sAlive; }
    static inline int sAlive = 0;
};

inline EAnimation* NewFloater(CPoint16 at, int w, int h, uint8_t index = 7)
{
    return new EAnimation(nullptr, at, kPileLayer, Bitmap(w, h, index), 0, 0);
}

// A pile of w x h pictures of one colour.
class TestSupply : public InventoryItemSupply {
public:
    TestSupply(int16_t group, int16_t key, int16_t width, int16_t height, int16_t quantity, int16_t itemWidth = 10,
               int16_t itemHeight = 10, uint16_t alignment = kItemAlignLeft | kItemAlignTop)
        : InventoryItemSupply(group, key, width, height, alignment, quantity), mItemWidth(itemWidth),
          mItemHeight(itemHeight)
    {
    }
    InventoryItem* CreateItem(CPoint16 corner) override
    {
        ++made;
        return new CountedItem(NewFloater(corner, mItemWidth, mItemHeight));
    }
    EAnimation* TopFloater() const { return GetTopItem() ? GetTopItem()->GetFloater() : nullptr; }
    bool TopShown() const { return TopFloater() && TopFloater()->IsVisible(); }

    int made = 0;

private:
    int16_t mItemWidth;
    int16_t mItemHeight;
};

// Keeps every command that reaches it.
class CommandLog : public EDirector {
public:
    CommandLog() : EDirector(nullptr) {}
    void Command(int16_t code, intptr_t parameter) override { commands.emplace_back(code, parameter); }
    int Count(int16_t code) const
    {
        int n = 0;
        for (const auto& c : commands)
            n += c.first == code ? 1 : 0;
        return n;
    }
    std::vector<std::pair<int16_t, intptr_t>> commands;
};

inline intptr_t Param(InventoryItemSupply* s) { return reinterpret_cast<intptr_t>(s); }

// A vertical panel that writes down its hooks: each scroll step with the
// tick it came at.
class TestInventory : public VerticalInventory {
public:
    using VerticalInventory::VerticalInventory;
    void Scrolled(int16_t delta) override
    {
        steps.push_back(delta);
        stepTicks.push_back(TickCount());
    }
    void ActiveGroupChanging(int16_t old) override { hooks.push_back("changing " + std::to_string(old)); }
    void ActiveGroupChanged(int16_t id) override { hooks.push_back("changed " + std::to_string(id)); }
    void LayoutChanged() override { hooks.push_back("layout"); }
    void UpScrollReleased() override { hooks.push_back("up released"); }
    void DownScrollReleased() override { hooks.push_back("down released"); }

    std::vector<int16_t> steps;
    std::vector<uint32_t> stepTicks;
    std::vector<std::string> hooks;
};

using Fixture = visualtest::Engine;

} // namespace inventorytest
