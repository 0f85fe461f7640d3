// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine's text objects in drawing order (new ones at the end), owned
// by the list. It is the text layer of the screen composition: every text
// object whose box meets a dirty rectangle is drawn into the work page,
// inside the dirty rectangles only.
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/CText.h"

class CTextList : public CDisplayLayer {
public:
    CTextList() = default;
    ~CTextList() override;

    // A new text object at the end of the list; null (traced) when it
    // cannot be made.
    CText* NewText(const char* string, int32_t width, int32_t height, int32_t x, int32_t y, int32_t flags);
    // Takes the object out of the list and deletes it; false when it is
    // not one of this list's.
    bool Remove(CText* text);
    void DeleteAll();
    bool Contains(const CText* text) const;
    size_t GetCount() const { return mTexts.size(); }
    CText* GetAt(size_t i) const { return mTexts[i].get(); }

    // Every text object whose box meets the dirty list, drawn inside the
    // dirty rectangles.
    void DrawInto(COffScreen& page, const CDirtyRectList& dirty);
    void Draw(COffScreen& work, const CDirtyRectList& dirty) override { DrawInto(work, dirty); }
    // The first text object, in list order, with a word under the screen
    // point, and the word's number; null and -1 when none.
    CText* HitTest(SPoint point, int32_t* word) const;
    // The first text object whose lines lie under the point.
    CText* FindAt(SPoint point) const;

private:
    std::vector<std::unique_ptr<CText>> mTexts;
};
