// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/CTextList.h"

#include <algorithm>
#include <new>

#include "Platform/Trace.h"

// Keeps text objects in one vector whose order serves both drawing and searching. Drawing runs
// front to back, so later objects cover earlier ones, yet both searches return the earliest match,
// the one underneath where two overlap. Returned pointers are borrowed and end with Remove,
// DeleteAll or the list.
CTextList::~CTextList() { DeleteAll(); }

CText* CTextList::NewText(const char* string, int32_t width, int32_t height, int32_t x, int32_t y, int32_t flags)
{
    try {
        // If the vector cannot grow, the temporary unique_ptr still frees the new text.
        mTexts.push_back(std::make_unique<CText>(string, width, height, x, y, flags));
    } catch (const std::bad_alloc&) {
        platform::Trace("Not enough memory to allocate new text object!\n");
        return nullptr;
    }
    return mTexts.back().get();
}

bool CTextList::Remove(CText* text)
{
    auto it = std::find_if(mTexts.begin(), mTexts.end(), [text](const auto& t) { return t.get() == text; });
    if (it == mTexts.end())
        return false;
    // Out of the list first: the object's going may look at the list.
    std::unique_ptr<CText> gone = std::move(*it);
    mTexts.erase(it);
    gone.reset();
    return true;
}

void CTextList::DeleteAll()
{
    std::vector<std::unique_ptr<CText>> gone;
    // The member is empty before the first text dies, so a delete hook calling Contains finds
    // none.
    gone.swap(mTexts);
    gone.clear();
}

bool CTextList::Contains(const CText* text) const
{
    return text && std::any_of(mTexts.begin(), mTexts.end(), [text](const auto& t) { return t.get() == text; });
}

void CTextList::DrawInto(COffScreen& page, const CDirtyRectList& dirty)
{
    for (const auto& text : mTexts) {
        const SRect box = text->GetBounds();
        if (!dirty.Intersects(box))
            continue;
        // One draw per overlap: a box spanning x 0 to 100 and a rectangle from 90 to 150 give 90
        // to 100.
        for (const SRect& r : dirty) {
            const SRect part = IntersectRects(r, box);
            if (!part.IsEmpty())
                text->Draw(page, &part);
        }
    }
}

CText* CTextList::HitTest(SPoint point, int32_t* word) const
{
    for (const auto& text : mTexts) {
        const int32_t n = text->WordIndexAt(point);
        // Zero is a hit too: the bullet is word 0.
        if (n >= 0) {
            if (word)
                *word = n;
            return text.get();
        }
    }
    if (word)
        *word = -1;
    return nullptr;
}

CText* CTextList::FindAt(SPoint point) const
{
    for (const auto& text : mTexts)
        if (text->HitTest(point))
            return text.get();
    return nullptr;
}
