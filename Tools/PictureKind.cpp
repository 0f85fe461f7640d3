// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tools/PictureKind.h"

#include "Engine/Display/SpriteFormat.h"
#include "Tools/CircuitPictureCheck.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>

namespace content {
namespace {

// Turns an SVG drawing and a text palette into an encoded sprite resource. BuildPicture drives the
// work: it reads the manifest words, has ParsePaletteSource and RenderSvg make a colour table and
// a straight-alpha picture, checks the drawing against its netlist, then passes both to
// MapToPalette and the result to EncodeSprite. The palette must be parsed before mapping, because
// its blackIndex and listed flags decide which entries a pixel may get. The helpers report bad
// input by throwing ContentError, which BuildPicture catches and reports again through in.Fail.
constexpr int kFirstEntry = 10;
constexpr int kLastEntry = 245;

// Reads a decimal integer and checks it against an inclusive range. The where text opens both
// error messages, so the user sees the place of the bad word.
int ParseNumber(const std::string& word, int lowest, int highest, const std::string& what, const std::string& where)
{
    int value = 0;
    const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // from_chars stops at the first character it cannot use, so the end pointer must be checked
    // too: "12x" parses as 12 but leaves the x and is refused. It also takes no leading plus sign
    // or blank.
    if (word.empty() || ec != std::errc() || ptr != word.data() + word.size()) {
        throw ContentError(where + ": " + what + " '" + word + "' is not a number");
    }
    if (value < lowest || value > highest) {
        throw ContentError(where + ": " + what + " " + word + " is out of range " + std::to_string(lowest) +
                           " to " + std::to_string(highest));
    }
    return value;
}

// A weighted distance between two colours: red and blue count by how red
// the pair is, green most, which follows the eye far better than plain RGB
// distance and keeps skin, wood and sky tones on their own ramps.
inline int ColourDistance(int r1, int g1, int b1, int r2, int g2, int b2)
{
    // The mean red shifts weight between the channels: red counts about 2 for dark reds and 3 for
    // bright ones, blue the other way round, green a fixed 4. From black (0,0,0) to (255,0,0) the
    // mean is 127 and the result is (639 * 65025) >> 8 = 162308, while pure green gives 260100.
    // The largest products stay near 50 million, well inside an int.
    const int mean = (r1 + r2) / 2;
    const int dr = r1 - r2;
    const int dg = g1 - g2;
    const int db = b1 - b2;
    return (((512 + mean) * dr * dr) >> 8) + 4 * dg * dg + (((767 - mean) * db * db) >> 8);
}

// Finds the palette entry for a colour by trying each listed entry once and remembering the
// answer, since drawings repeat few colours over many pixels. It keeps a reference to the palette,
// so the palette must outlive it and stay unchanged, or the candidates and cached answers go
// stale.
class CNearest {
public:
    explicit CNearest(const SPaletteSource& palette) : mPalette(palette)
    {
        for (int i = kFirstEntry; i <= kLastEntry; ++i) {
            // Unlisted entries hold black only as a default, so they do not compete for colours.
            // The ascending order here is what makes ties in Find go to the lower index.
            if (palette.listed[i]) {
                mCandidates.push_back(i);
            }
        }
    }

    // Channels must be 0 to 255, because they are packed into one cache key of 8 bits each; a
    // larger value would spill into its neighbour's bits. MapToPalette clamps dithered colours for
    // this reason.
    uint8_t Find(int r, int g, int b)
    {
        if (r == 0 && g == 0 && b == 0) {
            return static_cast<uint8_t>(mPalette.blackIndex);
        }
        // One distinct key per colour: (1, 2, 3) becomes 0x010203.
        const uint32_t key = (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
        if (const auto found = mCache.find(key); found != mCache.end()) {
            return found->second;
        }
        int best = std::numeric_limits<int>::max();
        // The starting value is the answer if there are no candidates. ParsePaletteSource rules
        // that out by demanding a listed black.
        int bestIndex = mPalette.blackIndex;
        for (const int i : mCandidates) {
            const auto& c = mPalette.colours[i];
            const int d = ColourDistance(r, g, b, c[0], c[1], c[2]);
            if (d < best) { // ties keep the lower index
                best = d;
                bestIndex = i;
            }
        }
        // A pixel whose nearest colour is black is drawn with the black
        // index, whichever black entry it found.
        const auto& c = mPalette.colours[bestIndex];
        if (c[0] == 0 && c[1] == 0 && c[2] == 0) {
            bestIndex = mPalette.blackIndex;
        }
        mCache.emplace(key, static_cast<uint8_t>(bestIndex));
        return static_cast<uint8_t>(bestIndex);
    }

private:
    const SPaletteSource& mPalette;
    std::vector<int> mCandidates;
    std::unordered_map<uint32_t, uint8_t> mCache;
};

// These deleters let unique_ptr release the C libraries' objects on every way out, including the
// throws in RenderSvg. unique_ptr does not call a deleter for a null pointer, so none of them
// tests for it.
struct GErrorDeleter {
    void operator()(GError* e) const { g_error_free(e); }
};
struct HandleDeleter {
    void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// Takes ownership of the error and frees it once the text is copied into the returned string. A
// null error, or one without a message, gives a fixed text.
std::string TakeMessage(GError* error)
{
    std::unique_ptr<GError, GErrorDeleter> owned(error);
    return owned && owned->message ? owned->message : "unknown error";
}

} // namespace

// Splits the bytes into lines and lets takeLine fill one entry per line, then picks the black
// index. The result has at least one listed black entry, and blackIndex is from 10 to 245.
SPaletteSource ParsePaletteSource(const std::vector<uint8_t>& text, const std::string& name)
{
    SPaletteSource palette;
    std::string line;
    int number = 0;
    auto takeLine = [&]() {
        // Counted before anything is skipped, so blank and comment lines keep the reported numbers
        // in step with a text editor, starting at 1.
        ++number;
        const std::string where = name + ":" + std::to_string(number);
        if (const size_t hash = line.find('#'); hash != std::string::npos) {
            line.resize(hash);
        }
        std::vector<std::string> words;
        std::string word;
        for (const char c : line) {
            // Carriage returns count as blanks, so files with CR LF line ends parse the same.
            if (c == ' ' || c == '\t' || c == '\r') {
                if (!word.empty()) {
                    words.push_back(word);
                    word.clear();
                }
            } else {
                word.push_back(c);
            }
        }
        if (!word.empty()) {
            words.push_back(word);
        }
        // The buffer is shared with the loop below and must be emptied before the early return, or
        // a blank line's text would run into the next line.
        line.clear();
        if (words.empty()) {
            return;
        }
        if (words.size() != 4) {
            throw ContentError(where + ": expected 'INDEX RED GREEN BLUE'");
        }
        // The range check comes before the index is used on the arrays and keeps entries outside
        // 10 to 245 unlisted.
        const int index = ParseNumber(words[0], kFirstEntry, kLastEntry, "palette index", where);
        if (palette.listed[index]) {
            throw ContentError(where + ": palette index " + words[0] + " is listed twice");
        }
        for (int k = 0; k < 3; ++k) {
            palette.colours[index][k] = static_cast<uint8_t>(ParseNumber(words[k + 1], 0, 255, "channel", where));
        }
        palette.listed[index] = true;
    };
    for (const uint8_t b : text) {
        if (b == '\n') {
            takeLine();
        } else {
            line.push_back(static_cast<char>(b));
        }
    }
    // A last line without a newline is still waiting in the buffer here.
    if (!line.empty()) {
        takeLine();
    }

    bool listedBlack = false;
    for (int i = kFirstEntry; i <= kLastEntry; ++i) {
        const auto& c = palette.colours[i];
        listedBlack |= palette.listed[i] && c[0] == 0 && c[1] == 0 && c[2] == 0;
    }
    if (!listedBlack) {
        throw ContentError(name + ": the palette has no pure black (0 0 0) among its entries 10 to 245");
    }
    // As the engine's palette loader finds it: the first pure black entry
    // (an unlisted entry is black too).
    for (int i = kFirstEntry; i <= kLastEntry; ++i) {
        const auto& c = palette.colours[i];
        if (c[0] == 0 && c[1] == 0 && c[2] == 0) {
            palette.blackIndex = i;
            break;
        }
    }
    return palette;
}

SRgbaPicture RenderSvg(const std::vector<uint8_t>& svg, const std::string& name)
{
    // Shared by the librsvg calls below. GLib wants it null on entry, which holds because each
    // failure that sets it leaves the function by a throw.
    GError* error = nullptr;
    // From memory, without a base file: the drawing cannot pull in other
    // files (images, stylesheets) from the build machine.
    std::unique_ptr<RsvgHandle, HandleDeleter> handle(rsvg_handle_new_from_data(svg.data(), svg.size(), &error));
    if (!handle) {
        throw ContentError(name + ": not a usable SVG drawing: " + TakeMessage(error));
    }
    // Set before the size is asked for, since physical units are converted with it: a width of 1in
    // becomes 96 pixels.
    rsvg_handle_set_dpi(handle.get(), 96.0);
    double width = 0;
    double height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height)) {
        throw ContentError(name + ": the drawing needs a width and height in pixels");
    }
    const double roundedWidth = std::round(width);
    const double roundedHeight = std::round(height);
    // Rounding only absorbs floating-point noise. A width of 100.4 rounds to 100, differs by 0.4
    // and is refused, so a drawing is not silently resampled. The limits are tested on the
    // doubles, before the casts to int.
    if (roundedWidth < 1 || roundedHeight < 1 || roundedWidth > spriteres::kMaxDimension ||
        roundedHeight > spriteres::kMaxDimension || std::fabs(roundedWidth - width) > 1e-6 ||
        std::fabs(roundedHeight - height) > 1e-6) {
        throw ContentError(name + ": the drawing's size must be whole pixels from 1 to " +
                           std::to_string(spriteres::kMaxDimension));
    }
    SRgbaPicture picture;
    picture.width = static_cast<int>(roundedWidth);
    picture.height = static_cast<int>(roundedHeight);
    // Both sides may be within kMaxDimension and the whole still too big. The product is taken in
    // 64 bits so that it cannot overflow before the comparison.
    if (uint64_t(spriteres::RowBytes(picture.width)) * uint64_t(picture.height) > spriteres::kMaxPixelBytes) {
        throw ContentError(name + ": the drawing is too large for a picture");
    }

    // A new image surface starts fully transparent, so whatever the drawing leaves uncovered ends
    // up with alpha 0. The surface is declared before the context, which is therefore destroyed
    // first.
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        throw ContentError(name + ": no memory to render the drawing");
    }
    std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
    const RsvgRectangle viewport{0, 0, roundedWidth, roundedHeight};
    if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error)) {
        throw ContentError(name + ": the drawing cannot be rendered: " + TakeMessage(error));
    }
    // Cairo requires a flush before the pixel memory is read directly.
    cairo_surface_flush(surface.get());

    if (rsvg_handle_has_sub(handle.get(), "#origin")) {
        RsvgRectangle ink{};
        RsvgRectangle logical{};
        if (!rsvg_handle_get_geometry_for_layer(handle.get(), "#origin", &viewport, &ink, &logical, &error)) {
            throw ContentError(name + ": the origin mark cannot be placed: " + TakeMessage(error));
        }
        picture.hasOrigin = true;
        // The centre is floored to the pixel that contains it: a mark at x 10 with width 1 has its
        // centre at 10.5 and gives 10. The logical box is used, so stroke width does not count.
        picture.originX = static_cast<int>(std::floor(logical.x + logical.width / 2));
        picture.originY = static_cast<int>(std::floor(logical.y + logical.height / 2));
    }

    // Cairo keeps premultiplied ARGB in native 32-bit words.
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    // Cairo chooses the row length and may pad it, so source rows are stepped by stride while the
    // output rows are packed.
    const int stride = cairo_image_surface_get_stride(surface.get());
    picture.rgba.resize(size_t(picture.width) * picture.height * 4);
    for (int y = 0; y < picture.height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            uint8_t* out = &picture.rgba[(size_t(y) * picture.width + x) * 4];
            for (int k = 0; k < 3; ++k) {
                const uint32_t c = (p >> (16 - 8 * k)) & 0xFF;
                // Undoes the premultiplication with rounding: channel 64 at alpha 128 becomes (64
                // * 255 + 64) / 128 = 128. Alpha 0 has no colour to recover and would divide by
                // zero.
                out[k] = a == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
            }
            out[3] = static_cast<uint8_t>(a);
        }
    }
    return picture;
}

// Works left to right and top to bottom, which dithering depends on, as each pixel needs the error
// its earlier neighbours left. Index 0 is below the palette's range, so no opaque pixel can turn
// transparent by its colour.
std::vector<uint8_t> MapToPalette(const SRgbaPicture& picture, const SPaletteSource& palette, bool dither)
{
    const int rowBytes = spriteres::RowBytes(picture.width);
    std::vector<uint8_t> pixels(size_t(rowBytes) * picture.height, 0);
    CNearest nearest(palette);
    // Two rows of carried error, with a spare column on each side.
    std::vector<float> errors[2];
    if (dither) {
        errors[0].assign(size_t(picture.width + 2) * 3, 0.0f);
        errors[1].assign(size_t(picture.width + 2) * 3, 0.0f);
    }
    for (int y = 0; y < picture.height; ++y) {
        if (dither) {
            // The row below becomes the current row, and the old current row is cleared to collect
            // the next one's error.
            std::swap(errors[0], errors[1]);
            std::fill(errors[1].begin(), errors[1].end(), 0.0f);
        }
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* in = &picture.rgba[(size_t(y) * picture.width + x) * 4];
            // Alpha 127 is transparent and 128 is opaque. Skipped pixels also drop the error
            // carried to them, so it does not cross a gap.
            if (in[3] < 128) {
                continue; // stays 0: transparent
            }
            int rgb[3] = {in[0], in[1], in[2]};
            // Tested on the source colour, before any error is added. Pure black neither takes nor
            // passes on error, which keeps black lines free of speckles.
            const bool pureBlack = rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0;
            if (dither && !pureBlack) {
                for (int k = 0; k < 3; ++k) {
                    const float v = float(rgb[k]) + errors[0][size_t(x + 1) * 3 + k];
                    rgb[k] = std::clamp(static_cast<int>(std::lround(v)), 0, 255);
                }
            }
            const uint8_t index = pureBlack ? static_cast<uint8_t>(palette.blackIndex)
                                            : nearest.Find(rgb[0], rgb[1], rgb[2]);
            pixels[size_t(y) * rowBytes + x] = index;
            if (dither && !pureBlack) {
                for (int k = 0; k < 3; ++k) {
                    // Measured from the clamped colour, not the unclamped sum, which limits how
                    // far error can build up. A grey of 100 mapped to 84 leaves 16: 7 go right, 3
                    // below left, 5 below and 1 below right. Column x is stored at x + 1, so the
                    // first and last pixels write into the spare columns.
                    const float e = float(rgb[k]) - float(palette.colours[index][k]);
                    errors[0][size_t(x + 2) * 3 + k] += e * 7.0f / 16.0f;
                    errors[1][size_t(x) * 3 + k] += e * 3.0f / 16.0f;
                    errors[1][size_t(x + 1) * 3 + k] += e * 5.0f / 16.0f;
                    errors[1][size_t(x + 2) * 3 + k] += e * 1.0f / 16.0f;
                }
            }
        }
    }
    return pixels;
}

std::vector<uint8_t> BuildPicture(const SKindInput& in)
{
    if (in.args.empty()) {
        in.Fail("expected picture SOURCE.svg palette PALETTE.txt [origin X Y] [dither] [compress]");
    }
    // Ids run in blocks of 1000 per module, so id 3001 has local index 1.
    const int local = in.id % 1000;
    if (local == 2) {
        in.Fail("local picture index 2 means 'no picture' and is never loaded");
    }
    if (local == 1 && in.module != 0) {
        in.Fail("local picture index 1 names the shared picture 1 of module 0");
    }
    std::string paletteName;
    bool haveOrigin = false;
    int originX = 0;
    int originY = 0;
    bool dither = false;
    for (size_t i = 1; i < in.args.size(); ++i) {
        const std::string& word = in.args[i];
        // A keyword with too few words after it fails this test and ends in the "unexpected"
        // branch. Each branch that takes values moves i past them.
        if (word == "palette" && i + 1 < in.args.size()) {
            paletteName = in.args[++i];
        } else if (word == "origin" && i + 2 < in.args.size()) {
            originX = ParseNumber(in.args[i + 1], -32768, 32767, "origin x", in.where);
            originY = ParseNumber(in.args[i + 2], -32768, 32767, "origin y", in.where);
            haveOrigin = true;
            i += 2;
        } else if (word == "dither") {
            dither = true;
        } else {
            in.Fail("unexpected '" + word + "' (expected palette FILE, origin X Y or dither)");
        }
    }
    if (paletteName.empty()) {
        in.Fail("a picture names its palette: palette PALETTE.txt");
    }
    const std::string& source = in.args[0];
    const std::string extension = fs::path(source).extension().string();
    if (extension != ".svg" && extension != ".SVG") {
        in.Fail(source + ": pictures are drawn as SVG files");
    }
    SPaletteSource palette;
    SRgbaPicture picture;
    {
        const std::vector<uint8_t> paletteText = in.ReadSource(paletteName);
        const std::vector<uint8_t> drawing = in.ReadSource(source);
        try {
            palette = ParsePaletteSource(paletteText, paletteName);
            picture = RenderSvg(drawing, source);
        } catch (const ContentError& error) {
            in.Fail(error.what()); // the source's own place, after the manifest line's
        }
        // A circuit picture has its netlist beside it, and is drawn as it says.
        const std::string netlistName = NetlistNameFor(source);
        std::error_code missing;
        // A relative name is looked up in the manifest's folder, not in the directory the tool was
        // started from. With the error_code form, a failed lookup does not throw.
        const fs::path netlistPath = fs::path(netlistName).is_absolute() ? fs::path(netlistName) : in.folder / netlistName;
        if (fs::exists(netlistPath, missing)) {
            const std::vector<uint8_t> netlist = in.ReadSource(netlistName);
            try {
                CheckCircuitPicture(drawing, netlist, source);
            } catch (const ContentError& error) {
                in.Fail(error.what());
            }
        } else if (HasTerminalMarks(drawing)) {
            in.Fail(source + ": the drawing marks terminals but has no netlist " + netlistName + " beside it");
        }
    }
    // An origin on the manifest line wins over the drawing's mark. With neither, the origin is 0,
    // 0.
    if (!haveOrigin && picture.hasOrigin) {
        originX = picture.originX;
        originY = picture.originY;
    }
    // The encoder is not given the origin, so this callback is its only way out.
    if (in.noteOrigin) {
        in.noteOrigin(static_cast<int16_t>(originX), static_cast<int16_t>(originY));
    }
    const std::vector<uint8_t> pixels = MapToPalette(picture, palette, dither);
    std::vector<uint8_t> resource = spriteres::EncodeSprite(picture.width, picture.height, pixels, in.compress);
    if (resource.empty()) {
        in.Fail(source + ": the picture cannot be encoded");
    }
    return resource;
}

} // namespace content
