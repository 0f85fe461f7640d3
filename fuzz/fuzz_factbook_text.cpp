// SPDX-License-Identifier: GPL-3.0-or-later
// Fact-book page texts and contents indexes from outside bytes. The first
// byte picks the reader: a page text resource, read into its title, body
// and links and shown by a page frame (the link pictures put in the text,
// "See Also:" built, every link placed on the screen, the page scrolled and
// laid out again), or a contents index, asked for every line of a list.
// Whatever the bytes, the parts stay within the page frame's fields, every
// link points into the shown body, and each link has its picture's code;
// a text taken as whole has a title that shows something, and one with
// words for the text column a body that shows them.
#include "FuzzModule.h"
#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Core/ResFileIo.h"
#include "Engine/Core/ResourceId.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/SpriteFormat.h"
#include "Ruvuzivi/FactBook/FBNotesFrame.h"
#include "Ruvuzivi/FactBook/FBPageText.h"
#include "Ruvuzivi/FactBook/FBTextScrollbar.h"
#include "Visual/Base/CEmbedableString.h"
#include "Visual/Base/FontSheet.h"
#include "Visual/EFontRegistry.h"
#include "Visual/EGraphicText.h"
#include "Visual/EVisualLayer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using fuzzsupport::Check;

// Module 5 with the page's two fonts (a few glyphs each) and one link
// picture, 16 x 11 like the book's; the engine and the visual layer on it.
struct Setup {
    CResourceHost host;
    CDisplayEngine display;
    EModuleVisuals visuals;
    EModuleFonts fonts;
    std::unique_ptr<FBNotesFrame> frame;

    Setup()
    {
        const fontsheet::SBuiltSheet sheet = fuzzsupport::BuildFont(
            "AB gW.,:\xB0\xC9", [](size_t i) { return 3 + int(i % 4) * 2; }, 8, 3, 25);
        resfile::CResFileWriter w;
        for (const int font : {70, 71})
            fuzzsupport::AddFont(w, uint16_t(5000 + font), sheet);
        w.Add(restag::kSPR, 5202,
              spriteres::EncodeSprite(16, 11, std::vector<uint8_t>(size_t(spriteres::RowBytes(16)) * 11, 90), true));
        const fuzzsupport::ScratchModule file(host, 5, w.Build());
        display.CreateScreen(640, 480);
        EModuleVisuals::SetCurrent(&visuals);
        EModuleFonts::SetCurrent(&fonts);
        RegisterFont(70, 13, 1);
        RegisterFont(71, 13, 1);
        frame = std::make_unique<FBNotesFrame>(nullptr);
    }
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

void ReadIndex(const uint8_t* bytes, size_t count)
{
    for (int32_t line = -1; line <= int32_t(count / 2) + 1; ++line) {
        const int16_t page = fbtext::ContentsIndexPage(bytes, count, line);
        Check(line >= 0 || page == 0);
    }
}

void ShowPage(const uint8_t* bytes, size_t count, uint8_t steps)
{
    const fbtext::SPageText page = fbtext::ParsePageText(bytes, count);
    Check(page.title.size() <= fbtext::kMaxTitleBytes);
    Check(page.body.size() <= fbtext::kMaxBodyBytes);
    Check(page.links.size() <= fbtext::kMaxLinks);
    Check(page.title.find('>') == std::string::npos);
    for (const char c : page.title + page.body)
        Check(uint8_t(c) < 0xFD && c != 0);
    // A whole page text is read as it stands: its title, nothing dropped.
    if (fbtext::IsPageText(bytes, count)) {
        const std::string text(reinterpret_cast<const char*>(bytes) + 2);
        Check(!page.title.empty() && text.substr(0, text.find('>')) == page.title);
        Check(page.title.find_first_not_of(" \xA0") != std::string::npos);
    }
    // A text with words for the column is whole, and its shown body has one.
    if (fbtext::HasWords(bytes, count)) {
        Check(fbtext::IsPageText(bytes, count));
        Check(page.body.find_first_not_of(" \xA0\t\r\n") != std::string::npos);
    }
    int32_t last = 0;
    for (const fbtext::SPageLink& link : page.links) {
        Check(link.picture >= 0 && link.target >= 0);
        Check(link.position >= last && size_t(link.position) <= page.body.size());
        last = link.position;
    }

    FBNotesFrame& frame = *TheSetup().frame;
    frame.ShowPageText(bytes, count);
    Check(frame.GetLinkCount() == int16_t(page.links.size()));
    Check(frame.GetBodyField() == page.body);
    const CEmbedableString& body = frame.GetBody()->GetText();
    Check(fbtext::FindPictureCodes(body.GetChars(), body.GetLength()).size() == page.links.size());
    int entries = 0;
    for (int i = 0; i < frame.GetLinkCount(); ++i) {
        const FBNotesFrame::SLink& link = frame.GetLink(i);
        Check(link.bodyPosition >= 0 && link.bodyPosition < body.GetLength());
        entries += !link.duplicate && !link.sound;
    }
    const CEmbedableString& seeAlso = frame.GetSeeAlso()->GetText();
    Check(fbtext::FindPictureCodes(seeAlso.GetChars(), seeAlso.GetLength()).size() == size_t(entries));
    // Scrolled as the keys and the thumb scroll it, and laid out again.
    FBTextScrollbar& bar = *frame.GetScrollbar();
    for (int i = 0; i < (steps & 7); ++i) {
        if (steps & 8)
            bar.PageForwardStep();
        else
            bar.LineForward();
    }
    Check(bar.GetFirstLine() >= 0);
    Check(bar.GetScale() >= 1.0);
    bar.SetScrollPixels(int16_t(bar.GetScrollPixels() + (steps >> 4)));
    bar.PageBackStep();
    bar.LineBack();
    Check(bar.GetFirstLine() >= 0);
    frame.LayoutLinks();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 6000)
        return 0;
    // An exact copy, so that a read one byte past the resource is caught.
    const std::vector<uint8_t> bytes(data + 2, data + size);
    if (data[0] & 1)
        ReadIndex(bytes.data(), bytes.size());
    else
        ShowPage(bytes.data(), bytes.size(), data[1]);
    return 0;
}
