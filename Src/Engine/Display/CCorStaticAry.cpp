// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/CCorStaticAry.h"

#include <memory>

#include "Engine/Display/CSpriteHash.h"
#include "Platform/Trace.h"

namespace {

// Owns the statics shown on a page and keeps them in stacking order: the newest is at the head of
// the index list, Next leads to older ones and Prev to newer ones. Adding saves the covered pixels
// and draws on top; removing puts those pixels back and repairs the newer statics above. This
// works only while each under page holds what lies beneath its static, so drawing runs from oldest
// to newest. The list stores plain pointers, and the items are deleted here.
int64_t Area(const SRect& r) { return r.IsEmpty() ? 0 : int64_t{r.Width()} * r.Height(); }

} // namespace

CCorStaticAry::CCorStaticAry(CSpriteHash& table, Invalidator invalidate)
    : mTable(table), mInvalidate(std::move(invalidate))
{
    Init(kCapacity);
}

CCorStaticAry::~CCorStaticAry()
{
    for (int32_t i = First(); i >= 0;) {
        const int32_t next = Next(i);
        delete GetItem(i);
        i = next;
    }
}

int32_t CCorStaticAry::Add(COffScreen& page, SPoint anchor, int32_t spriteId, bool keepUnder, bool transparent)
{
    // A full table keeps nothing: a picture drawn but not kept could never
    // be taken away again.
    if (Count() >= GetCapacity())
        return -1;
    auto item = std::make_unique<CCorStatic>();
    item->Init(mTable, anchor, spriteId, keepUnder, page.GetPalette());
    item->SetTransparent(transparent);
    // The page is copied before the picture is drawn on it; the other way round the under page
    // would hold the picture.
    item->SaveUnder(page);
    if (item->GetSprite()) {
        const SRect r = item->GetBounds();
        item->DrawInto(page, r);
        Inval(r);
    }
    platform::Trace("Adding new static.\n");
    const int32_t index = AddHead(item.get());
    if (index < 0)
        return -1;
    item->SetSlot(index);
    // From here the list owns the static; any earlier return lets the unique_ptr delete it.
    item.release();
    return index;
}

void CCorStaticAry::Remove(int32_t index, COffScreen* page)
{
    CCorStatic* item = GetItem(index);
    if (!item) {
        platform::Trace("Attempt to remove an invalid static ID=%i\n", static_cast<int>(index));
        return;
    }
    // Without a page or an under page the static is only forgotten, and its pixels stay on the
    // page.
    if (page && item->HasUnderPage()) {
        const SRect r = item->RestoreUnderPixels(*page);
        Inval(r);
        // The statics added after this one that overlap it now lie over
        // restored pixels: they keep those and are drawn again.
        if (!r.IsEmpty())
            for (int32_t i = Prev(index); i >= 0; i = Prev(i)) {
                CCorStatic* s = GetItem(i);
                if (!s || !s->IntersectsRect(r))
                    continue;
                // Copying comes before drawing, and the walk goes from older to newer. If A, B and
                // C overlap in that order and A goes, B takes in the restored pixels and is drawn,
                // then C takes in the page with B on it.
                s->CopyPageIntoUnder(*page, IntersectRects(r, s->GetBounds()));
                s->DrawInto(*page, r);
            }
    }
    // The slot is freed only now because the walk above starts from its link to the newer statics.
    Free(index);
    delete item;
}

void CCorStaticAry::DeleteAll()
{
    const int32_t count = Count();
    platform::Trace("CCorStaticAry::DeleteAll %i items\n", static_cast<int>(count));
    for (int32_t i = First(); i >= 0;) {
        // The next index is read while the slot is still linked, since Free takes it out of the
        // list.
        const int32_t next = Next(i);
        CCorStatic* item = GetItem(i);
        Free(i);
        delete item;
        i = next;
    }
}

void CCorStaticAry::RedrawAll(COffScreen& page, bool refreshUnder)
{
    for (int32_t i = Last(); i >= 0; i = Prev(i)) {
        CCorStatic* s = GetItem(i);
        // The copy takes whatever the page shows, so refreshUnder needs a page with a fresh
        // backdrop and no statics on it. Older statics are already redrawn by then and rightly
        // become part of the copy.
        if (refreshUnder)
            s->SaveUnder(page);
        if (s->GetSprite()) {
            const SRect b = s->GetBounds();
            s->DrawInto(page, b);
            Inval(b);
        }
    }
}

// Each static gets its exact test and then its tolerant search before an older one is asked, so a
// near miss on a newer static can win over a direct hit on an older one.
bool CCorStaticAry::ClickAt(SPoint p, bool tolerant)
{
    for (int32_t i = First(); i >= 0; i = Next(i)) {
        CCorStatic* s = GetItem(i);
        if (s->OnClick(p.x, p.y))
            return true;
        if (!tolerant)
            continue;
        bool searched = false;
        for (int32_t r = 1; r <= 5 && !searched; ++r)
            for (int32_t dy = -r; dy <= r && !searched; ++dy) {
                auto tryAt = [&](int32_t x, int32_t y) {
                    if (searched || !s->HitTest(x, y))
                        return false;
                    // Only the first point found inside the bounds is tried, and its answer is
                    // final for this static. With the left edge at x 100 and a click at (97, 50)
                    // well within its height, rings 1 and 2 miss and ring 3 first meets (100, 47).
                    searched = true;
                    return s->OnClick(x, y);
                };
                // The top and bottom rows of the ring are walked in full and the rows between only
                // at both ends, so inner points are not tried again.
                if (dy == -r || dy == r) {
                    for (int32_t dx = -r; dx <= r; ++dx)
                        if (tryAt(p.x + dx, p.y + dy))
                            return true;
                } else if (tryAt(p.x - r, p.y + dy) || tryAt(p.x + r, p.y + dy)) {
                    return true;
                }
            }
    }
    return false;
}

int32_t CCorStaticAry::FindAt(SPoint p)
{
    for (int32_t i = First(); i >= 0; i = Next(i))
        if (GetItem(i)->HasPixelAt(p.x, p.y))
            return i;
    return -1;
}

int32_t CCorStaticAry::FindInRect(const SRect& q)
{
    const int64_t half = Area(q) / 2;
    for (int32_t i = First(); i >= 0; i = Next(i)) {
        CCorStatic* s = GetItem(i);
        if (!s->GetSprite())
            continue;
        const SRect b = s->GetBounds();
        const int64_t o = Area(IntersectRects(q, b));
        // Covering half of the query or having half of the picture inside it is enough. For a 10
        // by 10 query, a 4 by 4 picture wholly inside overlaps by 16, short of 50 but above its
        // own half of 8, and matches.
        if (o >= half || o >= Area(b) / 2)
            return i;
    }
    return -1;
}

int32_t CCorStaticAry::Count() const
{
    int32_t n = 0;
    for (int32_t i = First(); i >= 0; i = Next(i))
        ++n;
    return n;
}
