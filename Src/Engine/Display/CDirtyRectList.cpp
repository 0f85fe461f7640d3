// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/CDirtyRectList.h"

// Tracks the screen area awaiting a redraw as separate rectangles. Add clips and passes on to
// AddHead, which absorbs overlapping entries before storing; ClipTo and Subtract shrink entries in
// place, then drop the emptied ones.
void CDirtyRectList::Add(const SRect& r)
{
    if (r.IsEmpty())
        return;
    AddHead(IntersectRects(r, mScreen));
}

bool CDirtyRectList::AddHead(SRect r)
{
    if (r.IsEmpty())
        return false;
    // Must precede the push, or r would meet its own copy in the list.
    MergeOverlapping(r);
    mRects.push_front(r);
    return true;
}

void CDirtyRectList::MergeOverlapping(SRect& r)
{
    // r only grows: after each merge the walk starts again, since the
    // larger r may now overlap rectangles it missed before.
    bool merged = true;
    // With {0,8,4,12} and {5,0,10,10} listed, {2,0,6,4} misses the first, grows to {2,0,10,10}
    // through the second, then takes the first too: {0,0,10,12}.
    while (merged) {
        merged = false;
        for (auto it = mRects.begin(); it != mRects.end(); ++it) {
            if (!IntersectRects(*it, r).IsEmpty()) {
                r = UnionRects(r, *it);
                mRects.erase(it);
                merged = true;
                // The erase invalidated the iterator, so this walk cannot go on.
                break;
            }
        }
    }
}

void CDirtyRectList::RemoveEmpty()
{
    mRects.remove_if([](const SRect& r) { return r.IsEmpty(); });
}

void CDirtyRectList::ClipTo(const SRect& c)
{
    for (SRect& r : mRects)
        r = IntersectRects(r, c);
    RemoveEmpty();
}

void CDirtyRectList::Subtract(const SRect& s)
{
    for (SRect& r : mRects)
        r = SubtractRects(r, s);
    RemoveEmpty();
}

SRect CDirtyRectList::Collapse()
{
    SRect u{};
    for (const SRect& r : mRects)
        u = UnionRects(u, r);
    // Emptied first, so Add has nothing to merge with.
    mRects.clear();
    Add(u);
    return u;
}

bool CDirtyRectList::Intersects(const SRect& r) const
{
    for (const SRect& d : mRects)
        if (!IntersectRects(d, r).IsEmpty())
            return true;
    return false;
}

SRect CDirtyRectList::GetIntersection(const SRect& r) const
{
    SRect g{};
    for (const SRect& d : mRects) {
        const SRect i = IntersectRects(d, r);
        if (!i.IsEmpty())
            g = UnionRects(g, i);
    }
    // One bounding rectangle, so it may also cover clean pixels between the parts.
    return g;
}
