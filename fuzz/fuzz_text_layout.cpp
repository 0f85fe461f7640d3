// SPDX-License-Identifier: GPL-3.0-or-later
// Texts from outside bytes (page texts, list lines, typed names) laid out
// and drawn by a text box in a small font of the module file, with damaged
// embedded codes among them: the first bytes choose the box (width,
// height, alignment, margins, border, mode, first line), the rest is the
// text. Every walk must stay inside the text and the bitmap, every line of
// the table inside the text, and nothing may hang.
#include "FuzzModule.h"
#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Core/ResFileIo.h"
#include "Engine/Core/ResourceId.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/SpriteCalls.h"
#include "Engine/Display/SpriteFormat.h"
#include "Visual/Base/CEmbedableString.h"
#include "Visual/Base/FontSheet.h"
#include "Visual/CTextBox.h"
#include "Visual/CTxtFont.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int16_t kFont = 40;

using fuzzsupport::Check;

struct Setup {
    CResourceHost host;
    CDisplayEngine display;
    std::unique_ptr<CTxtFont> font;

    Setup()
    {
        // A font of a few glyphs of different sizes, one with a descent,
        // and pictures 50 (4 x 6) and 51 (3 x 300) for the picture codes.
        const fontsheet::SBuiltSheet sheet =
            fuzzsupport::BuildFont("AB gW.\xB0\xC9", [](size_t i) { return 2 + int(i) * 2; }, 5, 2, 200);
        resfile::CResFileWriter w;
        fuzzsupport::AddFont(w, 1000 + kFont, sheet);
        w.Add(restag::kSPR, 1050, spriteres::EncodeSprite(4, 6, std::vector<uint8_t>(size_t(spriteres::RowBytes(4)) * 6, 90), true));
        w.Add(restag::kSPR, 1051,
              spriteres::EncodeSprite(3, 300, std::vector<uint8_t>(size_t(spriteres::RowBytes(3)) * 300, 91), true));
        const fuzzsupport::ScratchModule file(host, 1, w.Build());
        display.CreateScreen(640, 480);
        font = std::make_unique<CTxtFont>(kFont, 12, 1);
        if (!font->IsUsable())
            std::abort();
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
    constexpr size_t kHeader = 8;
    if (size < kHeader || size > kHeader + 4000)
        return 0;
    Setup& setup = TheSetup();
    CTxtFont& font = *setup.font;

    // An exact copy, so that a read one byte past the text is caught.
    const std::vector<char> raw(data + kHeader, data + size);
    CEmbedableString text;
    text.Assign(raw.data(), int16_t(raw.size()));

    // The font's own walks over the raw bytes.
    const int16_t target = CreateSprite(64, 16, true);
    font.SetTarget(target);
    font.SetPen(int16_t(int8_t(data[0])), int16_t(int8_t(data[1])));
    font.DrawText(raw.data(), INT16_MAX, int32_t(raw.size()));
    font.SetPen(0, 10);
    font.DrawJustified(raw.data(), INT16_MAX, int32_t(raw.size()), data[2]);
    (void)font.Measure(raw.data(), INT16_MAX, int32_t(raw.size()));
    (void)font.MaxDescent(raw.data(), INT16_MAX, int32_t(raw.size()));
    font.SetTarget(-1);
    DeleteSprite(target);

    const uint8_t flags = data[5];
    const CRect16 rect(0, 0, 1 + data[0] % 200, 1 + data[1] % 120);
    STextBoxOptions o;
    o.text = &text;
    o.font = &font;
    o.alignment = data[2];
    o.margins = CPoint16(data[3] % 16, data[4] % 16);
    o.borderWidth = (flags & 1) ? int16_t(data[3] >> 4) : 0;
    o.backgroundColour = (flags & 2) ? 7 : 0;
    o.textColour = (flags & 4) ? 33 : kTextBoxDefault;
    o.backgroundPicture = (flags & 8) ? 50 : -1;
    if (flags & 16)
        o.fixedWidth = rect.right;
    else if (!(flags & 32))
        o.rect = &rect;
    {
        CTextBox box(o);
        box.Refresh((flags & 64) == 0);
        const int32_t length = text.GetLength();
        Check(box.GetLineCount() <= length + 1);
        for (const STextLine& l : box.GetLines()) {
            Check(l.start >= 0 && l.start <= length);
            Check(l.length >= 0 && l.length <= l.consumed + 1 && l.consumed <= length - l.start + 1);
        }
        int16_t w = 0, h = 0;
        GetSpriteSize(box.GetBitmap(), &w, &h);
        const CRect16& b = box.GetBounds();
        // A bitmap too large to make keeps the previous one.
        if (b.right - b.left <= 2000 && b.bottom - b.top <= 2000)
            Check(w == b.right - b.left && h == b.bottom - b.top);
        box.SetFirstVisibleLine(int16_t(data[6] % 8));
        box.ScrollLines(int16_t(int8_t(data[7])));
        for (int16_t pos = -1; pos <= length + 1; pos = int16_t(pos + 1 + length / 64)) {
            (void)box.CharPositionToPoint(pos, (flags & 128) != 0);
            (void)box.CharPositionToX(pos);
        }
    }
    return 0;
}
