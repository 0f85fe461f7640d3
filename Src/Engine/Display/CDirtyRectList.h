// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The screen rectangles still to be drawn. What is added is clipped to the
// screen and merged with whatever it overlaps (touching edges stay apart),
// so the list never holds an empty rectangle or two that overlap, and no
// pixel is composed twice in one update. The newest rectangle comes first.
#include <cstdint>
#include <list>

#include "Engine/Display/SRect.h"

class CDirtyRectList {
public:
    using List = std::list<SRect>;

    explicit CDirtyRectList(int32_t screenWidth = 640, int32_t screenHeight = 480)
        : mScreen{0, 0, screenWidth, screenHeight}
    {
    }

    void SetScreenSize(int32_t width, int32_t height) { mScreen = {0, 0, width, height}; }
    const SRect& GetScreen() const { return mScreen; }

    // A copy of r, clipped to the screen and merged; nothing when empty.
    void Add(const SRect& r);
    // Takes r as it is (not clipped): nothing when empty; else merged and
    // put first. False when nothing was added.
    bool AddHead(SRect r);
    // Grows r by every listed rectangle it overlaps, removing those.
    void MergeOverlapping(SRect& r);
    void ClipTo(const SRect& c);
    void Subtract(const SRect& s);
    void Clear() { mRects.clear(); }
    // Replaces the list by the union of its rectangles (clipped to the
    // screen) and returns the union unclipped.
    SRect Collapse();
    bool Intersects(const SRect& r) const;
    // The union of the parts of r that lie in listed rectangles.
    SRect GetIntersection(const SRect& r) const;
    bool IsEmpty() const { return mRects.empty(); }
    size_t GetCount() const { return mRects.size(); }

    List::const_iterator begin() const { return mRects.begin(); }
    List::const_iterator end() const { return mRects.end(); }

private:
    void RemoveEmpty();

    List mRects;
    SRect mScreen;
};
