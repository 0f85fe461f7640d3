// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A palette resource item: loads a 'PAL' resource of a module file,
// corrects it for the display's gamma, finds its darkest colour (the black
// index), builds its palette, keeps a copy of the 256 entries, and fades
// the screen to black and back by animating the palette.
#include <array>
#include <cstdint>

#include "Engine/Core/CResItem.h"
#include "Engine/Display/CPalId.h"

class CResMgr;

class CPalResItem : public CResItem {
public:
    explicit CPalResItem(int32_t resourceId) : CResItem(resourceId) {}
    ~CPalResItem() override;

    void* GetData() override { return nullptr; }
    void SetData(void*) override {}
    ResTag GetResourceTag() const override;
    // Reads the resource from the engine's module file for the id, with the
    // engine's gamma for it, and stores the black index in the engine.
    // False, the palette untouched, when the resource is missing or cannot
    // be read.
    bool Load() override;
    // The same from a given module file and gamma.
    bool LoadFrom(CResMgr* mgr, double gamma);
    // The same from the resource's bytes.
    bool LoadBytes(const uint8_t* bytes, size_t size, double gamma);

    CPalId& GetPalette() { return mPalette; }
    const CPalId& GetPalette() const { return mPalette; }
    // Copies count stored entries from first (clipped); the count copied.
    int GetEntries(int first, int count, PaletteEntry* out) const;
    const std::array<PaletteEntry, 256>& StoredEntries() const { return mEntries; }
    // The black index this palette gave at its last load.
    uint8_t GetBlackIndex() const { return mBlackIndex; }

    // Fades entries 10 to 245 (all but `kept`, 0 for none) to black over
    // `ticks` ticks, ending on black.
    void FadeToBlack(int32_t ticks, int kept);
    // Fades them from black to the stored colours over `ticks` ticks, as if
    // `start` ticks had passed already, for `length` ticks (-1: to the
    // end); a fade that reaches its end ends on the stored colours.
    void FadeFromBlack(int32_t ticks, int32_t start, int32_t length, int kept);

    // The first entry 10.. below min(count, 246) that is pure black; else
    // the darkest there (lowest index among equals); 0 for an empty range.
    static uint8_t FindBlackIndex(const uint8_t* bgr768, int count);

private:
    void Show(const PaletteEntry* work);

    CPalId mPalette;
    std::array<PaletteEntry, 256> mEntries{};
    uint8_t mBlackIndex = 0;
};
