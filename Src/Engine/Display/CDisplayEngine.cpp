// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/CDrag.h"
#include <algorithm>
#include <vector>

#include "Engine/Core/CMemChunkList.h"
#include "Engine/Display/CControlBar.h"
#include "Engine/Display/CCursors.h"
#include "Engine/Display/CSpotList.h"
#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/CAnimList.h"
#include "Engine/Display/CDibG.h"
#include "Engine/Core/SceneGeneration.h"
#include "Engine/Display/CScanList.h"
#include "Engine/Display/CTextList.h"
#include "Engine/Display/TextCalls.h"
#include "Platform/Trace.h"
#include "Platform/Window.h"

namespace {

SRect ToRect(const CRect16& r) { return {r.left, r.top, r.right, r.bottom}; }

platform::ScreenRect ToScreenRect(const SRect& r) { return {r.left, r.top, r.Width(), r.Height()}; }

constexpr int16_t kComposeOnlyEffect = 5;

CDisplayEngine* gCurrent = nullptr;

// What a suspended module's display keeps.
struct SDisplayContext : CDisplayContextState {
    // The spots, statics, animations and texts go before the table whose
    // sprites they hold.
    std::unique_ptr<CSpriteHash> sprites;
    std::unique_ptr<CCorStaticAry> statics;
    std::unique_ptr<CAnimList> anims;
    std::unique_ptr<CTextList> texts;
    std::unique_ptr<CSpotList> spots;
    std::unique_ptr<CScanList> scan;
    ~SDisplayContext() override
    {
        scan.reset();
        spots.reset();
        anims.reset();
        texts.reset();
        statics.reset();
        sprites.reset();
    }
};

// The spot highlight frames as a layer of the composition.
class CSpotHighlightLayer : public CDisplayLayer {
public:
    explicit CSpotHighlightLayer(CDisplayEngine& engine) : mEngine(engine) {}
    void Draw(COffScreen& work, const CDirtyRectList& dirty) override
    {
        if (CSpotList* spots = mEngine.GetSpotList())
            spots->DrawHighlights(work, dirty);
    }

private:
    CDisplayEngine& mEngine;
};

// A text object that goes takes its scan items with it.
void ForgetTextScanItems(CText* text)
{
    if (CDisplayEngine* display = CDisplayEngine::Current())
        if (CScanList* scan = display->GetScanList())
            scan->RemoveTextItems(text);
}

void InvalidateOnCurrent(const SRect& r)
{
    if (CDisplayEngine* display = CDisplayEngine::Current())
        display->InvalRect(&r);
}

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

// Where shown movies draw their own pictures on the window.
std::vector<SRect> ShownMovieRects(CCoreApp* app)
{
    std::vector<SRect> movies;
    if (app && app->AreMoviesPresent() && app->GetMovieList())
        for (size_t i = 0; i < app->GetMovieList()->GetCount(); ++i) {
            CCoreMovie* movie = app->GetMovieList()->GetAt(i);
            CRect16 r;
            if (movie->IsShown() && movie->GetDestRect(&r))
                movies.push_back(ToRect(r));
        }
    return movies;
}

} // namespace

CDisplayEngine* CDisplayEngine::Current() { return gCurrent; }

CDisplayEngine::CDisplayEngine()
    : mTexts(std::make_unique<CTextList>()), mSpots(std::make_unique<CSpotList>()),
      mControlBar(std::make_unique<CControlBar>()), mCursors(std::make_unique<CCursors>()),
      mSpotLayer(std::make_unique<CSpotHighlightLayer>(*this)), mAnims(std::make_unique<CAnimList>()),
      mScanList(std::make_unique<CScanList>())
{
    gCurrent = this;
    CCorIcon::SetInvalidator(&InvalidateOnCurrent);
    CText::SetDeleteHook(&ForgetTextScanItems);
    SetLayer(ELayer::kScanHighlight, mScanList.get());
    SetLayer(ELayer::kSpotHighlights, mSpotLayer.get());
    SetLayer(ELayer::kAnimations, &mAnimLayer);
    SetLayer(ELayer::kTextObjects, mTexts.get());
    SetLayer(ELayer::kIcons, mControlBar.get());
    mDrag = std::make_unique<CDrag>(*this);
    SetLayer(ELayer::kDragImage, mDrag.get());
}

void CDisplayEngine::AnimLayer::Draw(COffScreen& work, const CDirtyRectList& dirty)
{
    if (mEngine.mAnims)
        mEngine.mAnims->Draw(work, dirty);
}

CDisplayEngine::~CDisplayEngine()
{
    // It holds a sprite of the table and gives back the pointer it hid.
    SetLayer(ELayer::kScanHighlight, nullptr);
    mScanList.reset();
    SetLayer(ELayer::kTextObjects, nullptr);
    SetLayer(ELayer::kDragImage, nullptr);
    mDrag.reset();
    mTexts.reset();
    DestroyScreen();
    mCursors->DestroyAll();
    FreeStaticsAndSprites();
    mAnims.reset();
    if (gCurrent == this)
        gCurrent = nullptr;
}

// The engine core and the pixel routines reach the sprite table through
// their own ports; both follow the table in use.
static void InstallSpriteTable(CSpriteHash* table)
{
    SetSpriteTablePort(table);
    SetSpriteOriginPort(table);
}

void CDisplayEngine::MakeSpritesAndStatics()
{
    mBackdrop.Reset();
    mStatics.reset();
    if (GetSpriteTablePort() == mSprites.get())
        InstallSpriteTable(nullptr);
    mSprites = std::make_unique<CSpriteHash>();
    mStatics = std::make_unique<CCorStaticAry>(*mSprites, [this](const SRect& r) { InvalRect(&r); });
    InstallSpriteTable(mSprites.get());
}

void CDisplayEngine::FreeStaticsAndSprites()
{
    if (mScanList)
        mScanList->SetHighlightSprite(nullptr, 0, 0);
    if (mSpots)
        mSpots->DeleteAll();
    for (int i = 0; i < CControlBar::kCount; ++i)
        mControlBar->Get(i).Forget();
    if (mAnims)
        mAnims->DestroyAll();
    mBackdrop.Reset();
    mStatics.reset();
    if (mSprites && GetSpriteTablePort() == mSprites.get())
        InstallSpriteTable(nullptr);
    mSprites.reset();
}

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
    MakeSpritesAndStatics();
}

void CDisplayEngine::DestroyScreen()
{
    mTransitions.ReleaseSavedPage();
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
    const SRect r = rect ? *rect : SRect{0, 0, mWidth, mHeight};
    display::NoteSceneDirty(r.left, r.top, r.right, r.bottom);
    if (!mDirtyList)
        return;
    mDirtyList->Add(r);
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
    // An update asked for while one runs (from a layer's drawing or a sound
    // service inside it) does nothing and leaves the list alone: emptying
    // it here would leave the running update nothing to show.
    if (!mDirtyList || mUpdating || (app && app->AreUpdatesSuspended()))
        return;
    mDirtyList->ClipTo({0, 0, mWidth, mHeight});
    if (mDirtyList->IsEmpty())
        return;
    UpdateScreen(mDirtyList.get(), 0);
    mDirtyList->Clear();
}

void CDisplayEngine::UpdateDirtyEffect5()
{
    if (!mDirtyList)
        return;
    mDirtyList->ClipTo({0, 0, mWidth, mHeight});
    if (!mDirtyList->IsEmpty())
        UpdateScreen(mDirtyList.get(), kComposeOnlyEffect);
    mDirtyList->Clear();
}

void CDisplayEngine::AnimateAndUpdate()
{
    CCoreApp* app = GetCoreApp();
    if (app && app->IsRestoringContext())
        return;
    // While a picture is dragged the animations hold still under it.
    if (mAnims && !(mDrag && mDrag->GetKind() != CDrag::kKindNone))
        mAnims->StepAll();
    UpdateDirty();
}

bool CDisplayEngine::AnimationsEnded() { return !mAnims || mAnims->GetStatus() == CCorAnim::kFinished; }

void CDisplayEngine::DeleteAllAnimations()
{
    if (mAnims)
        mAnims->DestroyAll();
}

void CDisplayEngine::ResetAnimStepDelay() { mAnimStepDelay = kDefaultAnimStepDelay; }

void CDisplayEngine::ShowWork(int16_t effect, bool runAnimations)
{
    // The drag's own drawing steps nothing while its callback runs.
    if (runAnimations && mAnims && !(mDrag && mDrag->IsCallbackRunning()))
        mAnims->RunUntilDone();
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
    // While a page is printed every update composes only.
    if (app && app->IsComposeOnly())
        effect = kComposeOnlyEffect;
    mUpdating = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{mUpdating};
    // 5.
    if (!rects) {
        mDirtyList->Clear();
        mDirtyList->Add({0, 0, mWidth, mHeight});
        display::NoteSceneDirty(0, 0, mWidth, mHeight);
    } else if (rects != mDirtyList.get()) {
        CDirtyRectList copy = *rects;
        mDirtyList->Clear();
        for (const SRect& r : copy) {
            mDirtyList->Add(r);
            display::NoteSceneDirty(r.left, r.top, r.right, r.bottom);
        }
    }
    // 6. A requested palette is applied even when nothing else is drawn.
    if (app && app->GetRequestedPaletteId() != mLoadedPaletteId)
        LoadModulePalette(app->GetRequestedPaletteId(), false);
    // 7, 8.
    if (mDirtyList->IsEmpty() || (app && app->IsOutsideSection()))
        return;
    // 9 to 15.
    Compose();
    // 16. The screen palette goes on the display.
    if (mScreenPalette)
        mScreenPalette->GetPalette().Realize();
    // 17. Shown movies draw their own pictures there: no blit covers them.
    const std::vector<SRect> movies = ShownMovieRects(app);
    // 18. A transition effect first; then each dirty rectangle of the work
    // page to the window, except for effect 5, which composes only.
    platform::Window* window = platform::Window::Main();
    const CDeviceContext dc = CDeviceContext::OfWindow(window);
    if (effect != kScreenNoEffect)
        DoTransition(dc, mWorkPage, effect);
    if (effect != kComposeOnlyEffect) {
        std::vector<platform::ScreenRect> shown;
        for (const SRect& r : *mDirtyList)
            for (const SRect& piece : CutOut(r, movies)) {
                mWorkPage.BltRect(dc, piece, piece);
                shown.push_back(ToScreenRect(piece));
            }
        // Only what was copied goes to the display.
        if (window)
            window->PresentRects(shown.data(), shown.size());
    }
    // 19.
    mDirtyList->Clear();
}

void CDisplayEngine::ShowWorkRect(const SRect& rect)
{
    CCoreApp* app = GetCoreApp();
    platform::Window* window = platform::Window::Main();
    const SRect on = IntersectRects(rect, {0, 0, mWidth, mHeight});
    if (!window || on.IsEmpty())
        return;
    if (mScreenPalette)
        mScreenPalette->GetPalette().Realize();
    const std::vector<SRect> movies = ShownMovieRects(app);
    const CDeviceContext dc = CDeviceContext::OfWindow(window);
    std::vector<platform::ScreenRect> shown;
    for (const SRect& piece : CutOut(on, movies)) {
        mWorkPage.BltRect(dc, piece, piece);
        shown.push_back(ToScreenRect(piece));
    }
    window->PresentRects(shown.data(), shown.size());
}

void CDisplayEngine::Compose()
{
    // 9. The background under every dirty rectangle.
    for (const SRect& r : *mDirtyList)
        mWorkPage.CopyRect(mBackgroundPage, {r.left, r.top}, {r.left, r.top}, {r.Width(), r.Height()});
    // 10 to 15, each over the last.
    CCoreApp* app = GetCoreApp();
    for (size_t i = 0; i < mLayers.size(); ++i) {
        CDisplayLayer* layer = mLayers[i];
        if (!layer)
            continue;
        if (static_cast<ELayer>(i) == ELayer::kSpotHighlights && !(app && app->IsSpotHighlighting()))
            continue;
        layer->Draw(mWorkPage, *mDirtyList);
    }
}

void CDisplayEngine::SetLayer(ELayer place, CDisplayLayer* layer)
{
    if (place < ELayer::kCount)
        mLayers[static_cast<size_t>(place)] = layer;
}

bool CDisplayEngine::DoTransition(const CDeviceContext& dc, const CDibG& page, int16_t effect)
{
    CCoreApp* app = GetCoreApp();
    const CTransitions::SFade fade = app ? CTransitions::SFade{app->GetFadeSteps(), app->GetFadeStepTime()}
                                         : CTransitions::SFade{};
    return mTransitions.DoTransition(CTransitions::ScreenOf(dc, platform::Window::Main()), mWorkPage,
                                     mDirtyList.get(), page.GetSize(), effect, fade);
}

void CDisplayEngine::WhiteOutBackground()
{
    // 1. The program's entry nearest to white.
    const int32_t white = FindNearestPaletteIndex(0x00FFFFFF, platform::kFirstProgramEntry,
                                                  platform::kLastProgramEntry);
    mBackgroundPage.FillBits(static_cast<uint8_t>(white));
    // 2. The statics over it, keeping what they now cover.
    if (mStatics)
        mStatics->RedrawAll(mBackgroundPage, true);
    // 3. The spot highlights, when shown, for the whole screen.
    CCoreApp* app = GetCoreApp();
    if (CDisplayLayer* spots = mLayers[static_cast<size_t>(ELayer::kSpotHighlights)];
        spots && app && app->IsSpotHighlighting()) {
        CDirtyRectList all(mWidth, mHeight);
        all.Add({0, 0, mWidth, mHeight});
        spots->Draw(mBackgroundPage, all);
    }
    // 4.
    ValidRect(static_cast<const SRect*>(nullptr));
}

void CDisplayEngine::SetBackground(int32_t id)
{
    if (!mSprites)
        return;
    if (CCoreApp* app = GetCoreApp())
        app->SetBackdropId(id);
    mBackdrop.Init(*mSprites, {0, 0}, id, false, nullptr);
    mBackdrop.SetTransparent(false);
    mBackdrop.DrawInto(mBackgroundPage, {0, 0, mWidth, mHeight});
    InvalRect(static_cast<const SRect*>(nullptr));
}

void CDisplayEngine::ClearBackground()
{
    mBackdrop.Reset();
}

void CDisplayEngine::LoadSpriteHotSpots(int32_t id)
{
    if (mSprites)
        mSprites->LoadSpriteHotSpots(id);
}

void CDisplayEngine::DeleteAllStatics()
{
    if (mStatics)
        mStatics->DeleteAll();
}

void CDisplayEngine::DeleteSprites(int32_t low, int32_t high)
{
    if (mSprites)
        mSprites->DeleteRange(low, high);
}

void CDisplayEngine::PurgeAllMemory()
{
    // The list frees a single item when asked for three or fewer, so it is
    // asked until nothing purgeable is left.
    CMemChunkList& list = TheMemChunkList();
    while (list.GetCount() > 0 && list.Purge(list.GetCount()) != 0) {
    }
}

std::unique_ptr<CDisplayContextState> CDisplayEngine::SaveDisplayContext()
{
    auto saved = std::make_unique<SDisplayContext>();
    // The backdrop's hold goes first: its sprite belongs to the kept table.
    mBackdrop.Reset();
    saved->anims = std::move(mAnims);
    saved->statics = std::move(mStatics);
    saved->sprites = std::move(mSprites);
    mAnims = std::make_unique<CAnimList>();
    saved->texts = std::move(mTexts);
    mTexts = std::make_unique<CTextList>();
    SetLayer(ELayer::kTextObjects, mTexts.get());
    saved->spots = std::move(mSpots);
    mSpots = std::make_unique<CSpotList>();
    // The sub-module scans on a list of its own.
    saved->scan = std::move(mScanList);
    mScanList = std::make_unique<CScanList>();
    SetLayer(ELayer::kScanHighlight, mScanList.get());
    MakeSpritesAndStatics();
    return saved;
}

void CDisplayEngine::RestoreDisplayContext(std::unique_ptr<CDisplayContextState> state)
{
    auto* saved = dynamic_cast<SDisplayContext*>(state.get());
    if (!saved || !saved->sprites || !saved->statics)
        return;
    // The sub-module's spots, animations, texts, statics, backdrop and
    // sprites go.
    mSpots.reset();
    mAnims.reset();
    if (saved->texts) {
        SetLayer(ELayer::kTextObjects, nullptr);
        mTexts = std::move(saved->texts);
        SetLayer(ELayer::kTextObjects, mTexts.get());
    } else if (mTexts) {
        mTexts->DeleteAll();
    }
    // The sub-module's scan list goes after what its items point at and
    // before the sprites its highlight holds.
    if (saved->scan) {
        SetLayer(ELayer::kScanHighlight, nullptr);
        mScanList = std::move(saved->scan);
        SetLayer(ELayer::kScanHighlight, mScanList.get());
    }
    mBackdrop.Reset();
    mStatics.reset();
    if (GetSpriteTablePort() == mSprites.get())
        InstallSpriteTable(nullptr);
    mSprites.reset();
    mSpots = saved->spots ? std::move(saved->spots) : std::make_unique<CSpotList>();
    mSprites = std::move(saved->sprites);
    mStatics = std::move(saved->statics);
    mAnims = saved->anims ? std::move(saved->anims) : std::make_unique<CAnimList>();
    InstallSpriteTable(mSprites.get());
}

void CDisplayEngine::RedrawStatics()
{
    if (mStatics)
        mStatics->RedrawAll(mBackgroundPage, true);
}

bool CDisplayEngine::Click(int target, const CPoint16& point, bool tolerant, int16_t* result)
{
    if (target == kSpot) {
        const bool taken = !tolerant && mSpots && mSpots->ClickAt({point.x, point.y});
        if (taken && result)
            *result = 1;
        return taken;
    }
    if (target == kAnimation) {
        const bool taken = mAnims && mAnims->IsHit({point.x, point.y}, tolerant);
        if (taken && result)
            *result = 1;
        return taken;
    }
    if (target != kStatic || !mStatics)
        return false;
    const bool taken = mStatics->ClickAt({point.x, point.y}, tolerant);
    if (taken && result)
        *result = 1;
    return taken;
}

CText* CDisplayEngine::TextHit(const CPoint16& point, int16_t* word)
{
    int32_t n = -1;
    CText* text = mTexts ? mTexts->HitTest({point.x, point.y}, &n) : nullptr;
    // A bullet alone is no word to click.
    if (text && text->CountWords() < 1) {
        text = nullptr;
        n = -1;
    }
    if (word)
        *word = static_cast<int16_t>(n);
    return text;
}

void CDisplayEngine::SetTextDefaults(int16_t foregroundCode, int16_t backgroundCode, int16_t mode)
{
    SetDefaultTextColors(foregroundCode, backgroundCode, mode);
}

void CDisplayEngine::DeleteAllTexts()
{
    if (mTexts)
        mTexts->DeleteAll();
}

bool CDisplayEngine::FindAt(int target, const CPoint16& point, intptr_t* value)
{
    if (target == kSpot) {
        const int32_t id = mSpots ? mSpots->FindAt({point.x, point.y}) : 0;
        if (id == 0)
            return false;
        if (value)
            *value = id;
        return true;
    }
    if (target == kAnimation) {
        CCorAnim* anim = mAnims ? mAnims->FindAt({point.x, point.y}) : nullptr;
        if (anim && value)
            *value = reinterpret_cast<intptr_t>(anim);
        return anim != nullptr;
    }
    if (target == kText) {
        CText* text = mTexts ? mTexts->FindAt({point.x, point.y}) : nullptr;
        if (text && value)
            *value = reinterpret_cast<intptr_t>(text);
        return text != nullptr;
    }
    if (target != kStatic || !mStatics)
        return false;
    const int32_t index = mStatics->FindAt({point.x, point.y});
    if (index < 0)
        return false;
    if (value)
        *value = index;
    return true;
}

bool CDisplayEngine::IconHit(int icon, const CPoint16& point)
{
    if (icon < 0 || icon >= CControlBar::kCount)
        return false;
    return mControlBar->Get(icon).HitTest({point.x, point.y});
}

void CDisplayEngine::ShowIconPressed(int icon, bool pressed)
{
    if (icon < 0 || icon >= CControlBar::kCount)
        return;
    CCorIcon& i = mControlBar->Get(icon);
    if ((i.GetState() != 0) != pressed)
        i.Toggle();
}

void CDisplayEngine::SetUpIcons(int32_t module, bool homeModule, const SIconSettings& settings)
{
    if (!mSprites)
        return;
    CControlBar::SAllowed allowed;
    allowed.exit = settings.homeExit;
    allowed.middle = settings.middle;
    allowed.print = settings.print;
    mControlBar->SetUp(*mSprites, module, homeModule, allowed, mWidth, mHeight, mBasePalette.get(),
                       mScreenPalette.get());
}

void CDisplayEngine::TakeDownIcons() { mControlBar->TakeDown(mBasePalette.get(), mScreenPalette.get()); }

void CDisplayEngine::LoadSpotGroup(int32_t id)
{
    if (mSpots)
        mSpots->LoadGroup(id);
}

void CDisplayEngine::DeleteAllSpots()
{
    if (mSpots)
        mSpots->DeleteAll();
}

void CDisplayEngine::SetArrowCursor() { mCursors->ShowArrow(); }
void CDisplayEngine::SetWatchCursor() { mCursors->ShowWatch(); }
void CDisplayEngine::DestroyColourCursors() { mCursors->DestroyAll(); }

uint32_t CDisplayEngine::ColorOfKind(int16_t code)
{
    switch (code) {
    case 1: return 0x00FFFF;
    case 2: return 0x0000FF;
    case 6: return 0xFF00FF;
    case 7: return 0xFF0000;
    case 8: return 0x00FF00;
    case 9: return 0x008000;
    case 12: return 0xFFFF00;
    case 13: return 0x808080;
    case 14: return 0xFFFFFF;
    default: return 0x000000;
    }
}

int32_t CDisplayEngine::FindNearestPaletteIndex(uint32_t color, int32_t first, int32_t last) const
{
    first = std::clamp(first, 0, 255);
    last = std::clamp(last, first, 255);
    if (!mScreenPalette)
        return first;
    const int red = static_cast<int>(color & 0xFF);
    const int green = static_cast<int>((color >> 8) & 0xFF);
    const int blue = static_cast<int>((color >> 16) & 0xFF);
    const auto& entries = mScreenPalette->GetPalette().Entries();
    // Every colour is at most 195075 from any entry: starting above that,
    // the search always answers an index.
    int32_t best = first;
    int bestDistance = 195076;
    for (int32_t i = first; i <= last; ++i) {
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

// ---- scanning ----

bool CDisplayEngine::IsScanning() { return mScanList && mScanList->IsActive(); }

void CDisplayEngine::SetScanning(bool on)
{
    if (mScanList)
        mScanList->SetActive(on);
}

bool CDisplayEngine::IsScanReady() { return mScanList && mScanList->IsReady(); }

void CDisplayEngine::SelectScanItem()
{
    if (mScanList)
        mScanList->Select();
}

void CDisplayEngine::ScanTick(uint32_t now)
{
    if (mScanList)
        mScanList->Tick(now);
}

uint32_t CDisplayEngine::GetScanDwell() { return mScanList ? mScanList->GetDwell() : 0; }

void CDisplayEngine::SetScanDwell(uint32_t ms)
{
    if (mScanList)
        mScanList->SetDwell(ms);
}

bool CDisplayEngine::GetScanPoint(CPoint16* point)
{
    SPoint p{};
    if (!mScanList || !mScanList->GetCurrentPoint(&p))
        return false;
    if (point)
        *point = CPoint16(static_cast<int16_t>(p.x), static_cast<int16_t>(p.y));
    return true;
}

void CDisplayEngine::ResetScanHighlight()
{
    if (mScanList)
        mScanList->SetHighlightSprite(mSprites ? mSprites->GetSprite(1, true) : nullptr, 0, 0);
}

void CDisplayEngine::ConfigureScanning(const CUserPrefs& prefs)
{
    if (mScanList)
        mScanList->Configure(prefs);
    mIconScanItems.fill(-1);
}

void CDisplayEngine::ClearScanning()
{
    if (!mScanList)
        return;
    mScanList->SetHighlightSprite(nullptr, 0, 0);
    mScanList->ClearAll();
}
