// SPDX-License-Identifier: GPL-3.0-or-later
// Reads arbitrary bytes as a bitmap font file: the parser must refuse or
// accept them whole; what it accepts must write back to a file it accepts
// again unchanged, and every face of it must measure and draw any text at
// any place of a bitmap without touching memory outside it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Platform/FontFile.h"
#include "Platform/Fonts.h"

#include "FuzzFolders.h"

namespace {

bool SameFaces(const platform::FontFileData& a, const platform::FontFileData& b)
{
    if (a.faces.size() != b.faces.size())
        return false;
    for (size_t f = 0; f < a.faces.size(); ++f) {
        const platform::FontFace& x = a.faces[f];
        const platform::FontFace& y = b.faces[f];
        if (x.name != y.name || x.Height() != y.Height() || x.glyphs.size() != y.glyphs.size() || x.index != y.index)
            return false;
        for (size_t i = 0; i < x.glyphs.size(); ++i)
            if (x.glyphs[i].bits != y.glyphs[i].bits || x.glyphs[i].advance != y.glyphs[i].advance ||
                x.glyphs[i].left != y.glyphs[i].left || x.glyphs[i].top != y.glyphs[i].top)
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // As the program reads it: a damaged checksum ends it here.
    platform::ParseFontFile(data, size);

    // Past the checksum, to reach the structural checks behind it.
    std::string error;
    auto font = platform::ParseFontFile(data, size, &error, false);
    if (!font) {
        if (error.empty())
            std::abort();
        return 0;
    }
    const std::vector<uint8_t> bytes = platform::SerializeFontFile(*font, &error);
    if (bytes.empty())
        std::abort();  // accepted faces must be writable
    auto again = platform::ParseFontFile(bytes.data(), bytes.size());
    if (!again || !SameFaces(*font, *again))
        std::abort();

    const fuzzsupport::fs::path file = fuzzsupport::UserFolders() / "fuzz.fon";
    fuzzsupport::WriteBytes(file, bytes.data(), bytes.size());
    if (platform::AddFontResource(file) != int(font->faces.size()))
        std::abort();
    std::string all(256, '\0');
    for (int c = 0; c < 256; ++c)
        all[size_t(c)] = char(c);
    auto bitmap = platform::MonoBitmap::Create(37, 23, 2);
    for (const platform::FontFace& face : font->faces) {
        const platform::Font f = platform::CreateFont({face.name, face.nominalHeight, face.nominalWidth, face.weight, face.italic});
        if (f.Extent(all).height != face.Height())
            std::abort();
        f.Metrics();
        for (int x : {-600, -5, 0, 20, 36, 600})
            for (int y : {-600, -3, 0, 11, 22, 600})
                f.Draw(*bitmap, x, y, all);
    }
    platform::RemoveFontResource(file);
    return 0;
}
