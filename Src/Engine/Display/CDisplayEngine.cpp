#include "Engine/Display/CDisplayEngine.h"
#include <algorithm>
#include <vector>

#include "Engine/Display/CDibG.h"
#include "Platform/Trace.h"
#include "Platform/Window.h"

namespace {

SRect ToRect(const CRect16& r) { return {r.left, r.top, r.right, r.bottom}; }

constexpr int16_t kComposeOnlyEffect = 5;

// What is left of r with the holes cut out of it (the difference of
// regions), as up to four rectangles per hole.
std::vector<SRect> CutOut(const SRect& r, const std::vector<SRect>& holes)
{
    std::vector<SRect> pieces{r};
    for (const SRect& h : holes) {
        std::vector<SRect> next;
        for (const SRect& p : pieces) {
            const SRect i{std::max(p.left, h.left), std::max(p.top, h.top), std::min(p.right, h.right),
                          std::min(p.bottom, h.bottom)};
            if (i.left >= i.right || i.top >= i.bottom) {
                next.push_back(p);
                continue;
            }
            if (p.top < i.top)
                next.push_back({p.left, p.top, p.right, i.top});
            if (i.bottom < p.bottom)
                next.push_back({p.left, i.bottom, p.right, p.bottom});
            if (p.left < i.left)
                next.push_back({p.left, i.top, i.left, i.bottom});
            if (i.right < p.right)
                next.push_back({i.right, i.top, p.right, i.bottom});
        }
        pieces = std::move(next);
    }
    return pieces;
}

} // namespace

CDisplayEngine::CDisplayEngine() = default;

CDisplayEngine::~CDisplayEngine() { DestroyScreen(); }

void CDisplayEngine::CreateScreen(int32_t width, int32_t height)
{
    mWidth = width > 0 ? width : 640;
    mHeight = height > 0 ? height : 480;
    mDirtyList = std::make_unique<CDirtyRectList>(mWidth, mHeight);
    // Both palettes are palette 0 at first; the base palette stays for the
    // engine's whole life.
    mScreenPalette = std::make_unique<CPalResItem>(0);
    if (!mScreenPalette->Load())
        platform::Trace("Warning! The base palette could not be loaded!\n");
    mBasePalette = std::make_unique<CPalResItem>(0);
    mBasePalette->Load();
    mLoadedPaletteId = 0;
    mWorkPage.FreeBits();
    mBackgroundPage.FreeBits();
    mWorkPage.Create(mWidth, mHeight, &mScreenPalette->GetPalette());
    mBackgroundPage.Create(mWidth, mHeight, &mScreenPalette->GetPalette());
}

void CDisplayEngine::DestroyScreen()
{
    mWorkPage.FreeBits();
    mBackgroundPage.FreeBits();
    if (mDirtyList)
        mDirtyList->Clear();
    mDirtyList.reset();
    mScreenPalette.reset();
    mBasePalette.reset();
}

bool CDisplayEngine::LoadModulePalette(int32_t id, bool rebuildPages)
{
    // 1. The new item is made and loaded beside the old one; a failure
    // leaves everything as it was.
    auto item = std::make_unique<CPalResItem>(id);
    if (!item->Load())
        return false;
    // 2.
    mLoadedPaletteId = id;
    std::unique_ptr<CPalResItem> previous = std::move(mScreenPalette);
    mScreenPalette = std::move(item);
    CPalId* palette = &mScreenPalette->GetPalette();
    // 3, 4. The pages draw through the display's palette (palette-index
    // colour tables): nothing of them changes with the colours.
    // 5. New pages, or the old ones pointed at the new palette, so that no
    // page keeps the palette that goes now.
    if (rebuildPages) {
        mWorkPage.FreeBits();
        mWorkPage.Create(mWidth, mHeight, palette);
        mBackgroundPage.FreeBits();
        mBackgroundPage.Create(mWidth, mHeight, palette);
        // New pages show nothing of the old screen: all of it is drawn
        // again, which also puts the new palette on the display.
        InvalRect(static_cast<const SRect*>(nullptr));
    } else {
        mWorkPage.SetPalette(palette);
        mBackgroundPage.SetPalette(palette);
    }
    previous.reset();
    return true;
}

void CDisplayEngine::InvalRect(const SRect* rect)
{
    if (!mDirtyList)
        return;
    mDirtyList->Add(rect ? *rect : SRect{0, 0, mWidth, mHeight});
}

void CDisplayEngine::ValidRect(const SRect* rect)
{
    if (!mDirtyList)
        return;
    if (rect)
        mDirtyList->Subtract(*rect);
    else
        mDirtyList->Clear();
}

void CDisplayEngine::InvalRect(const CRect16& rect)
{
    const SRect r = ToRect(rect);
    InvalRect(&r);
}

void CDisplayEngine::ValidRect(const CRect16* rect)
{
    if (!rect) {
        ValidRect(static_cast<const SRect*>(nullptr));
        return;
    }
    const SRect r = ToRect(*rect);
    ValidRect(&r);
}

void CDisplayEngine::UpdateDirty()
{
    CCoreApp* app = GetCoreApp();
    if (!mDirtyList || (app && app->AreUpdatesSuspended()))
        return;
    mDirtyList->ClipTo({0, 0, mWidth, mHeight});
    if (mDirtyList->IsEmpty())
        return;
    UpdateScreen(mDirtyList.get(), 0);
    mDirtyList->Clear();
}

void CDisplayEngine::AnimateAndUpdate()
{
    CCoreApp* app = GetCoreApp();
    if (app && app->IsRestoringContext())
        return;
    UpdateDirty();
}

void CDisplayEngine::ShowWork(int16_t effect, bool /*runAnimations*/)
{
    if (!mDirtyList || mDirtyList->IsEmpty())
        return;
    UpdateScreen(mDirtyList.get(), effect);
}

void CDisplayEngine::UpdateScreen(const CDirtyRectList* rects, int16_t effect)
{
    CCoreApp* app = GetCoreApp();
    // 1, 3. Nothing while updates are suspended or one runs already.
    if (!mDirtyList || mUpdating || (app && app->AreUpdatesSuspended()))
        return;
    if (app && !app->IsRunning())
        return; // the first paint starts the engine instead (CCoreApp)
    mUpdating = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{mUpdating};
    // 5.
    if (!rects) {
        mDirtyList->Clear();
        mDirtyList->Add({0, 0, mWidth, mHeight});
    } else if (rects != mDirtyList.get()) {
        CDirtyRectList copy = *rects;
        mDirtyList->Clear();
        for (const SRect& r : copy)
            mDirtyList->Add(r);
    }
    // 6. A requested palette is applied even when nothing else is drawn.
    if (app && app->GetRequestedPaletteId() != mLoadedPaletteId)
        LoadModulePalette(app->GetRequestedPaletteId(), false);
    // 7, 8.
    if (mDirtyList->IsEmpty() || (app && app->IsOutsideSection()))
        return;
    // 16. The screen palette goes on the display.
    if (mScreenPalette)
        mScreenPalette->GetPalette().Realize();
    // 17. Shown movies draw their own pictures there: no blit covers them.
    std::vector<SRect> movies;
    if (app && app->AreMoviesPresent() && app->GetMovieList())
        for (size_t i = 0; i < app->GetMovieList()->GetCount(); ++i) {
            CCoreMovie* movie = app->GetMovieList()->GetAt(i);
            CRect16 r;
            if (movie->IsShown() && movie->GetDestRect(&r))
                movies.push_back(ToRect(r));
        }
    // 18. Each dirty rectangle of the work page to the window; effect 5
    // composes only. (Transition effects show plainly until they exist.)
    platform::Window* window = platform::Window::Main();
    if (effect != kComposeOnlyEffect) {
        const CDeviceContext dc = CDeviceContext::OfWindow(window);
        for (const SRect& r : *mDirtyList)
            for (const SRect& piece : CutOut(r, movies))
                mWorkPage.BltRect(dc, piece, piece);
        if (window)
            window->Present();
    }
    // 19.
    mDirtyList->Clear();
}

void CDisplayEngine::WhiteOutBackground()
{
    // 1. The program's entry nearest to white.
    const int32_t white = FindNearestPaletteIndex(0x00FFFFFF, platform::kFirstProgramEntry,
                                                  platform::kLastProgramEntry);
    if (white >= 0)
        mBackgroundPage.FillBits(static_cast<uint8_t>(white));
    // 2, 3. Statics and spot highlights are drawn over it by their layers.
    // 4.
    ValidRect(static_cast<const SRect*>(nullptr));
}

int32_t CDisplayEngine::FindNearestPaletteIndex(uint32_t color, int32_t first, int32_t last) const
{
    if (!mScreenPalette)
        return -1;
    const int red = static_cast<int>(color & 0xFF);
    const int green = static_cast<int>((color >> 8) & 0xFF);
    const int blue = static_cast<int>((color >> 16) & 0xFF);
    const auto& entries = mScreenPalette->GetPalette().Entries();
    int32_t best = -1;
    int bestDistance = 195075;
    for (int32_t i = std::max(first, 0); i <= std::min(last, 255); ++i) {
        const PaletteEntry& e = entries[static_cast<size_t>(i)];
        const int d = (e.red - red) * (e.red - red) + (e.green - green) * (e.green - green) +
                      (e.blue - blue) * (e.blue - blue);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void CDisplayEngine::FadeToBlack(int16_t ticks)
{
    if (mScreenPalette)
        mScreenPalette->FadeToBlack(ticks, 0);
}

void CDisplayEngine::FadeFromBlack(int16_t ticks)
{
    if (mScreenPalette)
        mScreenPalette->FadeFromBlack(ticks, 0, -1, 0);
}

void CDisplayEngine::PaintBlack()
{
    platform::Window* window = platform::Window::Main();
    if (!window)
        return;
    // Index 0 is the display's static black.
    std::fill(window->Pixels(), window->Pixels() + static_cast<size_t>(window->Width()) * window->Height(),
              uint8_t{0});
    window->Present();
}

bool CDisplayEngine::PaintScreen()
{
    UpdateScreen(nullptr, 0);
    return true;
}
