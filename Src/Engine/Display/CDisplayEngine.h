// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The display engine as the engine application reaches it: the screen
// palette and the base palette, the work and background pages, the dirty
// list, and the screen update that shows what was composed in the work
// page on the window through the screen palette. The program connects it
// to its engine application (CCoreApp::SetDisplayPort).
//
// Each update recomposes only the dirty rectangles: the background page
// (backdrop and statics) is copied into the work page, the moving layers
// are drawn over it in their fixed order, and the rectangles go to the
// window. The layers plug in at their named places (CDisplayLayer).
#include <array>
#include <cstdint>
#include <memory>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Display/CDirtyRectList.h"
#include "Engine/Display/COffScreen.h"
#include "Engine/Display/CPalResItem.h"
#include "Engine/Display/CCorStatic.h"
#include "Engine/Display/CCorStaticAry.h"
#include "Engine/Display/CSpriteHash.h"
#include "Engine/Display/CTransitions.h"

class CAnimList;
class CScanList;
class CTextList;

// One moving layer of the composition: it draws those of its objects that
// meet the dirty list, only inside the dirty rectangles, into the work page.
class CDisplayLayer {
public:
    virtual ~CDisplayLayer() = default;
    virtual void Draw(COffScreen& work, const CDirtyRectList& dirty) = 0;
};

// The places of the layers, in the order they are drawn over the
// background.
enum class ELayer {
    kSpotHighlights, // only while spot highlighting is on
    kAnimations,     // in the animation list's order
    kTextObjects,
    kIcons,          // exit, middle, print
    kDragImage,
    kScanHighlight,
    kCount
};

class CControlBar;
class CCursors;
class CDrag;
class CSpotList;

class CDisplayEngine : public CCoreDisplayPort {
public:
    CDisplayEngine();
    ~CDisplayEngine() override;

    // ---- the port ----
    bool IsScanning() override;
    void SetScanning(bool on) override;
    bool IsScanReady() override;
    void SelectScanItem() override;
    void ScanTick(uint32_t now) override;
    uint32_t GetScanDwell() override;
    void SetScanDwell(uint32_t ms) override;
    bool GetScanPoint(CPoint16* point) override;
    void ResetScanHighlight() override;
    void ConfigureScanning(const CUserPrefs& prefs) override;
    void ClearScanning() override;
    void CreateScreen(int32_t width, int32_t height) override;
    void DestroyScreen() override;
    bool LoadModulePalette(int32_t id, bool rebuildPages) override;
    int32_t GetLoadedPaletteId() override { return mLoadedPaletteId; }
    void InvalRect(const CRect16& rect) override;
    void ValidRect(const CRect16* rect) override;
    void DrawDirty() override { UpdateDirty(); }
    void AnimateAndUpdate() override;
    bool AnimationsEnded() override;
    void DeleteAllAnimations() override;
    void ResetAnimStepDelay() override;
    void ShowWork(int16_t effect, bool runAnimations) override;
    void WhiteOutBackground() override;
    void FadeToBlack(int16_t ticks) override;
    void FadeFromBlack(int16_t ticks) override;
    void PaintBlack() override;
    bool PaintScreen() override;
    void SetBackground(int32_t id) override;
    void ClearBackground() override;
    void LoadSpriteHotSpots(int32_t id) override;
    void DeleteAllStatics() override;
    void DeleteSprites(int32_t low, int32_t high) override;
    void PurgeAllMemory() override;
    void FreeStaticsAndSprites() override;
    std::unique_ptr<CDisplayContextState> SaveDisplayContext() override;
    void RestoreDisplayContext(std::unique_ptr<CDisplayContextState> state) override;
    void RedrawStatics() override;
    bool Click(int target, const CPoint16& point, bool tolerant, int16_t* result) override;
    bool FindAt(int target, const CPoint16& point, intptr_t* value) override;
    bool IconHit(int icon, const CPoint16& point) override;
    void ShowIconPressed(int icon, bool pressed) override;
    void SetUpIcons(int32_t module, bool homeModule, const SIconSettings& settings) override;
    void TakeDownIcons() override;
    void LoadSpotGroup(int32_t id) override;
    void DeleteAllSpots() override;
    void SetArrowCursor() override;
    void SetWatchCursor() override;
    void DestroyColourCursors() override;

    // ---- spots, icons and cursors ----
    CSpotList* GetSpotList() { return mSpots.get(); }
    CControlBar& GetControlBar() { return *mControlBar; }
    CCursors& GetCursors() { return *mCursors; }
    CText* TextHit(const CPoint16& point, int16_t* word) override;
    void SetTextDefaults(int16_t foregroundCode, int16_t backgroundCode, int16_t mode) override;
    void DeleteAllTexts() override;

    // ---- scanning ----
    // The current module context's scan list.
    CScanList* GetScanList() { return mScanList.get(); }
    // The scan items of the three control-bar icons (-1: not added).
    int32_t GetIconScanItem(int which) const { return mIconScanItems[static_cast<size_t>(which)]; }
    void SetIconScanItem(int which, int32_t index) { mIconScanItems[static_cast<size_t>(which)] = index; }

    // ---- layers ----
    // Puts a layer at its place (null: none there); not owned.
    void SetLayer(ELayer place, CDisplayLayer* layer);
    CDisplayLayer* GetLayer(ELayer place) const { return mLayers[static_cast<size_t>(place)]; }

    // ---- sprites and statics ----
    CSpriteHash* GetSpriteTable() { return mSprites.get(); }
    CCorStaticAry* GetStaticArray() { return mStatics.get(); }
    CCorStatic& GetBackdropStatic() { return mBackdrop; }
    // The text objects, the text layer of the composition.
    CTextList* GetTextList() { return mTexts.get(); }

    // ---- animations ----
    CAnimList* GetAnimList() { return mAnims.get(); }
    // The drag service, the drag-image layer of the composition.
    CDrag& GetDrag() { return *mDrag; }
    // The ticks the convenience calls wait after each change they add.
    int16_t GetAnimStepDelay() const { return mAnimStepDelay; }
    void SetAnimStepDelay(int16_t ticks) { mAnimStepDelay = ticks; }

    void SaveWorkPage() override { mTransitions.SaveWorkPage(mWorkPage); }
    void ReleaseSavedPage() override { mTransitions.ReleaseSavedPage(); }

    // ---- what the display layers use ----
    COffScreen& GetWorkPage() { return mWorkPage; }
    COffScreen& GetBackgroundPage() { return mBackgroundPage; }
    CDirtyRectList* GetDirtyList() { return mDirtyList.get(); }
    CPalResItem* GetScreenPalette() { return mScreenPalette.get(); }
    CPalResItem* GetBasePalette() { return mBasePalette.get(); }
    // Adds a rectangle (null: the whole screen) to the dirty list.
    void InvalRect(const SRect* rect);
    void ValidRect(const SRect* rect);
    // Draws the dirty list (nothing while updates are suspended).
    void UpdateDirty();
    // Composes the dirty list into the work page without showing it (the
    // drag's own drawing shows it), and empties the list in any case.
    void UpdateDirtyEffect5();
    // Draws `rects` (null: the whole screen; the dirty list itself: as it
    // stands) with a transition effect; effect 5 composes without showing.
    void UpdateScreen(const CDirtyRectList* rects, int16_t effect);
    // Copies one rectangle of the work page to the window through the
    // screen palette, around every shown movie (the drag's own drawing).
    void ShowWorkRect(const SRect& rect);
    // A screen-palette index in first..last nearest to a 0x00BBGGRR
    // colour (the lowest of equals); always an index in the range, first
    // itself when there is no palette.
    int32_t FindNearestPaletteIndex(uint32_t color, int32_t first, int32_t last) const;
    static uint32_t ColorOfKind(int16_t code);
    int32_t FindNearestColorOfKind(int16_t code, int32_t first, int32_t last) const
    {
        return FindNearestPaletteIndex(ColorOfKind(code), first, last);
    }

    // The display engine of the running program (null: none).
    static CDisplayEngine* Current();

    // Shows the work page on `dc` with a transition effect (CTransitions);
    // false when the caller must copy the dirty rectangles itself.
    bool DoTransition(const CDeviceContext& dc, const CDibG& page, int16_t effect);
    CTransitions& GetTransitions() { return mTransitions; }

private:
    int32_t mWidth = 640;
    int32_t mHeight = 480;
    COffScreen mWorkPage;
    COffScreen mBackgroundPage;
    std::unique_ptr<CDirtyRectList> mDirtyList;
    std::unique_ptr<CPalResItem> mScreenPalette;
    std::unique_ptr<CPalResItem> mBasePalette;
    int32_t mLoadedPaletteId = 0;
    bool mUpdating = false;
    CTransitions mTransitions;
    std::unique_ptr<CSpriteHash> mSprites;
    std::unique_ptr<CCorStaticAry> mStatics;
    CCorStatic mBackdrop;
    std::unique_ptr<CTextList> mTexts;
    std::array<CDisplayLayer*, static_cast<size_t>(ELayer::kCount)> mLayers{};
    std::unique_ptr<CSpotList> mSpots;
    std::unique_ptr<CControlBar> mControlBar;
    std::unique_ptr<CCursors> mCursors;
    std::unique_ptr<CDisplayLayer> mSpotLayer;
    // The animations hold sprites of the table: they go first.
    std::unique_ptr<CAnimList> mAnims;
    int16_t mAnimStepDelay = 2;
    // Its items point at the animations, texts and sprites above: it goes
    // before them.
    std::unique_ptr<CScanList> mScanList;
    std::array<int32_t, 3> mIconScanItems{-1, -1, -1};
    class AnimLayer : public CDisplayLayer {
    public:
        explicit AnimLayer(CDisplayEngine& engine) : mEngine(engine) {}
        void Draw(COffScreen& work, const CDirtyRectList& dirty) override;

    private:
        CDisplayEngine& mEngine;
    };
    AnimLayer mAnimLayer{*this};
    // It holds its sprite and animation: after the table and the list.
    std::unique_ptr<CDrag> mDrag;

    void MakeSpritesAndStatics();
    void Compose();
};
