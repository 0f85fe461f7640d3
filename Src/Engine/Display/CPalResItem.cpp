// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/CPalResItem.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CResMgr.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/CDibG.h"
#include "Engine/Display/PaletteFormat.h"
#include "Platform/EventLoop.h"

namespace {

constexpr int kFirst = platform::kFirstProgramEntry;
constexpr int kLast = platform::kLastProgramEntry;
constexpr int kCount = kLast - kFirst + 1;

// Between a fade's steps the thread sleeps to the next tick rather than
// spinning. The engine tick does not run meanwhile: module entry fades with
// the module built but not yet started, and a tick there would run the
// module before its started entry.
void FadePause() { platform::WaitForEvents(platform::MillisecondsToNextTick()); }

using Entries = std::array<PaletteEntry, 256>;

// What a fade shows first: the fading entries black and open to animation,
// `kept` its own colour. A `kept` outside the fading entries is none (0).
Entries FadeStart(const Entries& colours, int& kept)
{
    Entries work{};
    for (int i = kFirst; i <= kLast; ++i)
        work[static_cast<size_t>(i)].flags = platform::kPcReserved;
    if (kept < kFirst || kept > kLast)
        kept = 0;
    if (kept)
        work[static_cast<size_t>(kept)] = colours[static_cast<size_t>(kept)];
    return work;
}

// Every fading entry but `kept` as its colour with each channel passed
// through `scale`.
template <class Scale>
void ScaleFading(Entries& work, const Entries& colours, int kept, Scale scale)
{
    for (int i = kFirst; i <= kLast; ++i) {
        if (i == kept)
            continue;
        const PaletteEntry& c = colours[static_cast<size_t>(i)];
        PaletteEntry& w = work[static_cast<size_t>(i)];
        w.red = static_cast<uint8_t>(scale(c.red));
        w.green = static_cast<uint8_t>(scale(c.green));
        w.blue = static_cast<uint8_t>(scale(c.blue));
    }
}

// A fade's clock: `step(t)` once for each tick t, counted from `base`,
// that it sees before `end`, sleeping between ticks. It ends at once when
// the program is quitting. The tick it ended at.
template <class Step>
int64_t RunFade(uint32_t base, int64_t end, Step step)
{
    int64_t t = static_cast<int32_t>(TimeInTicks() - base);
    int64_t last = t - 1;
    while (t < end && !platform::IsQuitPending()) {
        if (t != last) {
            step(t);
            last = t;
        }
        FadePause();
        t = static_cast<int32_t>(TimeInTicks() - base);
    }
    return t;
}

} // namespace

CPalResItem::~CPalResItem() { mPalette.Release(); }

ResTag CPalResItem::GetResourceTag() const { return restag::kPAL; }

bool CPalResItem::Load()
{
    CCoreApp* app = GetCoreApp();
    if (!app)
        return false;
    return LoadFrom(app->GetResMgr(GetResourceId()), app->GetGamma(GetResourceId()));
}

bool CPalResItem::LoadFrom(CResMgr* mgr, double gamma)
{
    if (!mgr || !mgr->IsOpen())
        return false;
    SResDirEntry* entry = GetDirEntry();
    if (!entry) {
        entry = mgr->FindEntry(restag::kPAL, GetResourceId());
        if (!entry)
            return false;
        SetDirEntry(entry);
    }
    std::vector<uint8_t> buffer(entry->size);
    if (buffer.empty() || !mgr->ReadEntry(buffer.data(), entry)) {
        SetDirEntry(nullptr);
        return false;
    }
    return LoadBytes(buffer.data(), buffer.size(), gamma);
}

uint8_t CPalResItem::FindBlackIndex(const uint8_t* bgr, int count)
{
    const int end = std::min(count, kLast + 1);
    for (int i = kFirst; i < end; ++i) {
        const uint8_t* c = bgr + 3 * i;
        if (c[0] == 0 && c[1] == 0 && c[2] == 0)
            return static_cast<uint8_t>(i);
    }
    int best = 0;
    int bestDarkness = 195075;
    for (int i = kFirst; i < end; ++i) {
        const uint8_t* c = bgr + 3 * i;
        const int darkness = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
        if (darkness < bestDarkness) {
            bestDarkness = darkness;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

bool CPalResItem::LoadBytes(const uint8_t* bytes, size_t size, double gamma)
{
    palformat::SPalColors colors;
    if (!palformat::Decode(bytes, size, colors))
        return false;
    const std::array<uint8_t, 256> correct = palformat::GammaTable(gamma);
    uint8_t work[768] = {}; // blue, green, red
    for (int i = 0; i < colors.count; ++i) {
        const palformat::SRgb& c = colors.colors[static_cast<size_t>(i)];
        work[3 * i] = correct[c.blue];
        work[3 * i + 1] = correct[c.green];
        work[3 * i + 2] = correct[c.red];
    }
    mBlackIndex = FindBlackIndex(work, colors.count);
    if (CCoreApp* app = GetCoreApp())
        app->SetBlackIndex(mBlackIndex);
    mPalette.Release();
    mPalette.CreateFromBGR(work);
    mEntries = mPalette.Entries();
    return true;
}

int CPalResItem::GetEntries(int first, int count, PaletteEntry* out) const
{
    if (!out || count <= 0 || first < 0 || first >= 256)
        return 0;
    count = std::min(count, 256 - first);
    std::copy_n(mEntries.begin() + first, count, out);
    return count;
}

void CPalResItem::Show(const PaletteEntry* work)
{
    mPalette.Animate(kFirst, kCount, work + kFirst);
}

void CPalResItem::FadeToBlack(int32_t ticks, int kept)
{
    const uint32_t start = TimeInTicks();
    if (!IsWinGActive())
        SelectDIBPalette(&mPalette);
    Entries work = FadeStart(mEntries, kept);
    // A fade is bounded by its length and ends at once when the program is
    // quitting; it always finishes on black.
    RunFade(start, ticks, [&](int64_t t) {
        ScaleFading(work, mEntries, kept, [&](int64_t v) { return v - v * t / ticks; });
        Show(work.data());
    });
    for (int i = kFirst; i <= kLast; ++i)
        work[static_cast<size_t>(i)] = {0, 0, 0, platform::kPcReserved};
    Show(work.data());
}

void CPalResItem::FadeFromBlack(int32_t ticks, int32_t start, int32_t length, int kept)
{
    const uint32_t begin = TimeInTicks() - static_cast<uint32_t>(start);
    if (!IsWinGActive())
        SelectDIBPalette(&mPalette);
    Entries work = FadeStart(mEntries, kept);
    const int64_t end = int64_t{start} + (length != -1 ? length : ticks);
    // A fade of no length cannot be scaled by: it takes no step and shows
    // the colours at once.
    const int64_t t = RunFade(begin, ticks > 0 ? end : std::numeric_limits<int64_t>::min(), [&](int64_t now) {
        const int64_t step = std::clamp<int64_t>(now, 0, ticks);
        ScaleFading(work, mEntries, kept, [&](int64_t v) { return v * step / ticks; });
        Show(work.data());
    });
    if (ticks <= 0 || t >= ticks - 1 || platform::IsQuitPending())
        for (int i = kFirst; i <= kLast; ++i)
            work[static_cast<size_t>(i)] = mEntries[static_cast<size_t>(i)];
    Show(work.data());
}
