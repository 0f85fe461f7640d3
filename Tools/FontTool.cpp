// SPDX-License-Identifier: GPL-3.0-or-later
// Rasterises the program's bitmap font files from DejaVu with FreeType, and
// draws samples of them to look at.
//
//   zaravi-fonttool build --fonts FOLDER --out FILE [--chars LIST] FACES
//   zaravi-fonttool sample --out PICTURE.png [--scale N] [--face NAME]... FONTFILE...
//
// FACES is a text file, one face a line (# starts a comment):
//   name  height  width  weight  italic(yes|no)  source  [hinting]
// where source is a file in FOLDER and hinting is mono (the default: the
// hinter's own one-bit outlines, crisp at small sizes) or light (light
// hinting, anti-aliased, then cut at half coverage). Each face gets the
// program's 8-bit character set: Windows-1252, character 31 as a round
// bullet and 127 as the empty box that stands in for a missing character.
// The cell height (ascent + descent) is the face's height, and the pixel
// size is the largest whose glyphs all fit in the cell.
//
// LIST limits the character set, as ranges like 31-127,160-255 (for small
// test files). The output is the same bytes for the same inputs.
#include "Platform/FontFile.h"
#include "Platform/Files.h"
#include "Platform/Fonts.h"
#include "Tools/GlyphRaster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::FontFace;
using platform::FontGlyph;

namespace {

constexpr uint8_t kBulletChar = 31;
constexpr uint8_t kBoxChar = 127;

// Windows-1252 to Unicode for 0x80 to 0x9F; 0 where the code page has none.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

uint32_t UnicodeOf(int code)
{
    if (code >= 0x20 && code < 0x7F)
        return uint32_t(code);
    if (code >= 0x80 && code < 0xA0)
        return kCp1252High[code - 0x80];
    if (code >= 0xA0 && code <= 0xFF)
        return uint32_t(code);
    return 0;
}

[[noreturn]] void Die(const std::string& text)
{
    std::fprintf(stderr, "zaravi-fonttool: %s\n", text.c_str());
    std::exit(1);
}

struct FaceEntry {
    std::string name;
    int height = 0;
    int width = 0;
    int weight = 400;
    bool italic = false;
    std::string source;
    bool light = false;
    int line = 0;
};

std::vector<FaceEntry> ReadFaces(const fs::path& file)
{
    std::ifstream in(file);
    if (!in)
        Die("cannot read " + file.string());
    std::vector<FaceEntry> faces;
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        if (auto hash = text.find('#'); hash != std::string::npos)
            text.erase(hash);
        std::istringstream words(text);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty())
            continue;
        const std::string where = file.string() + ":" + std::to_string(line) + ": ";
        if (w.size() != 6 && w.size() != 7)
            Die(where + "expected: name height width weight italic source [hinting]");
        FaceEntry entry;
        entry.name = w[0];
        entry.line = line;
        try {
            entry.height = std::stoi(w[1]);
            entry.width = std::stoi(w[2]);
            entry.weight = std::stoi(w[3]);
        } catch (...) {
            Die(where + "height, width and weight are numbers");
        }
        if (w[4] != "yes" && w[4] != "no")
            Die(where + "italic is yes or no");
        entry.italic = w[4] == "yes";
        entry.source = w[5];
        if (w.size() == 7) {
            if (w[6] != "mono" && w[6] != "light")
                Die(where + "hinting is mono or light");
            entry.light = w[6] == "light";
        }
        if (entry.height < 4 || entry.height > 200)
            Die(where + "height must lie between 4 and 200");
        faces.push_back(entry);
    }
    if (faces.empty())
        Die(file.string() + " names no face");
    return faces;
}

std::vector<bool> ParseChars(const std::string& list)
{
    std::vector<bool> wanted(256, false);
    std::istringstream in(list);
    for (std::string range; std::getline(in, range, ',');) {
        int first = 0;
        int last = 0;
        const auto dash = range.find('-');
        try {
            first = std::stoi(range.substr(0, dash));
            last = dash == std::string::npos ? first : std::stoi(range.substr(dash + 1));
        } catch (...) {
            Die("--chars takes ranges like 31-127,160-255");
        }
        if (first < 0 || last > 255 || first > last)
            Die("--chars ranges lie within 0-255");
        for (int c = first; c <= last; ++c)
            wanted[size_t(c)] = true;
    }
    return wanted;
}

using glyphraster::Raster;
using glyphraster::Rasteriser;
using glyphraster::FitToCell;

FontGlyph ToGlyph(uint8_t code, const Raster& r, int ascent)
{
    FontGlyph g;
    g.code = code;
    g.advance = int16_t(r.advance);
    g.left = int16_t(r.left);
    g.top = int16_t(ascent - r.top);
    g.width = uint16_t(r.width);
    g.height = uint16_t(r.height);
    g.bits.assign(g.RowBytes() * g.height, 0);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            if (r.ink[size_t(y) * size_t(r.width) + size_t(x)])
                g.bits[size_t(y) * g.RowBytes() + size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
    return g;
}

// A filled disc of `diameter` pixels, sampled 8 × 8 times a pixel.
Raster Disc(int diameter)
{
    Raster r;
    r.width = r.height = diameter;
    r.ink.assign(size_t(diameter) * size_t(diameter), 0);
    const double radius = diameter / 2.0;
    for (int y = 0; y < diameter; ++y)
        for (int x = 0; x < diameter; ++x) {
            int inside = 0;
            for (int sy = 0; sy < 8; ++sy)
                for (int sx = 0; sx < 8; ++sx) {
                    const double dx = x + (sx + 0.5) / 8 - radius;
                    const double dy = y + (sy + 0.5) / 8 - radius;
                    inside += dx * dx + dy * dy <= radius * radius;
                }
            r.ink[size_t(y) * size_t(diameter) + size_t(x)] = inside >= 32;
        }
    return r;
}

// Weights of the lowercase letters and the space in running text (per
// thousand characters), the usual measure of a face's average width.
constexpr int kLetterWeights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20, 56,
                                    56, 17, 4,  49, 56, 71,  31, 10, 18, 3, 18, 2, 166};

FontFace BuildFace(FT_Library library, const fs::path& folder, const FaceEntry& entry, const std::vector<bool>& wanted)
{
    const fs::path source = folder / entry.source;
    if (!fs::is_regular_file(source))
        Die("face " + entry.name + ": " + source.string() +
            " is missing (DejaVu comes with Debian's fonts-dejavu-core package)");
    Rasteriser ft(library, source, entry.light);

    std::vector<int> codes;
    for (int c = 32; c < 256; ++c)
        if (wanted[size_t(c)] && UnicodeOf(c) != 0 && ft.Has(UnicodeOf(c)))
            codes.push_back(c);

    // The pixel size at which the face's own line (ascender to descender)
    // fills the cell, as a scalable face is fitted to a cell height; smaller
    // only when the plain ASCII glyphs would not fit. Accented capitals and
    // the like are fitted afterwards (FitToCell).
    int ppem = std::max(2, int(std::lround(double(entry.height) * ft.UnitsPerEm() / ft.DesignLine())));
    int above = 0;
    int below = 0;
    std::vector<Raster> rasters;
    for (; ppem > 2; --ppem) {
        ft.SetPixels(ppem);
        rasters.clear();
        above = below = 0;
        for (int c : codes) {
            rasters.push_back(ft.Draw(UnicodeOf(c)));
            const Raster& r = rasters.back();
            if (r.height > 0 && c < 0x7F) {
                above = std::max(above, r.top);
                below = std::max(below, r.height - r.top);
            }
        }
        if (above + below <= entry.height)
            break;
    }
    FontFace face;
    face.name = entry.name;
    face.nominalHeight = int16_t(entry.height);
    face.nominalWidth = int16_t(entry.width);
    face.weight = int16_t(entry.weight);
    face.italic = entry.italic;
    face.descent = int16_t(std::max(below, 1));
    face.ascent = int16_t(entry.height - face.descent);
    face.internalLeading = int16_t(std::max(0, entry.height - ppem));
    face.externalLeading = int16_t(ft.LineGap());

    int spaceAdvance = std::max(1, ppem / 3);
    int xHeight = (ppem + 1) / 2;
    int capHeight = ppem * 3 / 4;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == ' ')
            spaceAdvance = rasters[i].advance;
        if (codes[i] == 'x' && rasters[i].height > 0)
            xHeight = rasters[i].top;
        if (codes[i] == 'H' && rasters[i].height > 0)
            capHeight = rasters[i].top;
    }

    for (size_t i = 0; i < codes.size(); ++i) {
        FitToCell(rasters[i], face.ascent, face.descent, capHeight);
        face.glyphs.push_back(ToGlyph(uint8_t(codes[i]), rasters[i], face.ascent));
    }
    if (std::getenv("ZARAVI_FONTTOOL_VERBOSE"))
        std::fprintf(stderr, "%s: %d px, ascent %d, descent %d, x-height %d, capitals %d\n", entry.name.c_str(), ppem,
                     face.ascent, face.descent, xHeight, capHeight);

    // The bullet: a round dot with a space's room after it. Text objects
    // draw it five rows below the line's top, inside the cell they measure
    // for it; it is placed so that it then sits on the middle of the
    // lowercase letters.
    if (wanted[kBulletChar]) {
        int diameter = std::max(3, int(std::lround(xHeight * 0.6)));
        const int highest = -4;                             // 5 rows lower it is one row below the cell's top
        auto lowest = [&] { return entry.height - 6 - diameter; };  // ... and one row above its bottom
        while (diameter > 2 && lowest() < highest)
            --diameter;
        Raster dot = Disc(diameter);
        const int gap = std::max(1, diameter / 2);
        dot.left = gap;
        dot.advance = gap + diameter + spaceAdvance;
        const int middle = face.ascent - (xHeight + 1) / 2;  // row of the letters' middle
        const int top = std::clamp(middle - diameter / 2 - 5, highest, std::max(highest, lowest()));
        dot.top = face.ascent - top;
        face.glyphs.insert(face.glyphs.begin(), ToGlyph(kBulletChar, dot, face.ascent));
    }
    // The box drawn for a character the face lacks: an outline as high as
    // a capital, standing on the baseline.
    {
        const int stroke = std::max(1, int(std::lround(ppem / 14.0)));
        Raster box;
        box.height = std::max(3, capHeight);
        box.width = std::max(3, int(std::lround(box.height * 0.6)));
        box.ink.assign(size_t(box.width) * size_t(box.height), 0);
        for (int y = 0; y < box.height; ++y)
            for (int x = 0; x < box.width; ++x)
                box.ink[size_t(y) * size_t(box.width) + size_t(x)] =
                    x < stroke || y < stroke || x >= box.width - stroke || y >= box.height - stroke;
        const int side = std::max(1, ppem / 10);
        box.left = side;
        box.top = box.height;
        box.advance = box.width + 2 * side;
        face.glyphs.push_back(ToGlyph(kBoxChar, box, face.ascent));
        std::sort(face.glyphs.begin(), face.glyphs.end(),
                  [](const FontGlyph& a, const FontGlyph& b) { return a.code < b.code; });
    }
    face.defaultChar = kBoxChar;
    bool hasSpace = false;
    for (const FontGlyph& g : face.glyphs)
        hasSpace |= g.code == ' ';
    face.breakChar = hasSpace ? ' ' : kBoxChar;
    face.BuildIndex();

    int widest = 0;
    for (const FontGlyph& g : face.glyphs)
        widest = std::max<int>(widest, g.advance);
    face.maxWidth = int16_t(widest);
    long weighted = 0;
    long total = 0;
    for (int i = 0; i < 27; ++i) {
        const uint8_t c = uint8_t(i < 26 ? 'a' + i : ' ');
        if (face.index[c] >= 0) {
            weighted += long(kLetterWeights[i]) * face.glyphs[size_t(face.index[c])].advance;
            total += kLetterWeights[i];
        }
    }
    face.averageWidth = int16_t(total ? (weighted + total / 2) / total : widest);
    return face;
}

int Build(int argc, char** argv)
{
    fs::path folder;
    fs::path out;
    fs::path faces;
    std::vector<bool> wanted(256, true);
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--fonts" && i + 1 < argc)
            folder = argv[++i];
        else if (arg == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (arg == "--chars" && i + 1 < argc)
            wanted = ParseChars(argv[++i]);
        else if (!arg.empty() && arg[0] != '-' && faces.empty())
            faces = arg;
        else
            Die("build --fonts FOLDER --out FILE [--chars LIST] FACES");
    }
    if (folder.empty() || out.empty() || faces.empty())
        Die("build --fonts FOLDER --out FILE [--chars LIST] FACES");

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        Die("FreeType does not start");
    platform::FontFileData font;
    for (const FaceEntry& entry : ReadFaces(faces))
        font.faces.push_back(BuildFace(library, folder, entry, wanted));
    FT_Done_FreeType(library);

    std::string error;
    const std::vector<uint8_t> bytes = platform::SerializeFontFile(font, &error);
    if (bytes.empty())
        Die(faces.string() + ": " + error);
    if (out.has_parent_path())
        fs::create_directories(out.parent_path());
    if (platform::WriteFileAtomically(out, bytes.data(), bytes.size()) != platform::WriteResult::Ok)
        Die("cannot write " + out.string());
    return 0;
}

// ---------------------------------------------------------------- samples

void PutBig32(std::string& out, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        out += char(v >> (8 * i));
}

void PngChunk(std::string& out, const char* type, const std::string& data)
{
    PutBig32(out, uint32_t(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    PutBig32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// An 8-bit grey PNG of the bitmap, each pixel `scale` times as large.
void WritePng(const fs::path& file, const platform::MonoBitmap& bitmap, int scale)
{
    const uint32_t w = uint32_t(bitmap.Width() * scale);
    const uint32_t h = uint32_t(bitmap.Height() * scale);
    std::string raw;
    raw.reserve(size_t(h) * (w + 1));
    for (uint32_t y = 0; y < h; ++y) {
        raw += '\0';
        for (uint32_t x = 0; x < w; ++x)
            raw += bitmap.IsInk(int(x) / scale, int(y) / scale) ? '\0' : '\xFF';
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  uLong(raw.size()), 9) != Z_OK)
        Die("cannot compress the sample");
    packed.resize(packedSize);
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    PutBig32(header, w);
    PutBig32(header, h);
    header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, deflate, no filter, no interlace
    PngChunk(png, "IHDR", header);
    PngChunk(png, "IDAT", packed);
    PngChunk(png, "IEND", "");
    if (platform::WriteFileAtomically(file, png.data(), png.size()) != platform::WriteResult::Ok)
        Die("cannot write " + file.string());
}

int Sample(int argc, char** argv)
{
    fs::path out;
    int scale = 1;
    std::vector<std::string> only;
    std::vector<fs::path> files;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (arg == "--scale" && i + 1 < argc)
            scale = std::clamp(std::atoi(argv[++i]), 1, 8);
        else if (arg == "--face" && i + 1 < argc)
            only.push_back(argv[++i]);
        else
            files.push_back(arg);
    }
    if (out.empty() || files.empty())
        Die("sample --out PICTURE.png [--scale N] [--face NAME]... FONTFILE...");

    const std::string sentence = "The quick brown fox jumps over the lazy dog. 0123456789";
    const std::string extra = "\x1F \xC4pfel, \xE9t\xE9, \xF1" "and\xFA \x93quoted\x94 \x85 caf\xE9 (x+y)=[z]? \x01!";
    struct Line {
        platform::Font font;
        std::string text;
    };
    std::vector<Line> lines;
    for (const fs::path& file : files) {
        std::string error;
        if (platform::AddFontResource(file, &error) == 0)
            Die(file.string() + ": " + error);
        auto bytes = platform::ReadWholeFile(file);
        auto parsed = platform::ParseFontFile(bytes->data(), bytes->size(), &error);
        for (const FontFace& face : parsed->faces) {
            if (!only.empty() && std::find(only.begin(), only.end(), face.name) == only.end())
                continue;
            platform::Font font = platform::CreateFont(
                {face.name, face.nominalHeight, face.nominalWidth, face.weight, face.italic});
            const platform::TextMetrics m = font.Metrics();
            const std::string label = face.name + " " + std::to_string(m.height) + "/" +
                                      std::to_string(m.averageWidth) + ": ";
            lines.push_back({font, label + sentence});
            lines.push_back({font, extra});
        }
    }
    int width = 0;
    int height = 8;
    for (const Line& line : lines) {
        width = std::max(width, line.font.Extent(line.text).width + 16);
        height += line.font.Metrics().height + line.font.Metrics().externalLeading + 2;
    }
    auto bitmap = platform::MonoBitmap::Create(width, height);
    if (!bitmap)
        Die("the sample is too large");
    int y = 4;
    for (const Line& line : lines) {
        if (line.text.rfind("\x1F ", 0) == 0) {
            // As a text object draws its bullet: five rows down, the text
            // after it and its space at the bullet's width.
            line.font.Draw(*bitmap, 8, y + 5, "\x1F");
            line.font.Draw(*bitmap, 8 + line.font.Extent("\x1F").width, y, line.text.substr(2));
        } else {
            line.font.Draw(*bitmap, 8, y, line.text);
        }
        y += line.font.Metrics().height + line.font.Metrics().externalLeading + 2;
    }
    WritePng(out, *bitmap, scale);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "build") {
        try {
            return Build(argc, argv);
        } catch (const glyphraster::RasterError& error) {
            Die(error.what());
        }
    }
    if (mode == "sample")
        return Sample(argc, argv);
    std::fprintf(stderr,
                 "usage: zaravi-fonttool build --fonts FOLDER --out FILE [--chars LIST] FACES\n"
                 "       zaravi-fonttool sample --out PICTURE.png [--scale N] [--face NAME]... FONTFILE...\n");
    return 2;
}
