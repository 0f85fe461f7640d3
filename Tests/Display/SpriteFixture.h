// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A module resource file written for one test, opened through a resource
// host, with the display engine (pages, sprite table, statics) beside it;
// and a writer of 8-bit frames as BMP pictures, to look at a failure.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "Engine/Core/CMemChunkList.h"
#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Display/CDibG.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/SpriteFormat.h"
#include "Support/ModuleFiles.h"
#include "Support/TempFolder.h"

namespace displaytest {

inline constexpr ResTag kHotSpots = MakeResTag("HT#");

using testsupport::Pixels;

class SpriteFixture : public ::testing::Test {
protected:
    // Writes module `module`'s file from the writer and opens it.
    void Open(resfile::CResFileWriter& writer, int module = 1)
    {
        testsupport::WriteModuleFile(folder.Path(), module, writer);
        host.SetResourcePath(folder.Path().string() + "/");
        host.SetCurrentModule(module);
        ASSERT_TRUE(host.OpenModuleResFile(module, false));
        display.CreateScreen(640, 480);
    }
    ~SpriteFixture() override
    {
        display.DestroyScreen();
        display.FreeStaticsAndSprites();
    }
    CSpriteHash& Table() { return *display.GetSpriteTable(); }

    testsupport::TempFolder folder;
    CResourceHost host;
    CDisplayEngine display;
};

// An 8-bit BMP of a bitmap's indices in its palette's colours (grey ramp
// without one), for looking at a frame that did not come out right.
inline void SaveIndexFrame(const CDibG& page, const std::string& path)
{
    const int w = page.GetWidth(), h = page.GetHeight();
    const int rowBytes = (w + 3) & ~3;
    std::vector<uint8_t> out(14 + 40 + 1024 + static_cast<size_t>(rowBytes) * h, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, static_cast<uint32_t>(out.size()));
    put32(10, 14 + 40 + 1024);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    out[26] = 1;
    out[28] = 8;
    put32(46, 256);
    CPalId* palette = page.GetPalette();
    for (int i = 0; i < 256; ++i) {
        uint8_t r = static_cast<uint8_t>(i), g = r, b = r;
        if (palette) {
            const auto& e = palette->Entries()[static_cast<size_t>(i)];
            r = e.red;
            g = e.green;
            b = e.blue;
        }
        out[54 + 4 * i] = b;
        out[55 + 4 * i] = g;
        out[56 + 4 * i] = r;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[54 + 1024 + static_cast<size_t>(h - 1 - y) * rowBytes + x] = page.GetPixelXY(x, y);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                                static_cast<std::streamsize>(out.size()));
}

} // namespace displaytest
