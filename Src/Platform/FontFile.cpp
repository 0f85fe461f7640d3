// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/FontFile.h"

#include <cstring>

namespace platform {

namespace {

// Turns the bytes of a bitmap font file into faces that own copies of their glyph bitmaps, and
// turns such faces back into bytes. Reading checks the header first, then takes the face records
// one by one, each pointing to its glyph records and to the bits they share. Both directions run
// CheckFace, so a face that is refused when read is refused when written too. Failures go through
// Fail, which fills the caller's text if there is one and gives false. A face answers GlyphFor
// through its index, so BuildIndex has to run after its glyphs are set.
bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// Bytes are put together one by one, so the result depends neither on the host's byte order nor on
// how `p` is aligned.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
int16_t GetS16(const uint8_t* p) { return int16_t(Get16(p)); }
// Each byte is widened before its shift; a top byte of 0x80 or more would otherwise be shifted
// into the sign of an int.
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Overwrites bytes that must already exist in `out`. Signed fields come in cast to uint16_t: -2
// becomes 0xFFFE, is stored as FE FF, and GetS16 gives -2 again.
void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v)
{
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// True when [offset, offset + length) lies inside a block of `size` bytes.
bool Inside(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

// The rules every face obeys, in a file and on its way into one. The glyph
// bitmaps' sizes are checked by the callers, which know where they come from.
bool CheckFace(const FontFace& face, std::string* error)
{
    const std::string where = "face \"" + face.name + "\": ";
    // The limit leaves one of the 32 bytes for the closing zero that ParseFontFile looks for.
    if (face.name.empty() || face.name.size() >= kFontFaceNameSize)
        return Fail(error, "a face name is empty or longer than 31 characters");
    for (unsigned char c : face.name)
        if (c < 0x20 || c > 0x7E)
            return Fail(error, "a face name holds a character that is not printable ASCII");
    if (face.nominalHeight <= 0 || face.nominalHeight > kMaxGlyphSide || face.nominalWidth < 0 ||
        face.nominalWidth > kMaxGlyphSide || face.weight < 0 || face.weight > 1000)
        return Fail(error, where + "nominal height, width or weight out of range");
    // Height() adds as int, so two large int16 values cannot wrap. A face with ascent and descent
    // both 0 has no cell and is refused.
    if (face.ascent < 0 || face.descent < 0 || face.Height() <= 0 || face.Height() > kMaxGlyphSide)
        return Fail(error, where + "ascent or descent out of range");
    if (face.internalLeading < 0 || face.internalLeading > face.Height() || face.externalLeading < 0 ||
        face.externalLeading > kMaxGlyphSide)
        return Fail(error, where + "leading out of range");
    if (face.averageWidth < 0 || face.maxWidth < 0 || face.maxWidth > kMaxGlyphSide)
        return Fail(error, where + "character widths out of range");
    if (face.glyphs.empty() || face.glyphs.size() > 256)
        return Fail(error, where + "no glyphs");
    // Starting below 0 lets character 0 be the first glyph. Strictly rising codes also rule out
    // duplicates, so each glyph gets an index entry of its own.
    int previous = -1;
    for (const FontGlyph& g : face.glyphs) {
        if (int(g.code) <= previous)
            return Fail(error, where + "glyphs not in rising character order");
        previous = g.code;
        // With maxWidth held to kMaxGlyphSide above, no character moves the pen by more than 512
        // pixels.
        if (g.advance < 0 || g.advance > face.maxWidth)
            return Fail(error, where + "a glyph's advance is negative or wider than the widest");
        if (g.left < -kMaxGlyphSide || g.left > kMaxGlyphSide || g.top < -kMaxGlyphSide || g.top > kMaxGlyphSide ||
            g.width > kMaxGlyphSide || g.height > kMaxGlyphSide)
            return Fail(error, where + "a glyph's bitmap lies out of range");
    }
    // Since the codes rise, front and back are the lowest and highest. A face built in memory
    // needs BuildIndex, or the same values set by hand, before it can be written.
    if (face.firstChar != face.glyphs.front().code || face.lastChar != face.glyphs.back().code)
        return Fail(error, where + "first or last character does not match the glyphs");
    // GlyphFor falls back on the default character without a further test, so a face without that
    // glyph must not get through.
    bool hasDefault = false;
    bool hasBreak = false;
    for (const FontGlyph& g : face.glyphs) {
        hasDefault |= g.code == face.defaultChar;
        hasBreak |= g.code == face.breakChar;
    }
    if (!hasDefault || !hasBreak)
        return Fail(error, where + "the default or break character has no glyph");
    return true;
}

// One table entry of the reflected CRC-32: eight steps, each shifting out the low bit and mixing
// in the polynomial when that bit was 1. For n = 0x80, seven plain shifts give 1 and the eighth
// step gives 0xEDB88320.
uint32_t CrcTableEntry(uint32_t n)
{
    for (int k = 0; k < 8; ++k)
        n = (n & 1) ? 0xEDB88320u ^ (n >> 1) : n >> 1;
    return n;
}

} // namespace

// Needs a built index and a glyph for defaultChar; ParseFontFile sees to both. The reference
// points into `glyphs` and lasts only as long as that vector is left unchanged.
const FontGlyph& FontFace::GlyphFor(uint8_t code) const
{
    int16_t at = index[code];
    if (at < 0)
        at = index[defaultChar];
    return glyphs[size_t(at)];
}

// Must run again whenever `glyphs` changes. Glyphs for codes 32 and 65 give index[32] = 0,
// index[65] = 1, firstChar 32 and lastChar 65. Without glyphs the first and last character keep
// their values.
void FontFace::BuildIndex()
{
    // 0 is a real position in `glyphs`, so absent codes need the -1 that GlyphFor tests for.
    index.fill(-1);
    for (size_t i = 0; i < glyphs.size(); ++i)
        index[glyphs[i].code] = int16_t(i);
    if (!glyphs.empty()) {
        firstChar = glyphs.front().code;
        lastChar = glyphs.back().code;
    }
}

uint32_t FontFileCrc32(const uint8_t* data, size_t size)
{
    // Built at the first call and kept; C++ lets only one thread initialise a local static.
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n)
            t[n] = CrcTableEntry(n);
        return t;
    }();
    // The register starts and ends inverted, so zero bytes at the front change the result. No
    // input at all gives 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// All or nothing: a fault in any face drops the faces read before it. Turning verifyChecksum off
// skips that one comparison and no other check.
std::optional<FontFileData> ParseFontFile(const uint8_t* data, size_t size, std::string* error, bool verifyChecksum)
{
    auto bad = [&](const std::string& text) -> std::optional<FontFileData> {
        Fail(error, text);
        return std::nullopt;
    };
    // The header fields below are read without further bounds checks, so this has to come first.
    if (!data || size < kFontHeaderSize)
        return bad("too short for a font file");
    if (std::memcmp(data, kFontFileMagic, sizeof kFontFileMagic) != 0)
        return bad("not a font file (bad magic)");
    if (Get16(data + 8) != kFontFileVersion)
        return bad("unknown font file version " + std::to_string(Get16(data + 8)));
    const unsigned faceCount = Get16(data + 10);
    if (faceCount < 1 || faceCount > kMaxFontFaces)
        return bad("face count " + std::to_string(faceCount) + " out of range");
    if (Get32(data + 12) != size)
        return bad("file size does not match its header (cut or padded)");
    if (size > kMaxFontFileSize)
        return bad("file too large");
    // The product is taken in 64 bits. The largest table, 64 faces, ends at byte 32 + 64 * 72 =
    // 4640.
    if (Get32(data + 16) != kFontHeaderSize || !Inside(kFontHeaderSize, uint64_t(faceCount) * kFontFaceRecordSize, size))
        return bad("face table out of the file");
    // The sum leaves out the header, which holds the sum itself; the header's fields are covered
    // by the checks above.
    if (verifyChecksum && Get32(data + 20) != FontFileCrc32(data + kFontHeaderSize, size - kFontHeaderSize))
        return bad("checksum mismatch (damaged file)");

    FontFileData font;
    font.faces.reserve(faceCount);
    // Glyphs are copied out of the file; bitmaps that share bytes must not
    // let a small file ask for far more memory than it holds.
    uint64_t copied = 0;
    for (unsigned f = 0; f < faceCount; ++f) {
        const uint8_t* r = data + kFontHeaderSize + size_t(f) * kFontFaceRecordSize;
        FontFace face;
        // The search stops at the field's 32 bytes, so a name without a zero is refused before
        // anything reads past it.
        const void* end = std::memchr(r, 0, kFontFaceNameSize);
        if (!end)
            return bad("a face name is not terminated");
        face.name.assign(reinterpret_cast<const char*>(r), static_cast<const uint8_t*>(end) - r);
        face.nominalHeight = GetS16(r + 32);
        face.nominalWidth = GetS16(r + 34);
        face.weight = GetS16(r + 36);
        if (r[38] > 1)
            return bad("face \"" + face.name + "\": italic flag is neither 0 nor 1");
        face.italic = r[38] != 0;
        face.ascent = GetS16(r + 40);
        face.descent = GetS16(r + 42);
        face.internalLeading = GetS16(r + 44);
        face.externalLeading = GetS16(r + 46);
        face.averageWidth = GetS16(r + 48);
        face.maxWidth = GetS16(r + 50);
        face.firstChar = r[52];
        face.lastChar = r[53];
        face.defaultChar = r[54];
        face.breakChar = r[55];
        const uint32_t glyphOffset = Get32(r + 56);
        const unsigned glyphCount = Get16(r + 60);
        const uint32_t bitsOffset = Get32(r + 64);
        const uint32_t bitsSize = Get32(r + 68);
        if (glyphCount < 1 || glyphCount > 256)
            return bad("face \"" + face.name + "\": glyph count out of range");
        // Inside subtracts instead of adding, so a large offset cannot wrap round. In a file of
        // 1000 bytes, one record at offset 990 fails because 16 is more than the 10 bytes left.
        if (!Inside(glyphOffset, uint64_t(glyphCount) * kFontGlyphRecordSize, size) ||
            !Inside(bitsOffset, bitsSize, size))
            return bad("face \"" + face.name + "\": glyphs out of the file");
        face.glyphs.resize(glyphCount);
        uint64_t faceBits = 0;
        for (unsigned i = 0; i < glyphCount; ++i) {
            const uint8_t* g = data + glyphOffset + size_t(i) * kFontGlyphRecordSize;
            FontGlyph& glyph = face.glyphs[i];
            glyph.code = g[0];
            glyph.advance = GetS16(g + 2);
            glyph.left = GetS16(g + 4);
            glyph.top = GetS16(g + 6);
            glyph.width = Get16(g + 8);
            glyph.height = Get16(g + 10);
            // Bounds the length worked out below to 64 bytes a row times 512 rows, 32768 bytes a
            // glyph.
            if (glyph.width > kMaxGlyphSide || glyph.height > kMaxGlyphSide)
                return bad("face \"" + face.name + "\": a glyph's bitmap is too large");
            const uint32_t at = Get32(g + 12);
            const size_t length = glyph.RowBytes() * glyph.height;
            if (!Inside(at, length, bitsSize))
                return bad("face \"" + face.name + "\": a glyph's bitmap lies outside the face's bits");
            // Inside alone would let glyphs overlap: two bitmaps of 600 bytes at offset 0 each fit
            // in 1000 bytes of bits, but their sum of 1200 is refused. `copied` runs on across
            // faces, since several faces may name the same bits.
            faceBits += length;
            copied += length;
            if (faceBits > bitsSize || copied > size)
                return bad("face \"" + face.name + "\": the glyphs' bitmaps claim more bits than the face holds");
            const uint8_t* bits = data + bitsOffset + at;
            glyph.bits.assign(bits, bits + length);
        }
        // Has to come before BuildIndex, which overwrites firstChar and lastChar and would hide a
        // mismatch in the file.
        if (!CheckFace(face, error))
            return std::nullopt;
        face.BuildIndex();
        font.faces.push_back(std::move(face));
    }
    return font;
}

// Checks all faces before writing a byte, then lays out the header, the face table, and for each
// face its glyph records followed by its bits.
std::vector<uint8_t> SerializeFontFile(const FontFileData& font, std::string* error)
{
    if (font.faces.empty() || font.faces.size() > kMaxFontFaces) {
        Fail(error, "a font file holds 1 to 64 faces");
        return {};
    }
    for (const FontFace& face : font.faces) {
        if (!CheckFace(face, error))
            return {};
        // The reader works out a bitmap's length from width and height alone, so a vector of
        // another size would make it take in a neighbour's bytes or leave some out.
        for (const FontGlyph& g : face.glyphs)
            if (g.bits.size() != g.RowBytes() * g.height) {
                Fail(error, "face \"" + face.name + "\": a glyph's bits do not match its size");
                return {};
            }
    }

    // The zero fill also supplies the name padding and the unused bytes, which are not written
    // later.
    std::vector<uint8_t> out(kFontHeaderSize + font.faces.size() * kFontFaceRecordSize, 0);
    std::memcpy(out.data(), kFontFileMagic, sizeof kFontFileMagic);
    Put16(out, 8, kFontFileVersion);
    Put16(out, 10, uint16_t(font.faces.size()));
    Put32(out, 16, kFontHeaderSize);
    for (size_t f = 0; f < font.faces.size(); ++f) {
        const FontFace& face = font.faces[f];
        const size_t r = kFontHeaderSize + f * kFontFaceRecordSize;
        std::memcpy(&out[r], face.name.data(), face.name.size());
        Put16(out, r + 32, uint16_t(face.nominalHeight));
        Put16(out, r + 34, uint16_t(face.nominalWidth));
        Put16(out, r + 36, uint16_t(face.weight));
        out[r + 38] = face.italic ? 1 : 0;
        Put16(out, r + 40, uint16_t(face.ascent));
        Put16(out, r + 42, uint16_t(face.descent));
        Put16(out, r + 44, uint16_t(face.internalLeading));
        Put16(out, r + 46, uint16_t(face.externalLeading));
        Put16(out, r + 48, uint16_t(face.averageWidth));
        Put16(out, r + 50, uint16_t(face.maxWidth));
        out[r + 52] = face.firstChar;
        out[r + 53] = face.lastChar;
        out[r + 54] = face.defaultChar;
        out[r + 55] = face.breakChar;

        // With one face of two glyphs, the records start at 32 + 72 = 104 and the bits at 104 + 2
        // * 16 = 136. Positions are kept as indexes because growing `out` may move its memory.
        const size_t records = out.size();
        Put32(out, r + 56, uint32_t(records));
        Put16(out, r + 60, uint16_t(face.glyphs.size()));
        out.resize(records + face.glyphs.size() * kFontGlyphRecordSize, 0);
        const size_t bitsStart = out.size();
        Put32(out, r + 64, uint32_t(bitsStart));
        size_t bitsAt = 0;
        for (size_t i = 0; i < face.glyphs.size(); ++i) {
            const FontGlyph& g = face.glyphs[i];
            const size_t at = records + i * kFontGlyphRecordSize;
            out[at] = g.code;
            Put16(out, at + 2, uint16_t(g.advance));
            Put16(out, at + 4, uint16_t(g.left));
            Put16(out, at + 6, uint16_t(g.top));
            Put16(out, at + 8, g.width);
            Put16(out, at + 10, g.height);
            // Counts from the start of this face's bits, not of the file. A glyph without pixels
            // adds no bytes, so the next one gets the same offset.
            Put32(out, at + 12, uint32_t(bitsAt));
            out.insert(out.end(), g.bits.begin(), g.bits.end());
            bitsAt += g.bits.size();
        }
        Put32(out, r + 68, uint32_t(bitsAt));
        // Testing after each face keeps the 32-bit offsets exact, as a single face adds little
        // more than 256 * 32768 bytes, or 8 MiB, before the next test.
        if (out.size() > kMaxFontFileSize) {
            Fail(error, "the faces make a file larger than a font file may be");
            return {};
        }
    }
    // The size is known only now, and the checksum must come after the last change to the face
    // table, which it covers.
    Put32(out, 12, uint32_t(out.size()));
    Put32(out, 20, FontFileCrc32(out.data() + kFontHeaderSize, out.size() - kFontHeaderSize));
    return out;
}

} // namespace platform
