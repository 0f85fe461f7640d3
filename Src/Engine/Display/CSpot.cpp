// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/CSpot.h"

#include <algorithm>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CResMgr.h"
#include "Engine/Core/CResourceHost.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/CSprite.h"
#include "Platform/Trace.h"

namespace {

// A jump leaves the module only after the click walk is over: the module
// (and this spot with it) must not be deleted under the walk.
void JumpToModule(int32_t module)
{
    // Both calls go to the app in this order, leaving the old module before asking for the new
    // one. Without an app the jump is dropped.
    if (CCoreApp* app = GetCoreApp()) {
        app->ExitModule(true);
        app->GoToModule(module, true);
    }
}

} // namespace

CSpot::CSpot(int32_t id) : CResItem(id) {}

// A spot takes its picture with it. DetachSprite first makes sure the static is still the spot's
// own.
CSpot::~CSpot() { DetachSprite(); }

// Goes from the resource id to its file, then to the directory entry, and hands the whole resource
// to LoadBytes. Without an app the origin is 0, 0, so the rectangle keeps the file's coordinates.
bool CSpot::Load()
{
    CResourceHost* host = GetResourceHost();
    if (!host)
        return false;
    CResMgr* mgr = host->GetResMgr(GetResourceId());
    if (!mgr || !mgr->IsOpen())
        return false;
    SResDirEntry* entry = mgr->FindEntry(restag::kSPT, GetResourceId());
    if (!entry)
        return false;
    std::vector<uint8_t> bytes(entry->size);
    if (!bytes.empty() && !mgr->ReadEntry(bytes.data(), entry))
        return false;
    SetDirEntry(entry);
    CCoreApp* app = GetCoreApp();
    return LoadBytes(bytes.data(), bytes.size(), app ? app->GetModuleOriginX() : 0, app ? app->GetModuleOriginY() : 0);
}

// Parsing fills a local struct, so damaged bytes leave the old rectangle and mask in place. The
// origin is added here once: left 10 and right 50 with originX 100 become 110 and 150, still 40
// wide.
bool CSpot::LoadBytes(const uint8_t* data, size_t size, int32_t originX, int32_t originY)
{
    SSpotResource spot;
    if (!ParseSpotResource(data, size, spot)) {
        platform::Trace("Could not create bitmap to store spot object %d\n", static_cast<int>(GetResourceId()));
        return false;
    }
    // The file's right and bottom are the rectangle's exclusive edges.
    mRect = {spot.left + originX, spot.top + originY, spot.right + originX, spot.bottom + originY};
    if (spot.hasMask) {
        mMask = std::move(spot.mask);
        mMaskRowBytes = spot.maskRowBytes;
        mMaskWidth = spot.maskWidth;
        mMaskHeight = spot.maskHeight;
    } else {
        // A reload without a mask must drop the earlier one, or HitTest would narrow the new
        // rectangle by old bits.
        mMask.clear();
        mMaskRowBytes = mMaskWidth = mMaskHeight = 0;
    }
    return true;
}

bool CSpot::HitTest(SPoint p) const
{
    if (p.x < mRect.left || p.x >= mRect.right || p.y < mRect.top || p.y >= mRect.bottom)
        return false;
    if (mMask.empty())
        return true;
    const int32_t x = p.x - mRect.left;
    const int32_t y = p.y - mRect.top;
    // The mask may be smaller than the rectangle. Points beyond it miss, and the read below stays
    // inside the mask's rows.
    if (x >= mMaskWidth || y >= mMaskHeight)
        return false;
    // One bit per pixel, with the leftmost in the high bit: x = 10 reads byte 1 of the row and
    // tests 0x80 >> 2 = 0x20.
    const uint8_t byte = mMask[static_cast<size_t>(y) * static_cast<size_t>(mMaskRowBytes) + static_cast<size_t>(x / 8)];
    return (byte & (0x80 >> (x % 8))) != 0;
}

// A jump wins over an action and does not look at mEnabled. A hit on a spot that has neither
// returns false, so CSpotList::ClickAt goes on to the spots behind it.
bool CSpot::OnClick(SPoint p)
{
    if (!HitTest(p))
        return false;
    if (mJumpModule != 0) {
        if (CCoreApp* app = GetCoreApp())
            app->RunOrDefer(&JumpToModule, mJumpModule);
        return true;
    }
    if (mAction && mEnabled) {
        // Ids above 32767 turn negative as int16_t. The cast back to uint16_t restores them before
        // the modulo: 40005 passes as -25531, and if the host returns it unchanged the action gets
        // 5.
        int32_t id = GetResourceId();
        if (CResourceHost* host = GetResourceHost())
            id = static_cast<uint16_t>(host->RemapResourceId(static_cast<int16_t>(id), restag::kSPT, 0));
        mAction(static_cast<int16_t>(id % 1000));
        return true;
    }
    return false;
}

void CSpot::SetHighlighted(bool on)
{
    // Only a change marks the screen. Switching off marks the same frame area as switching on, so
    // the old frame gets painted over.
    const int32_t flag = on ? 1 : 0;
    if (flag != mHighlighted)
        if (CDisplayEngine* display = CDisplayEngine::Current()) {
            // The frame lies outside the rectangle; what is marked must
            // hold it, or it never reaches the window and never leaves.
            const SRect frame = HighlightRect();
            display->InvalRect(&frame);
        }
    mHighlighted = flag;
}

SRect CSpot::HighlightRect() const
{
    return {mRect.left - kFrameWidth, mRect.top - kFrameWidth, mRect.right + kFrameWidth, mRect.bottom + kFrameWidth};
}

void CSpot::DrawHighlight(COffScreen& page) const
{
    CDisplayEngine* display = CDisplayEngine::Current();
    // Without a display the frame is drawn in palette index 0.
    const uint8_t colour = static_cast<uint8_t>(display ? display->FindNearestColorOfKind(0, 10, 245) : 0);
    if (!page.GetBits())
        return;
    const int32_t width = page.GetWidth();
    const int32_t height = page.GetHeight();
    // The frame of a spot at the page's edge lies partly off the page, so each pixel is clipped
    // here.
    auto put = [&](int32_t x, int32_t y) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            page.RowAddress(y)[x] = colour;
    };
    const int32_t l = mRect.left, t = mRect.top, r = mRect.right, b = mRect.bottom;
    // The right and bottom edges are exclusive, so r and b are already outside. With l = 10 and r
    // = 20 the outer rows run from x = 8 to 21, and the upright sides below fill columns 8, 9, 20
    // and 21.
    for (int32_t x = l - 2; x <= r + 1; ++x) {
        put(x, t - 2);
        put(x, b + 1);
    }
    for (int32_t x = l - 1; x <= r; ++x) {
        put(x, t - 1);
        put(x, b);
    }
    for (int32_t y = t - 1; y <= b; ++y) {
        put(l - 2, y);
        put(l - 1, y);
        put(r, y);
        put(r + 1, y);
    }
}

// When both bits of a direction are set, right beats left and bottom beats top. For a spot at left
// 100, 50 wide, and a picture 20 wide, centring gives 100 + 25 - 10 = 115 and right alignment 130.
// A picture larger than the spot sticks out.
SPoint CSpot::AlignedAnchor(int32_t width, int32_t height) const
{
    SPoint p;
    if (mAlignment & kAlignRight)
        p.x = mRect.right - width;
    else if (mAlignment & kAlignLeft)
        p.x = mRect.left;
    else
        p.x = mRect.left + mRect.Width() / 2 - width / 2;
    if (mAlignment & kAlignBottom)
        p.y = mRect.bottom - height;
    else if (mAlignment & kAlignTop)
        p.y = mRect.top;
    else
        p.y = mRect.top + mRect.Height() / 2 - height / 2;
    return p;
}

void CSpot::ShowSprite(int32_t spriteId)
{
    CDisplayEngine* display = CDisplayEngine::Current();
    if (!display || !display->GetSpriteTable() || !display->GetStaticArray())
        return;
    CSprite* sprite = display->GetSpriteTable()->GetSprite(spriteId, true);
    if (!sprite)
        return;
    const SPoint anchor = AlignedAnchor(sprite->GetSpriteWidth(), sprite->GetSpriteHeight());
    CCorStaticAry* statics = display->GetStaticArray();
    mShownStatic = statics->Add(display->GetBackgroundPage(), anchor, spriteId, true, true);
    // The slot number alone does not identify the static, since slots are used again, so its
    // serial is kept too. If the slot turns out empty, the spot counts as showing nothing.
    const CCorStatic* shown = statics->GetItem(mShownStatic);
    mShownSerial = shown ? shown->GetSerial() : 0;
    if (!shown)
        mShownStatic = -1;
}

// Slot and serial must both match. If slot 3 was taken with serial 17 and now holds serial 42, the
// picture is gone and the result is null.
CCorStatic* CSpot::ShownStatic() const
{
    if (mShownStatic < 0)
        return nullptr;
    CDisplayEngine* display = CDisplayEngine::Current();
    CCorStatic* s = display && display->GetStaticArray() ? display->GetStaticArray()->GetItem(mShownStatic) : nullptr;
    return s && s->GetSerial() == mShownSerial ? s : nullptr;
}

int32_t CSpot::GetShownStatic() const { return ShownStatic() ? mShownStatic : -1; }

void CSpot::DetachSprite()
{
    if (mShownStatic < 0)
        return;
    // Only the spot's own static: after the statics were all removed its
    // slot may show somebody else's picture.
    if (ShownStatic())
        if (CDisplayEngine* display = CDisplayEngine::Current())
            display->GetStaticArray()->Remove(mShownStatic, &display->GetBackgroundPage());
    // Cleared even when the static was already gone, so a second call returns at the first test.
    mShownStatic = -1;
    mShownSerial = 0;
}
