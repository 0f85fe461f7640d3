// SPDX-License-Identifier: GPL-3.0-or-later
// A page's demonstration from outside bytes: a page record of 0 to 64
// bytes (the last byte, when there is one past the record, picks the
// buttons pressed) set up by a demonstration panel and stepped, on a
// module with a few pictures and scripts. With a close pending every wait
// ends at once, so each step runs its whole set-up. Whatever the record,
// a step takes at most the panel's fifteen pictures, the remembered
// presses stay within their table and the panel's row within its strip.
#include "FuzzModule.h"
#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Core/ResFileIo.h"
#include "Engine/Core/ResourceId.h"
#include "Engine/Display/AnimFormat.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/SpriteFormat.h"
#include "Platform/EventLoop.h"
#include "Ruvuzivi/FactBook/FBDemoFrame.h"
#include "Ruvuzivi/FactBook/Records/FBPageRecord.h"
#include "Visual/EFilmStrip.h"
#include "Visual/EFontRegistry.h"
#include "Visual/EVisualLayer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using fuzzsupport::Check;

// Module 5 with the panel, its buttons, a few pictures, labels and
// scripts that show a picture, wait and end.
struct Setup {
    CResourceHost host;
    CDisplayEngine display;
    EModuleVisuals visuals;
    EModuleFonts fonts;
    std::unique_ptr<FBDemoFrame> demo;

    Setup()
    {
        resfile::CResFileWriter w;
        auto picture = [&w](int id, int width, int height) {
            w.Add(restag::kSPR, uint16_t(id),
                  spriteres::EncodeSprite(width, height,
                                          std::vector<uint8_t>(size_t(spriteres::RowBytes(width)) * height, 60),
                                          true));
        };
        picture(5709, 24, 46);
        picture(5711, 234, 840);
        for (int id = 5500; id < 5520; ++id)
            picture(id, 30, 20);
        w.Add(restag::kIST, 5700, resfile::EncodeStringList({"One", "Two", "Three"}));
        for (int id = 5500; id < 5505; ++id)
            w.Add(restag::kANI, uint16_t(id),
                  animres::EncodeRecords({{1, id + 1}, {2, 0x00030002}, {3, 4}, {0, 0}}));
        w.Add(restag::kAN_, 5500, animres::EncodePreload({{5501, 0}, {5502, 0}}));
        const fuzzsupport::ScratchModule file(host, 5, w.Build());
        display.CreateScreen(640, 480);
        EModuleVisuals::SetCurrent(&visuals);
        EModuleFonts::SetCurrent(&fonts);
        RegisterFont(70, 13, 1);
        demo = std::make_unique<FBDemoFrame>(nullptr);
    }
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64)
        return 0;
    FBDemoFrame& demo = *TheSetup().demo;
    const fbrec::SFBPageRecord record = fbrec::DecodePageRecord(std::span<const uint8_t>(data, size));
    const uint8_t presses = size > fbrec::kPageRecordSize ? data[size - 1] : 0x1B;
    platform::SetQuitPending(true);
    demo.UseRecord(&record);
    demo.LoadDemo();
    Check(demo.GetShownButtons() >= 0 && demo.GetShownButtons() <= FBDemoFrame::kButtons);
    Check(demo.GetPanel()->GetRow() >= 0 && demo.GetPanel()->GetRow() <= FBDemoFrame::kButtons);
    Check(demo.GetPressCount() == 0);
    for (int i = 0; i < 4; ++i) {
        const int16_t n = int16_t(1 + ((presses >> (2 * i)) & 3));
        demo.PlayDemoStep(n);
        Check(demo.GetUsedPictures() >= 0 && demo.GetUsedPictures() <= FBDemoFrame::kPictures);
        Check(demo.GetPressCount() >= 0 && demo.GetPressCount() < FBDemoFrame::kPresses);
        Check(demo.GetToggleCode(demo.GetShownButtons()) >= 0 && demo.GetToggleCode(demo.GetShownButtons()) < 16);
    }
    demo.StopDemo();
    demo.UseRecord(nullptr);
    platform::SetQuitPending(false);
    return 0;
}
