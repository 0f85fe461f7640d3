// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An item that covers a rect and draws nothing: hit exactly inside the
// rect, loosely two pixels around it, never while hidden. Tests derive the
// recording they need.
#include <cstdint>
#include <string>
#include <utility>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"
#include "Visual/Base/EDirector.h"
#include "Visual/EVisualItem.h"

namespace visualtest {

// The derived item joins its layer (SetLayer) in its own constructor, where
// its own StackBefore is the one the layer list calls.
class BoxItem : public EVisualItem {
public:
    BoxItem(std::string name, EDirector* owner, CRect16 box) : EVisualItem(owner, 1), mName(std::move(name)), mBox(box)
    {
    }
    void UpdateClipping() override {}
    void StackBefore(EVisualItem*) override {}
    CPoint16 GetLocation() override { return CPoint16(mBox.left, mBox.top); }
    void Invalidate() override {}
    int16_t WaitUntilDone() override { return 1; }
    int16_t HitTest(CPoint16 p, int16_t loose) override
    {
        if (!IsVisible())
            return 0;
        CRect16 r = mBox;
        if (loose)
            r.Inset(CPoint16(-2, -2));
        return r.Contains(p) ? 1 : 0;
    }
    void AddScanTarget(CPoint16, int16_t) override {}

    std::string mName;
    CRect16 mBox;
};

} // namespace visualtest
