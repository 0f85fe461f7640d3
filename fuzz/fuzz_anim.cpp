// SPDX-License-Identifier: GPL-3.0-or-later
// Animation resources as a module file holds them: the input is a 16-bit
// length and that many bytes of an 'ANI' script, a second 16-bit length
// and an 'AN_' preload list, and a 'CUE' track in the rest. Each is read
// bounded by its bytes; the script is loaded as a resource script into two
// animations over a small sprite, run for a bounded number of ticks on a
// stepped clock and drawn each tick. No read may leave the given bytes, no
// step may run without end, and the program counter stays in reach.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Engine/Core/CResourceHost.h"
#include "Engine/Display/AnimFormat.h"
#include "Engine/Display/CAnimList.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/CSprite.h"
#include "Engine/Display/CSpriteHash.h"
#include "Platform/Clock.h"

namespace {

std::vector<uint8_t> Take(const uint8_t*& data, size_t& size)
{
    if (size < 2) {
        size = 0;
        return {};
    }
    size_t n = size_t(data[0]) | (size_t(data[1]) << 8);
    data += 2;
    size -= 2;
    if (n > size)
        n = size;
    std::vector<uint8_t> out(data, data + n);
    data += n;
    size -= n;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CResourceHost host;
    static platform::SteppedClock clock(100000);
    static platform::ScopedClock scoped(clock);
    static CDisplayEngine display;
    static bool made = false;
    if (!made) {
        host.SetCurrentModule(1);
        display.CreateScreen(64, 48);
        made = true;
    }
    const std::vector<uint8_t> ani = Take(data, size);
    const std::vector<uint8_t> preload = Take(data, size);
    const std::vector<uint8_t> cues(data, data + size);

    for (const animres::SPreload& r : animres::ParsePreload(preload.data(), preload.size()))
        (void)r;
    const auto track = animres::ParseCues(cues.data(), cues.size());
    if (cues.size() >= 2 && track.size() * animres::kCueRecord > cues.size() - 2)
        std::abort();

    // Sprites 1010 to 1013 exist in memory, so that sprite changes show
    // something; other ids stay without a picture.
    CSpriteHash* table = display.GetSpriteTable();
    for (int32_t id = 1010; id < 1014; ++id) {
        if (!table->GetSprite(id, false) || !table->GetSprite(id, false)->IsLoaded()) {
            CSprite* s = table->GetSprite(id, false);
            s->Create(3 + id % 4, 5);
            s->SetOrigin(id % 3, 1);
            s->Bits()[0] = 7;
        }
    }
    CAnimList& list = *display.GetAnimList();
    CCorAnim* a = list.NewAnim(1010, {10, 10});
    CCorAnim* b = list.NewAnim(1011, {40, 30});
    a->AddInstructions(ani.data(), ani.size(), true);
    b->AddInstructions(ani.data(), ani.size(), true);
    const size_t records = animres::ParseRecords(ani.data(), ani.size()).size();
    if (static_cast<size_t>(a->GetInstructionCount()) != records)
        std::abort();
    CDirtyRectList all(64, 48);
    all.Add({0, 0, 64, 48});
    for (int tick = 0; tick < 40; ++tick) {
        clock.Advance(17);
        list.StepAll();
        (void)list.GetStatus();
        list.Draw(display.GetWorkPage(), all);
        (void)list.IsHit({12, 11}, true);
        for (CCorAnim* x : {a, b})
            if (x->GetProgramCounter() < -1 || x->GetProgramCounter() > x->GetInstructionCount())
                std::abort();
        if (tick == 20)
            list.SignalCue(a->GetProgramCounter());
    }
    list.DestroyAll();
    display.ValidRect(static_cast<const SRect*>(nullptr));
    return 0;
}
