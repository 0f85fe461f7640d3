// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/DialogFrame.h"

#include "Engine/Display/AnimCalls.h"

#include <algorithm>
#include <array>
#include <vector>

#include "Engine/Core/CSpriteTablePort.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/Toolbox.h"
#include "Engine/Display/CCorAnim.h"
#include "Engine/Display/CSpriteBits.h"
#include "Engine/Display/ToolboxDrawing.h"
#include "Platform/EventLoop.h"

namespace {

constexpr int16_t kNoSprite = 2;
constexpr int kStripCount = 8;
constexpr int16_t kStripHeight = 60;

CToolboxAnimPort* gAnimPort = nullptr;

// The strips live from the first DimScreenOn to the last DimScreenOff, over
// any number of ticks: each is held by the port's handle as well, and one
// the engine deleted meanwhile is left alone.
struct SDimOverlay {
    int16_t count = 0;
    int16_t sprite = CSpriteTablePort::kNoNewSprite;
    std::array<CCorAnim*, kStripCount> strips{};
    std::array<EWeakRef<const ETrackable>, kStripCount> held{};
};
SDimOverlay gDim;

// The frames that are up, with the sprite each one shows: the frame's own
// sprite is deleted with it even after its animation was given another.
// A frame is up across ticks that may delete its animation (a module
// switch): the record holds it by the port's handle too.
struct SFrame {
    CCorAnim* anim;
    int16_t sprite;
    EWeakRef<const ETrackable> held;
};
std::vector<SFrame> gFrames;

// The newest record of the animation: an older one at the same address is
// of a frame whose animation the engine deleted.
std::vector<SFrame>::iterator FindFrame(CCorAnim* anim)
{
    for (auto it = gFrames.end(); it != gFrames.begin();)
        if ((--it)->anim == anim)
            return it;
    return gFrames.end();
}

int16_t NewSprite(int16_t width, int16_t height)
{
    CSpriteTablePort* table = GetSpriteTablePort();
    return table ? table->CreateSprite(width, height, true) : CSpriteTablePort::kNoNewSprite;
}

void RemoveSprite(int16_t sprite)
{
    if (CSpriteTablePort* table = GetSpriteTablePort())
        table->DeleteSprite(sprite);
}

CCorAnim* NewAnimation(int16_t x, int16_t y, int16_t sprite)
{
    return GetToolboxAnimPort()->NewAnim(x, y, sprite);
}

// A left-button press waiting in the queue, left there for the caller.
bool IsClickWaiting()
{
    platform::PumpEvents();
    return platform::HasEventOfKind(platform::EventKind::LButtonDown) ||
           platform::HasEventOfKind(platform::EventKind::LButtonDoubleClick);
}

int16_t FrameSprite(CCorAnim* anim)
{
    const auto frame = FindFrame(anim);
    return frame != gFrames.end() ? frame->sprite : GetToolboxAnimPort()->GetAnimSprite(anim);
}

void Shrink(CRect16& r) { InflateShortRect(&r, -1); }

void DrawFrame(int16_t sprite, int16_t w, int16_t h, const uint8_t* c)
{
    CRect16 r(0, 0, int{w}, int{h});
    FillSpriteRect(sprite, &r, 0x01010101u * c[kFrameFill]);
    CSpriteBits bits(sprite);
    const SPixelBlock& b = bits.Block();
    using toolboxops::Frame;
    using toolboxops::Line;
    const uint8_t light = c[kFrameOuterLight];
    const uint8_t dark = c[kFrameOuterDark];

    Frame(b, r, c[kFrameOutline]);
    Shrink(r);
    // Raised: lit from the top left.
    Line(b, r.left, r.top, r.right - 1, r.top, light);
    Line(b, r.left, r.top + 1, r.left, r.bottom - 1, light);
    Line(b, r.right - 1, r.top, r.right - 1, r.bottom - 1, dark);
    Line(b, r.left, r.bottom - 1, r.right, r.bottom - 1, dark);
    Shrink(r);
    Frame(b, r, c[kFrameBand]);
    Shrink(r);
    // Sunken: shaded at the top left.
    Line(b, r.left, r.top, r.right, r.top, dark);
    Line(b, r.left, r.top + 1, r.left, r.bottom, dark);
    Line(b, r.right - 1, r.top + 1, r.right - 1, r.bottom - 1, light);
    Line(b, r.left + 1, r.bottom - 1, r.right, r.bottom - 1, light);
    Shrink(r);
    Frame(b, r, c[kFrameOutline]);
}

// The display's own colours at the entries the standard frame draws with.
void SetFramePaletteEntries()
{
    std::array<platform::PaletteEntry, 256> entries{};
    if (GetScreenPaletteEntries(0, 256, entries.data()) != 256)
        return;
    entries[1] = {128, 0, 0, entries[1].flags};
    entries[5] = {128, 0, 128, entries[5].flags};
    entries[7] = {192, 192, 192, entries[7].flags};
    entries[255] = {255, 255, 255, entries[255].flags};
    SetScreenPaletteEntries(0, 256, entries.data());
}

} // namespace

CToolboxAnimPort* SetToolboxAnimPort(CToolboxAnimPort* port)
{
    CToolboxAnimPort* previous = gAnimPort;
    gAnimPort = port;
    return previous;
}

namespace {
// The engine's own animation list, for when no other is installed.
class CEngineAnims final : public CToolboxAnimPort {
public:
    CCorAnim* NewAnim(int16_t x, int16_t y, int16_t sprite) override { return ::NewAnim(x, y, sprite); }
    void DeleteAnim(CCorAnim* anim) override { ::DeleteAnim(anim); }
    void AnimChangeSprite(CCorAnim* anim, int16_t sprite) override { ::AnimChangeSprite(anim, sprite); }
    int16_t GetAnimStatus(CCorAnim* anim) override
    {
        return ::GetAnimStatus(anim == All() ? kAllAnims : anim);
    }
    void GetAnimPosition(CCorAnim* anim, int16_t* x, int16_t* y) override { ::GetAnimPosition(anim, x, y); }
    int16_t GetAnimSprite(CCorAnim* anim) override { return ::GetAnimSprite(anim); }
    EWeakRef<const ETrackable> Hold(CCorAnim* anim) override
    {
        return anim && anim != All() ? EWeakRef<const ETrackable>(anim) : EWeakRef<const ETrackable>();
    }
};
} // namespace

CToolboxAnimPort* GetToolboxAnimPort()
{
    static CEngineAnims engineAnims;
    return gAnimPort ? gAnimPort : &engineAnims;
}

CCorAnim* NewDialogFrameSprite(CRect16* rect, const uint8_t* colours)
{
    if (!rect)
        return nullptr;
    const int32_t h = rect->bottom - rect->top;
    const int32_t w = (rect->right - rect->left + 3) & ~3;
    if (w <= 0 || h <= 0 || w > INT16_MAX || h > INT16_MAX)
        return nullptr;
    // The sprite first: a frame that cannot be made changes nothing.
    const int16_t sprite = NewSprite(static_cast<int16_t>(w), static_cast<int16_t>(h));
    if (sprite < 0)
        return nullptr;
    rect->right = static_cast<int16_t>(rect->left + w);

    SetFramePaletteEntries();
    uint8_t c[5] = {5, 1, 7, static_cast<uint8_t>(FindDarkestPaletteIndex()), 7};
    if (colours)
        std::copy_n(colours, 5, c);

    DimScreenOn(c[kFrameOutline]);
    DrawFrame(sprite, static_cast<int16_t>(w), static_cast<int16_t>(h), c);

    CCorAnim* anim = NewAnimation(rect->left, rect->top, sprite);
    if (!anim) {
        // Nothing shows the frame: no modal screen either.
        RemoveSprite(sprite);
        DimScreenOff();
        return nullptr;
    }
    gFrames.push_back({anim, sprite, GetToolboxAnimPort()->Hold(anim)});
    SetModalClipFromSprite(anim);
    return anim;
}

void DisposeDialogFrame(CCorAnim* anim)
{
    if (!anim)
        return;
    CToolboxAnimPort* port = GetToolboxAnimPort();
    const auto frame = FindFrame(anim);
    int16_t sprite = kNoSprite;
    EWeakRef<const ETrackable> held;
    if (frame != gFrames.end()) {
        sprite = frame->sprite;
        held = frame->held;
        gFrames.erase(frame);
    } else {
        sprite = port->GetAnimSprite(anim);
        held = port->Hold(anim);
    }
    // The animation is touched only while it is there: the ticks since the
    // frame went up, and those of the wait, may have deleted it.
    if (held.Get()) {
        port->AnimChangeSprite(anim, kNoSprite);
        WaitAnimDone(anim, 0);
    }
    if (held.Get())
        port->DeleteAnim(anim);
    if (sprite >= 0 && sprite != kNoSprite)
        RemoveSprite(sprite);
    SetModalClipFromSprite(nullptr);
    DimScreenOff();
}

void SetModalClipFromSprite(CCorAnim* anim)
{
    if (!anim) {
        SetClickLimit(nullptr);
        EnableQuitKey(1);
        EnableAdultSectionKey(1);
        return;
    }
    int16_t x = 0, y = 0;
    GetToolboxAnimPort()->GetAnimPosition(anim, &x, &y);
    const int16_t sprite = FrameSprite(anim);
    const CRect16 limit(int{x}, int{y}, x + GetSpriteWidth(sprite), y + GetSpriteHeight(sprite));
    SetClickLimit(&limit);
    EnableQuitKey(0);
    EnableAdultSectionKey(0);
}

int16_t WaitAnimDone(CCorAnim* anim, int16_t abortFlag)
{
    if (!anim)
        return 1;
    // Each tick may delete the animation (a callback, the module's tick
    // entry, a module switch): it is held by the port's handle, asked for
    // after each one, and one that is gone has no motion left to wait for.
    const bool all = anim == CToolboxAnimPort::All();
    const EWeakRef<const ETrackable> held = all ? EWeakRef<const ETrackable>() : GetToolboxAnimPort()->Hold(anim);
    const uint32_t start = TickCount();
    while ((all || held.Get()) && GetToolboxAnimPort()->GetAnimStatus(anim) == 0) {
        if (abortFlag && IsClickWaiting())
            return 1;
        if (platform::IsQuitPending() || TickCount() - start >= kAnimWaitLimitTicks)
            return 0;
        Wait(0);
        // Wait(0) runs one tick and returns at once: sleep to the next one.
        platform::WaitForEvents(platform::MillisecondsToNextTick());
    }
    return 0;
}

void DimScreenOn(uint8_t colour)
{
    if (gDim.count > 0) {
        ++gDim.count;
        return;
    }
    const int16_t sprite = NewSprite(640, kStripHeight);
    if (sprite < 0) {
        gDim.strips.fill(nullptr);
        return;
    }
    gDim.count = 1;
    gDim.sprite = sprite;
    {
        CSpriteBits bits(sprite);
        const SPixelBlock& b = bits.Block();
        const uint32_t even = colour | (uint32_t{colour} << 16);
        const uint32_t odd = even << 8;
        for (int16_t y = 0; y < b.height; ++y)
            toolboxops::FillPattern(b, CRect16(0, int{y}, 640, y + 1), (y & 1) ? odd : even);
    }
    for (size_t i = 0; i < gDim.strips.size(); ++i) {
        gDim.strips[i] = NewAnimation(0, static_cast<int16_t>(i * kStripHeight), sprite);
        gDim.held[i] = gDim.strips[i] ? GetToolboxAnimPort()->Hold(gDim.strips[i]) : EWeakRef<const ETrackable>();
    }
    Wait(0);
}

void DimScreenOff()
{
    if (gDim.count <= 0) {
        gDim.count = 0;
        return;
    }
    if (--gDim.count > 0)
        return;
    for (size_t i = 0; i < gDim.strips.size(); ++i)
        if (gDim.held[i].Get())
            GetToolboxAnimPort()->AnimChangeSprite(gDim.strips[i], kNoSprite);
    WaitAnimDone(CToolboxAnimPort::All(), 0);
    for (size_t i = 0; i < gDim.strips.size(); ++i) {
        if (gDim.held[i].Get())
            GetToolboxAnimPort()->DeleteAnim(gDim.strips[i]);
        gDim.held[i].Reset();
    }
    gDim.strips.fill(nullptr);
    if (gDim.sprite >= 0)
        RemoveSprite(gDim.sprite);
    gDim.sprite = CSpriteTablePort::kNoNewSprite;
}

int16_t GetDimScreenCount() { return gDim.count; }

int16_t GetDimScreenSprite() { return gDim.sprite; }
