#pragma once
// The display engine as the engine application reaches it: the screen
// palette and the base palette, the work and background pages, the dirty
// list, and the screen update that shows what was composed in the work
// page on the window through the screen palette. The program connects it
// to its engine application (CCoreApp::SetDisplayPort).
//
// The update here draws the dirty rectangles of the work page; composing
// the background, statics, animations, text, icons, drag image and
// scanning highlight into them comes with those layers.
#include <cstdint>
#include <memory>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Display/CDirtyRectList.h"
#include "Engine/Display/COffScreen.h"
#include "Engine/Display/CPalResItem.h"
#include "Engine/Display/CTransitions.h"

class CDisplayEngine : public CCoreDisplayPort {
public:
    CDisplayEngine();
    ~CDisplayEngine() override;

    // ---- the port ----
    void CreateScreen(int32_t width, int32_t height) override;
    void DestroyScreen() override;
    bool LoadModulePalette(int32_t id, bool rebuildPages) override;
    int32_t GetLoadedPaletteId() override { return mLoadedPaletteId; }
    void InvalRect(const CRect16& rect) override;
    void ValidRect(const CRect16* rect) override;
    void DrawDirty() override { UpdateDirty(); }
    void AnimateAndUpdate() override;
    void ShowWork(int16_t effect, bool runAnimations) override;
    void WhiteOutBackground() override;
    void FadeToBlack(int16_t ticks) override;
    void FadeFromBlack(int16_t ticks) override;
    void PaintBlack() override;
    bool PaintScreen() override;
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
    // Draws `rects` (null: the whole screen; the dirty list itself: as it
    // stands) with a transition effect; effect 5 composes without showing.
    void UpdateScreen(const CDirtyRectList* rects, int16_t effect);
    // The screen-palette index in first..last nearest to a 0x00BBGGRR
    // colour (the lowest of equals), or -1.
    int32_t FindNearestPaletteIndex(uint32_t color, int32_t first, int32_t last) const;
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
};
