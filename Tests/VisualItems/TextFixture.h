// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A module file written for one test with a small font of known glyphs
// (picture and character list under one id) and a few pictures, opened
// through a resource host beside the display engine; helpers that read the
// pixels a text box rendered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Core/ResourceId.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/SpriteCalls.h"
#include "Engine/Display/SpriteFormat.h"
#include "Support/ModuleFiles.h"
#include "Support/TempFolder.h"
#include "Visual/Base/FontSheet.h"

namespace texttest {

inline constexpr uint8_t kInk = 200;
inline constexpr uint8_t kInk2 = 201; // the test glyphs are two-coloured
inline constexpr uint8_t kSeparator = 250;
inline constexpr uint8_t kRaise = 251;
// Local ids in module 1.
inline constexpr int16_t kFontId = 40;
inline constexpr int16_t kPicture = 50;     // 4 x 6, all of colour kPictureInk
inline constexpr int16_t kTallPicture = 51; // 3 x 30, all of colour kPictureInk
inline constexpr int16_t kBackground = 52;  // 8 x 5, colour 77 with a transparent hole at (1, 1)
inline constexpr uint8_t kPictureInk = 90;

// One glyph of the test font: an ordinary glyph's image is ascent + 1 +
// descent rows (the baseline row included).
struct STestGlyph {
    uint8_t code;
    int advance;
    int ascent;
    int descent;
};

// Advances: A 5, B 6, C 4, blank 3, g 5 (descent 2), W 20, i 2, the
// infinity sign 7 and the ellipsis 6. Glyph pixel (x, y) is by
// (x + y + code) % 3: 0 none, 1 kInk, 2 kInk2; the blank is empty.
inline const std::vector<STestGlyph>& TestGlyphs()
{
    static const std::vector<STestGlyph> glyphs = {
        {'A', 5, 6, 0}, {'B', 6, 6, 0}, {'C', 4, 6, 0}, {' ', 3, 6, 0},  {'g', 5, 4, 2},
        {'W', 20, 6, 0}, {'i', 2, 6, 0}, {0xB0, 7, 4, 0}, {0xC9, 6, 1, 0},
    };
    return glyphs;
}

inline uint8_t GlyphPixel(uint8_t code, int x, int y)
{
    if (code == ' ')
        return 0;
    const int k = (x + y + code) % 3;
    return k == 0 ? 0 : k == 1 ? kInk : kInk2;
}

inline std::vector<fontsheet::SGlyphImage> TestGlyphImages()
{
    std::vector<fontsheet::SGlyphImage> images;
    for (const STestGlyph& g : TestGlyphs()) {
        fontsheet::SGlyphImage image;
        image.code = g.code;
        image.advance = g.advance;
        image.ascent = g.ascent;
        image.descent = g.descent;
        for (int y = 0; y < image.Rows(); ++y)
            for (int x = 0; x < g.advance; ++x)
                image.pixels.push_back(GlyphPixel(g.code, x, y));
        images.push_back(image);
    }
    return images;
}

inline std::vector<uint8_t> StringList(const std::vector<std::string>& entries)
{
    // Byte by byte: an insert of each string into the two-byte start
    // trips a false array-bounds warning of the optimiser.
    std::vector<uint8_t> list{static_cast<uint8_t>(entries.size()), static_cast<uint8_t>(entries.size() >> 8)};
    for (const std::string& e : entries) {
        for (char c : e)
            list.push_back(static_cast<uint8_t>(c));
        list.push_back(0);
    }
    return list;
}

using testsupport::Filled;

// The test font's sheet (separator, raise marks) from the test glyphs.
inline void BuildTestSheet(fontsheet::SBuiltSheet& sheet)
{
    std::string error;
    ASSERT_TRUE(fontsheet::BuildFontSheet({kInk, kRaise, kSeparator, 64}, TestGlyphImages(), sheet, error)) << error;
}

// A font of module 1: its picture and its character list (a list of one
// string) under one local id.
inline void AddFont(resfile::CResFileWriter& writer, int16_t id, int width, int height,
                    const std::vector<uint8_t>& pixels, const std::string& chars)
{
    writer.Add(restag::kSPR, static_cast<uint16_t>(1000 + id), spriteres::EncodeSprite(width, height, pixels, true));
    writer.Add(restag::kIST, static_cast<uint16_t>(1000 + id), StringList({chars}));
}

// The test font under kFontId. Call it under ASSERT_NO_FATAL_FAILURE.
inline void AddTestFont(resfile::CResFileWriter& writer)
{
    fontsheet::SBuiltSheet sheet;
    ASSERT_NO_FATAL_FAILURE(BuildTestSheet(sheet));
    AddFont(writer, kFontId, sheet.width, sheet.height, sheet.pixels, sheet.chars);
}

class TextFixture : public ::testing::Test {
protected:
    // Adds the test font and pictures to the writer, writes module 1's file
    // and opens it.
    void Open(resfile::CResFileWriter& writer)
    {
        ASSERT_NO_FATAL_FAILURE(AddTestFont(writer));
        writer.Add(restag::kSPR, 1000 + kPicture, spriteres::EncodeSprite(4, 6, Filled(4, 6, kPictureInk), true));
        writer.Add(restag::kSPR, 1000 + kTallPicture,
                   spriteres::EncodeSprite(3, 30, Filled(3, 30, kPictureInk), true));
        std::vector<uint8_t> background = Filled(8, 5, 77);
        background[static_cast<size_t>(spriteres::RowBytes(8) + 1)] = 0;
        writer.Add(restag::kSPR, 1000 + kBackground, spriteres::EncodeSprite(8, 5, background, true));
        testsupport::WriteModuleFile(folder.Path(), 1, writer);
        host.SetResourcePath(folder.Path().string() + "/");
        host.SetCurrentModule(1);
        ASSERT_TRUE(host.OpenModuleResFile(1, false));
        display.CreateScreen(640, 480);
    }
    void SetUp() override
    {
        resfile::CResFileWriter writer;
        Open(writer);
    }
    void TearDown() override
    {
        display.DestroyScreen();
        display.FreeStaticsAndSprites();
    }

    testsupport::TempFolder folder;
    CResourceHost host;
    CDisplayEngine display;
};

// The pixels of a sprite, row by row without padding.
struct SPixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> p;
    uint8_t At(int x, int y) const { return p[static_cast<size_t>(y * width + x)]; }
    // Columns [first, last] and rows holding a pixel of the colour (any
    // non-zero one for 0); first = -1 when none.
    struct SSpan {
        int first = -1;
        int last = -1;
    };
    SSpan Columns(int top, int bottom, uint8_t colour = 0) const
    {
        SSpan s;
        for (int y = std::max(0, top); y < std::min(height, bottom); ++y)
            for (int x = 0; x < width; ++x)
                if (colour == 0 ? At(x, y) != 0 : At(x, y) == colour) {
                    if (s.first < 0 || x < s.first)
                        s.first = x;
                    s.last = std::max(s.last, x);
                }
        return s;
    }
    SSpan Rows(uint8_t colour = 0) const
    {
        SSpan s;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (colour == 0 ? At(x, y) != 0 : At(x, y) == colour) {
                    if (s.first < 0)
                        s.first = y;
                    s.last = y;
                }
        return s;
    }
};

inline SPixels ReadSprite(int16_t id)
{
    SPixels out;
    int16_t w = 0, h = 0;
    GetSpriteSize(id, &w, &h);
    out.width = w;
    out.height = h;
    const uint8_t* bits = GetSpriteBits(id);
    const int32_t rowBytes = GetSpriteRowBytes(id);
    if (!bits)
        return out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.p.push_back(bits[static_cast<size_t>(y) * static_cast<size_t>(rowBytes) + static_cast<size_t>(x)]);
    ReleaseSpriteBits(id);
    return out;
}

} // namespace texttest
