// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Single-switch scanning: the items of the screen in scanning order (the
// list's used chain), the highlighted one, the dwell each stays highlighted
// and the highlight sprite drawn over everything else. While scanning is on
// the system pointer is hidden; one press of the switch selects the
// highlighted item as a click on it would.
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/CIndexList.h"
#include "Engine/Display/CScanItem.h"
#include "Engine/Display/CSprite.h"

class CUserPrefs;

class CScanList : public CIndexList, public CDisplayLayer {
public:
    static constexpr int32_t kSlots = 100;
    // The first item stays highlighted this much longer after a restart
    // when the dwell is short.
    static constexpr uint32_t kFirstItemExtra = 3000;
    static constexpr uint32_t kLongDwell = 2000;
    using EndCallback = void (*)();

    CScanList();
    ~CScanList() override;

    void SetActive(bool on);
    bool IsActive() const { return mActive != 0; }
    // Scanning and no activation runs.
    bool IsReady() const { return mHighlightVisible != 0; }
    void Configure(const CUserPrefs& prefs);

    // index -1 appends; another index must be in use and is replaced.
    // The index of the item, -1 when it was not added (it is deleted).
    int32_t AddItem(std::unique_ptr<CScanItem> item, int32_t index);
    // Puts the item right after `after` in the order (-1: at the end).
    int32_t InsertAfter(std::unique_ptr<CScanItem> item, int32_t after);
    CScanItem* GetItem(int32_t index) const { return static_cast<CScanItem*>(ItemAt(index)); }
    void DeleteItem(int32_t index);
    void ClearAll();
    void RemoveAnimItems(const CCorAnim* anim);
    void RemoveTextItems(const CText* text);

    void SetHighlightSprite(CSprite* sprite, int32_t dx, int32_t dy);
    CSprite* GetHighlightSprite() const { return mSprite.Get(); }
    // A 16-bit count and that many (from, to) byte pairs; null frees it.
    void SetHighlightColors(const uint8_t* table, int32_t base);
    const uint8_t* GetColorMap() const { return mColorMap.empty() ? nullptr : mColorMap.data(); }
    void SetEndCallback(EndCallback callback) { mEndCallback = callback; }

    void Tick(uint32_t now);
    void Select();
    void Advance();
    void Restart();
    void DrawHighlight(COffScreen& work, const CDirtyRectList& dirty) const;
    void InvalidateHighlight() const;
    void Draw(COffScreen& work, const CDirtyRectList& dirty) override { DrawHighlight(work, dirty); }

    int32_t GetCurrent() const { return mCurrent; }
    uint32_t GetDwell() const { return mDwell; }
    void SetDwell(uint32_t ms) { mDwell = ms; }
    uint32_t GetLastStepTime() const { return mLastStep; }
    bool GetContinue() const { return mContinue != 0; }
    void SetContinue(bool on) { mContinue = on ? 1 : 0; }
    // The highlighted item's point; false when none.
    bool GetCurrentPoint(SPoint* point) const;

private:
    int32_t mActive = 0;
    int32_t mActivating = 0;
    int32_t mCurrent = -1;
    uint32_t mDwell = 15;
    uint32_t mLastStep = 0;
    std::vector<uint8_t> mColorMap;
    CSpriteRef mSprite;
    SPoint mOffset{};
    int32_t mContinue = 1;
    int32_t mHighlightVisible = 0;
    EndCallback mEndCallback = nullptr;
    // Items deleted while one is being activated wait here until the
    // activation is over: nothing is deleted under its own call.
    std::vector<std::unique_ptr<CScanItem>> mDeferred;

    bool HighlightArea(SRect* area) const;
    int32_t FirstAvailable(int32_t from) const;
    void DeleteSlot(int32_t index);
};
