// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/CTransitions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CMemChunkList.h"
#include "Engine/Display/CDirtyRectList.h"
#include "Platform/Clock.h"
#include "Platform/EventLoop.h"
#include "Platform/Trace.h"
#include "Platform/Window.h"

namespace {

// One transition under way: the work page, the screen it draws on, and the
// clock and queue it watches. Every drawing call clips to the work page and
// to the screen.
class Run {
public:
    Run(const CTransitions::SScreen& screen, const COffScreen& work, SSize pageSize)
        : mScreen(screen), mWork(work), mStart(platform::TimeGetTime())
    {
        W = pageSize.cx - 2;
        H = pageSize.cy - 2;
        if (mWork.IsValid())
            mWorkRect = {0, 0, mWork.GetWidth(), mWork.GetHeight()};
        if (mScreen.dc.IsValid())
            mScreenRect = {0, 0, mScreen.dc.width, mScreen.dc.height};
    }

    uint32_t Now() const { return platform::TimeGetTime(); }

    // The transition stops stepping: the program is quitting, a close waits
    // for the top-level loop, or it has run as long as it may.
    bool MustEnd() const
    {
        platform::PumpEvents();
        return platform::IsQuitPending() || platform::HasEventOfKind(platform::EventKind::Close) ||
               Now() - mStart >= CTransitions::kLimitMs;
    }

    // The page's `src` to the screen's `dest`, which has the same size.
    void BlitTo(const SRect& dest, const SRect& src) const
    {
        if (src.IsEmpty() || dest.Width() != src.Width() || dest.Height() != src.Height())
            return;
        const int64_t dx = int64_t{dest.left} - src.left, dy = int64_t{dest.top} - src.top;
        SRect s = IntersectRects(src, mWorkRect);
        SRect d = IntersectRects(Moved(s, dx, dy), mScreenRect);
        if (d.IsEmpty())
            return;
        s = Moved(d, -dx, -dy);
        mWork.BltRect(mScreen.dc, d, s);
    }

    // A rectangle of the page to the same place on the screen.
    void Blit(const SRect& r) const { BlitTo(r, r); }

    // What the screen shows in r, moved by (dx, dy), as a blit within the
    // device context does; only what lies on the screen on both ends moves.
    void Shift(const SRect& r, int32_t dx, int32_t dy) const
    {
        SRect s = IntersectRects(r, mScreenRect);
        const SRect d = IntersectRects(Moved(s, dx, dy), mScreenRect);
        if (d.IsEmpty())
            return;
        s = Moved(d, -int64_t{dx}, -int64_t{dy});
        const CDeviceContext& dc = mScreen.dc;
        const size_t width = static_cast<size_t>(d.Width());
        auto row = [&](int32_t i) {
            std::memmove(dc.bits + static_cast<ptrdiff_t>(d.top + i) * dc.pitch + d.left,
                         dc.bits + static_cast<ptrdiff_t>(s.top + i) * dc.pitch + s.left, width);
        };
        // Rows moving down are taken from the bottom up, so that none is
        // overwritten before it has moved.
        if (dy > 0)
            for (int32_t i = d.Height() - 1; i >= 0; --i)
                row(i);
        else
            for (int32_t i = 0; i < d.Height(); ++i)
                row(i);
    }

    void Present() const
    {
        if (mScreen.present)
            mScreen.present();
    }

    // Every effect ends with the whole work page on the screen.
    void Finish() const
    {
        mWork.BltAt(mScreen.dc, 0, 0);
        Present();
    }

    // The effects work within W x H, the page less its right and bottom
    // 2-pixel strips (which the final blit shows).
    int32_t W = 0;
    int32_t H = 0;

private:
    static SRect Moved(const SRect& r, int64_t dx, int64_t dy)
    {
        const auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
        return {clamp(r.left + dx), clamp(r.top + dy), clamp(r.right + dx), clamp(r.bottom + dy)};
    }

    const CTransitions::SScreen& mScreen;
    const COffScreen& mWork;
    SRect mWorkRect;
    SRect mScreenRect;
    uint32_t mStart;
};

// The pace of a timed effect: a step is drawn when the clock reaches its
// due time, and the next is due one interval later. A step drawn without
// any wait before it means the machine fell behind: the effect's steps
// grow, so that a slow machine finishes in about the same time.
class Pacer {
public:
    Pacer(const Run& run, uint32_t interval) : mRun(run), mDue(run.Now()), mInterval(interval) {}

    // Waits, sleeping briefly, until the next step is due; false when the
    // transition must end instead.
    bool WaitForStep()
    {
        for (;;) {
            if (mRun.MustEnd())
                return false;
            const int32_t left = static_cast<int32_t>(mDue - mRun.Now());
            if (left <= 0)
                return true;
            mOnTime = true;
            platform::WaitForEvents(std::min(static_cast<uint32_t>(left), CTransitions::kPollMs));
        }
    }

    // After a step. True when it was drawn late.
    bool StepDrawn()
    {
        const bool late = !mOnTime;
        mOnTime = false;
        mDue += mInterval;
        return late;
    }

private:
    const Run& mRun;
    uint32_t mDue;
    uint32_t mInterval;
    bool mOnTime = true;
};

constexpr uint32_t kIrisInterval = 20;
constexpr uint32_t kColumnInterval = 12;
constexpr int32_t kColumnStep = 8;
constexpr int32_t kSlideStep = 2;
constexpr int32_t kGrowth = 2;

// The iris's first step sizes: a 24th of the area each way, at least one
// pixel, or a small page would never open or close.
int32_t IrisStep(int32_t size) { return std::max(size / 24, 1); }

// One ring of the iris, its top, left, right and bottom sides, shown.
void ShowRing(const Run& run, const SRect& t, const SRect& l, const SRect& r, const SRect& b)
{
    run.Blit(t);
    run.Blit(l);
    run.Blit(r);
    run.Blit(b);
    run.Present();
}

void IrisOpen(Run& run)
{
    const int32_t W = run.W, H = run.H;
    int32_t sx = IrisStep(W), sy = IrisStep(H);
    const int32_t cl = (W - sx) >> 1, ct = (H - sy) >> 1;
    const SRect c{cl, ct, cl + sx, ct + sy};
    run.Blit(c);
    run.Present();
    SRect t{c.left - sx, c.top - sy, c.right + sx, c.top};
    SRect b{c.left - sx, c.bottom, c.right + sx, c.bottom + sy};
    SRect l{c.left - sx, c.top, c.left, c.bottom};
    SRect r{c.right, c.top, c.right + sx, c.bottom};
    Pacer pacer(run, kIrisInterval);
    while (t.top > 0 && pacer.WaitForStep()) {
        ShowRing(run, t, l, r, b);
        t.left -= sx;
        t.right += sx;
        t.bottom = t.top;
        t.top -= sy;
        b.left -= sx;
        b.right += sx;
        b.top = b.bottom;
        b.bottom += sy;
        l.right = l.left;
        l.left = t.left;
        l.top = t.bottom;
        l.bottom = b.top;
        r.left = r.right;
        r.right = t.right;
        r.top = t.bottom;
        r.bottom = b.top;
        if (pacer.StepDrawn()) {
            sx += kGrowth;
            sy += kGrowth;
        }
    }
    run.Finish();
}

void IrisClose(Run& run)
{
    const int32_t W = run.W, H = run.H;
    int32_t sx = IrisStep(W), sy = IrisStep(H);
    SRect t{0, 0, W, sy};
    SRect b{0, H - sy, W, H};
    SRect l{0, sy, sx, H};
    SRect r{W - sx, sy, W, H - sy};
    Pacer pacer(run, kIrisInterval);
    while (t.bottom < b.top && pacer.WaitForStep()) {
        ShowRing(run, t, l, r, b);
        t.left = l.right;
        t.right = r.left;
        t.top = t.bottom;
        t.bottom += sy;
        b.left = l.right;
        b.right = r.left;
        b.bottom = b.top;
        b.top -= sy;
        l.left = t.left;
        l.right += sx;
        l.top = t.bottom;
        l.bottom = b.top;
        r.right = t.right;
        r.left -= sx;
        r.top = t.bottom;
        r.bottom = b.top;
        if (pacer.StepDrawn()) {
            sx += kGrowth;
            sy += kGrowth;
        }
    }
    run.Finish();
}

// The pace of the column effects: a step of `kColumnStep` columns every
// `kColumnInterval`, wider after a late one, for as long as the next step
// stays short of the far edge. `draw(s)` draws a step of s columns.
template <class Draw>
void PacedColumns(Run& run, Draw draw)
{
    int32_t s = kColumnStep, p = 0;
    Pacer pacer(run, kColumnInterval);
    while (p + s < run.W && pacer.WaitForStep()) {
        draw(s);
        run.Present();
        p += s;
        if (pacer.StepDrawn())
            s += kGrowth;
    }
    run.Finish();
}

// Columns revealed from the left edge (rightward) or from the right edge.
void Wipe(Run& run, bool rightward)
{
    const int32_t W = run.W, H = run.H;
    SRect column = rightward ? SRect{-kColumnStep, 0, 0, H} : SRect{W, 0, W + kColumnStep, H};
    PacedColumns(run, [&](int32_t s) {
        column = rightward ? SRect{column.right, 0, column.right + s, H} : SRect{column.left - s, 0, column.left, H};
        run.Blit(column);
    });
}

// One step of a picture entering at an edge: the `moving` columns of the
// screen nearest that edge move `step` columns on, and the next `step`
// columns of the page, after `source`, fill the gap they leave. `source`
// becomes the strip just shown.
void EnterStep(Run& run, bool rightward, SRect& source, int32_t moving, int32_t step)
{
    const int32_t W = run.W, H = run.H;
    if (rightward) {
        source = {source.left - step, 0, source.left, H};
        run.Shift({0, 0, moving, H}, step, 0);
        run.BlitTo({0, 0, step, H}, source);
    } else {
        source = {source.right, 0, source.right + step, H};
        run.Shift({W - moving, 0, W, H}, -step, 0);
        run.BlitTo({W - step, 0, W, H}, source);
    }
}

// The old picture moves out as a whole while the new one's columns enter
// at the other edge, the end nearest that edge first.
void Push(Run& run, bool rightward)
{
    const int32_t W = run.W, H = run.H;
    SRect source = rightward ? SRect{W, 0, W + kColumnStep, H} : SRect{-kColumnStep, 0, 0, H};
    PacedColumns(run, [&](int32_t s) { EnterStep(run, rightward, source, W - s, s); });
}

// The new picture slides in over the old one, as fast as frames can be
// shown: only the part of it already on the screen moves.
void Slide(Run& run, bool rightward)
{
    const int32_t W = run.W, H = run.H;
    int32_t p = 0;
    SRect source = rightward ? SRect{W, 0, W + kSlideStep, H} : SRect{-kSlideStep, 0, 0, H};
    while (p < W && !run.MustEnd()) {
        EnterStep(run, rightward, source, p, kSlideStep);
        run.Present();
        p += kSlideStep;
    }
    run.Finish();
}

// The effect a code names; none for 0, 6 and every code not listed, which
// the caller copies.
using Effect = void (*)(Run&);
Effect EffectOf(int16_t effect)
{
    switch (effect) {
    case kScreenIrisOpen:
    case 7:
        return IrisOpen;
    case kScreenWipeRight:
        return [](Run& run) { Wipe(run, true); };
    case kScreenWipeLeft:
        return [](Run& run) { Wipe(run, false); };
    case kScreenIrisClose:
        return IrisClose;
    case kScreenPushRight:
        return [](Run& run) { Push(run, true); };
    case kScreenPushLeft:
        return [](Run& run) { Push(run, false); };
    case kScreenSlideRight:
        return [](Run& run) { Slide(run, true); };
    case kScreenSlideLeft:
        return [](Run& run) { Slide(run, false); };
    default:
        return nullptr;
    }
}

} // namespace

CTransitions::~CTransitions() = default;

CTransitions::SScreen CTransitions::ScreenOf(const CDeviceContext& dc, platform::Window* window)
{
    SScreen screen;
    screen.dc = dc;
    if (window)
        screen.present = [window] { window->Present(); };
    screen.serviceSound = [] {
        if (CCoreApp* app = GetCoreApp())
            app->ServiceSound();
    };
    return screen;
}

bool CTransitions::DoTransition(const SScreen& screen, COffScreen& work, CDirtyRectList* dirty, SSize pageSize,
                                int16_t effect, SFade fade)
{
    if (effect == kScreenComposeOnly)
        return true;
    if (effect == kScreenFade)
        return Dissolve(screen, work, dirty, fade);
    const Effect draw = EffectOf(effect);
    if (!draw)
        return false;
    // With nothing to draw on there is nothing to pace either.
    if (!screen.dc.IsValid())
        return true;
    Run run(screen, work, pageSize);
    draw(run);
    return true;
}

bool CTransitions::Dissolve(const SScreen& screen, COffScreen& work, CDirtyRectList* dirty, SFade fade)
{
    // 1.
    if (!mSaved) {
        platform::Trace("Error: kScreenFade effect used without first calling SaveWorkPage()\n");
        return false;
    }
    // The two pages must match pixel for pixel: the points below are byte
    // offsets into both.
    if (!work.IsValid() || !mSaved->IsValid() || mSaved->GetWidth() != work.GetWidth() ||
        mSaved->GetHeight() != work.GetHeight() || mSaved->GetRowBytes() != work.GetRowBytes() ||
        mSaved->GetBitsSize() != work.GetBitsSize())
        return false;
    const SRect page{0, 0, work.GetWidth(), work.GetHeight()};
    // 2. The area dissolved is the dirty area's bounds, on the page.
    const SRect area = IntersectRects(dirty ? dirty->Collapse() : page, page);
    const size_t n = area.IsEmpty() ? 0 : static_cast<size_t>(area.Width()) * static_cast<size_t>(area.Height());
    // 3. A point is a pixel's byte offset, the same in both pages.
    std::vector<uint32_t> points;
    try {
        points.resize(n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // 4, 5. The pictures change places: the saved page takes the new one,
    // the work page the old one, which is what the screen starts from.
    uint8_t* workBits = work.GetBits();
    uint8_t* savedBits = mSaved->GetBits();
    std::swap_ranges(workBits, workBits + work.GetBitsSize(), savedBits);
    platform::Trace("Now preparing fade variables for %ld points\n", static_cast<long>(n));
    // 6.
    size_t i = 0;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        const uint32_t row = static_cast<uint32_t>(work.RowOffset(y));
        for (int32_t x = area.left; x < area.right; ++x)
            points[i++] = row + static_cast<uint32_t>(x);
    }
    // 7.
    if (screen.serviceSound)
        screen.serviceSound();
    // 8. Each position is exchanged with one at the product of two 15-bit
    // draws, so the order is a permutation: every pixel is copied exactly
    // once. The draws come from the runtime's linear congruential generator
    // (bits 16 to 30 of state x 214013 + 2531011), run here in place and
    // started from one draw of the C library's generator, so that a seeded
    // run repeats; the library's own call costs most of the preparation.
    uint32_t state = static_cast<uint32_t>(std::rand());
    const auto draw = [&state] {
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7FFFu;
    };
    for (i = 0; i < n; ++i) {
        const uint32_t a = draw();
        const uint32_t b = draw();
        std::swap(points[i], points[(a * b) % n]);
    }
    // 9. No passes at all for a count below 1; a negative pass time is none.
    Run run(screen, work, {work.GetWidth(), work.GetHeight()});
    if (fade.steps > 0 && screen.dc.IsValid()) {
        const size_t k = n / static_cast<size_t>(fade.steps);
        Pacer pacer(run, static_cast<uint32_t>(std::max(fade.stepTime, 0)));
        const uint32_t* next = points.data();
        for (int32_t pass = 0; pass < fade.steps; ++pass) {
            for (size_t j = 0; j < k; ++j, ++next)
                workBits[*next] = savedBits[*next];
            if (!pacer.WaitForStep())
                break;
            run.Blit(area);
            run.Present();
            // The passes keep their size when late: the permutation is cut
            // into equal parts beforehand.
            (void)pacer.StepDrawn();
            if (screen.serviceSound)
                screen.serviceSound();
        }
    }
    // 10. The whole new picture, the pixels the passes left included.
    std::memcpy(workBits, savedBits, static_cast<size_t>(work.GetBitsSize()));
    run.Finish();
    platform::Trace("Done with the fade\n");
    return true;
}

void CTransitions::SaveWorkPage(const COffScreen& work)
{
    if (!work.IsValid()) {
        ReleaseSavedPage();
        return;
    }
    // Room is made for the copy by purging pictures; the answer does not
    // matter, the copy below finds out.
    TheMemChunkList().CanAllocate(kSaveReserve);
    try {
        if (!mSaved)
            mSaved = std::make_unique<COffScreen>();
        else
            mSaved->FreeBits();
        // Made with the work page's palette: the one the saved page had may
        // have gone with a palette change since.
        mSaved->Create(work.GetWidth(), work.GetHeight(), work.GetPalette());
        mSaved->CopyFromDib(work, true);
    } catch (const std::bad_alloc&) {
        mSaved.reset();
    }
}

void CTransitions::ReleaseSavedPage()
{
    if (!mSaved)
        return;
    mSaved->FreeBits();
    mSaved.reset();
}
