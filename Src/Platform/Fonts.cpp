// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/Fonts.h"

#include "Platform/Files.h"
#include "Platform/Paths.h"
#include "Platform/Trace.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <new>
#include <system_error>
#include <tuple>

namespace platform {

// Keeps the list of added font files, picks a face from it for each request, and measures and
// draws text with that face into monochrome bitmaps. The list and the default font's file sit in
// one FontState behind one lock. Files come in through LoadFontFile, which reads and parses them
// into shared, constant data. A Font holds a share of that data beside its face pointer, so it
// needs neither the list nor the lock once made. Requests that match no added face fall to
// MakeDefault, which loads the system file when first needed.
struct FontMaker {
    static Font Make(std::shared_ptr<const FontFileData> data, const FontFace* face)
    {
        return Font(std::move(data), face);
    }
};

namespace {

// A monochrome bitmap of the screen's size takes 40 kB; anything near this
// is a caller's mistake, not a text.
constexpr size_t kMaxMonoBitmapBytes = 64u << 20;

// One entry per key. While it is listed, `count` is at least 1 and `data` is not null.
struct AddedFile {
    std::string key;  // the resolved path, as RemoveFontResource finds it again
    int count = 0;
    std::shared_ptr<const FontFileData> data;
};

// `lock` guards all the other members. SystemFile and MakeDefault expect it to be held already; a
// std::mutex cannot be locked twice by one thread, so they must not take it themselves.
struct FontState {
    std::mutex lock;
    std::vector<AddedFile> files;  // in the order they were added
    std::filesystem::path systemFile;  // empty: the default place
    bool systemTried = false;
    std::shared_ptr<const FontFileData> system;
};

FontState& State()
{
    static FontState state;
    return state;
}

// The file as it lies on the disk: the name as given, else its last
// component found without regard to letter case.
std::filesystem::path Resolve(const std::filesystem::path& file)
{
    // With an error code, a path that cannot be examined counts as absent instead of throwing.
    std::error_code ec;
    if (std::filesystem::exists(file, ec))
        return file;
    // A bare file name has no parent path, so the search needs the current folder spelled out.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    if (auto found = FindFileNoCase(folder, file.filename().string()))
        return *found;
    return file;
}

// Adding and removing compare these strings, so different spellings of an existing file must come
// out alike: "fonts/../a.fon" and "a.fon" give the same key. If the path cannot be made canonical,
// it is only tidied as text.
std::string KeyOf(const std::filesystem::path& resolved)
{
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(resolved, ec);
    return (ec ? resolved : canonical).lexically_normal().string();
}

// Gives null with `error` filled both when reading and when parsing fails.
std::shared_ptr<const FontFileData> LoadFontFile(const std::filesystem::path& path, std::string& error)
{
    auto bytes = ReadWholeFile(path, kMaxFontFileSize);
    if (!bytes) {
        error = "cannot be read (missing, not a file, or too large)";
        return nullptr;
    }
    auto parsed = ParseFontFile(bytes->data(), bytes->size(), &error);
    if (!parsed)
        return nullptr;
    return std::make_shared<const FontFileData>(std::move(*parsed));
}

std::shared_ptr<const FontFileData> SystemFile(FontState& state)
{
    if (!state.systemTried) {
        // Set before the load, so a missing or bad file is tried and traced once, not at every
        // request. SetSystemFontFile clears it.
        state.systemTried = true;
        const std::filesystem::path file =
            state.systemFile.empty() ? Resolve(DefaultResourceFolder() / kSystemFontFile) : Resolve(state.systemFile);
        std::string error;
        state.system = LoadFontFile(file, error);
        if (!state.system)
            Trace("System font %s refused: %s\n", file.c_str(), error.c_str());
    }
    return state.system;
}

Font MakeDefault(FontState& state)
{
    if (auto system = SystemFile(state)) {
        // The pointer to the face stays good because the Font takes `system` along with it.
        // front() exists, as ParseFontFile refuses a file without faces.
        for (const FontFace& face : system->faces)
            if (EqualsNoCase(face.name, kDefaultFontFace))
                return FontMaker::Make(system, &face);
        // A system font file without a "System" face still has a face to offer.
        return FontMaker::Make(system, &system->faces.front());
    }
    return Font();
}

} // namespace

// ---------------------------------------------------------------- MonoBitmap

std::optional<MonoBitmap> MonoBitmap::Create(int width, int height, int rowAlign)
{
    if (width < 0 || height < 0 || rowAlign < 1 || rowAlign > 64)
        return std::nullopt;
    const size_t align = size_t(rowAlign);
    // Rounds up to whole bytes, then to the alignment: a width of 17 needs 3 bytes, and with
    // rowAlign 2 the row becomes 4.
    const size_t rowBytes = ((size_t(width) + 7) / 8 + align - 1) / align * align;
    // Dividing the limit avoids a product that could overflow; a height of 0 is let through first,
    // as it cannot be a divisor.
    if (height > 0 && rowBytes > kMaxMonoBitmapBytes / size_t(height))
        return std::nullopt;
    MonoBitmap bitmap;
    bitmap.mWidth = width;
    bitmap.mHeight = height;
    bitmap.mRowBytes = rowBytes;
    try {
        bitmap.mBits.assign(rowBytes * size_t(height), 0xFF);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    return bitmap;
}

void MonoBitmap::FillWhite() { std::fill(mBits.begin(), mBits.end(), uint8_t(0xFF)); }

// Ink is a 0 bit here, hence the negation. For x = 10 the bit is in byte 1 of the row, shifted
// down by 7 - 2 = 5.
bool MonoBitmap::IsInk(int x, int y) const
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return false;
    return !((mBits[size_t(y) * mRowBytes + size_t(x) / 8] >> (7 - x % 8)) & 1);
}

// Clears one bit and leaves its neighbours: x = 10 masks byte 1 with 0xDF. Points outside the
// bitmap are ignored.
void MonoBitmap::SetInk(int x, int y)
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return;
    mBits[size_t(y) * mRowBytes + size_t(x) / 8] &= uint8_t(~(0x80 >> (x % 8)));
}

// ---------------------------------------------------------------- Font

const std::string& Font::FaceName() const
{
    // The function returns a reference, so the empty name has to outlive the call.
    static const std::string none;
    return mFace ? mFace->name : none;
}

TextMetrics Font::Metrics() const
{
    TextMetrics m;
    if (!mFace)
        return m;
    m.height = mFace->Height();
    m.ascent = mFace->ascent;
    m.descent = mFace->descent;
    m.internalLeading = mFace->internalLeading;
    m.externalLeading = mFace->externalLeading;
    m.averageWidth = mFace->averageWidth;
    m.maxWidth = mFace->maxWidth;
    m.weight = mFace->weight;
    m.italic = mFace->italic;
    m.firstChar = mFace->firstChar;
    m.lastChar = mFace->lastChar;
    m.defaultChar = mFace->defaultChar;
    m.breakChar = mFace->breakChar;
    return m;
}

// Adds advances, not ink, so pixels that a glyph puts beyond its advance are not counted. Empty
// text has width 0 but still the cell's height.
TextSize Font::Extent(std::string_view text) const
{
    if (!mFace)
        return {};
    int64_t width = 0;
    // The cast keeps characters from 0x80 up from becoming negative where char is signed. The sum
    // is 64-bit and is cut to INT_MAX at the end.
    for (char c : text)
        width += mFace->GlyphFor(uint8_t(c)).advance;
    return {int(std::min<int64_t>(width, INT_MAX)), mFace->Height()};
}

int Font::Draw(MonoBitmap& bitmap, int x, int y, std::string_view text) const
{
    if (!mFace)
        return x;
    // 64 bits, so a start near INT_MAX plus an advance cannot overflow.
    int64_t pen = x;
    for (char c : text) {
        const FontGlyph& g = mFace->GlyphFor(uint8_t(c));
        const int64_t left = pen + g.left;
        const int64_t top = int64_t(y) + g.top;
        // Only the part of the bitmap that lands inside the target.
        const int64_t x0 = std::max<int64_t>(0, -left);
        const int64_t y0 = std::max<int64_t>(0, -top);
        // Clips in the glyph's own columns. With left = -3, a glyph 8 wide and a bitmap 4 wide, x0
        // is 3 and x1 is min(8, 7) = 7, which fills columns 0 to 3. A glyph wholly outside gives
        // an empty range and the loops do nothing.
        const int64_t x1 = std::min<int64_t>(g.width, int64_t(bitmap.Width()) - left);
        const int64_t y1 = std::min<int64_t>(g.height, int64_t(bitmap.Height()) - top);
        // The two bitmaps have opposite senses: a glyph's 1 bit is ink, which SetInk writes as 0.
        for (int64_t gy = y0; gy < y1; ++gy)
            for (int64_t gx = x0; gx < x1; ++gx)
                if (g.Ink(int(gx), int(gy)))
                    bitmap.SetInk(int(left + gx), int(top + gy));
        pen += g.advance;
        if (pen > INT_MAX / 2)
            break;  // everything further lies beyond any bitmap
    }
    return int(std::clamp<int64_t>(pen, INT_MIN, INT_MAX));
}

// ---------------------------------------------------------------- the face list

int AddFontResource(const std::filesystem::path& file, std::string* error)
{
    // Finding the file and making its key use no shared state, so they are done before the lock is
    // taken.
    const std::filesystem::path resolved = Resolve(file);
    const std::string key = KeyOf(resolved);
    FontState& state = State();
    std::lock_guard guard(state.lock);
    for (AddedFile& added : state.files)
        if (added.key == key) {
            // The file is not read again, so a change on disk is not seen while the entry stays
            // listed.
            ++added.count;
            return int(added.data->faces.size());
        }
    std::string why;
    auto data = LoadFontFile(resolved, why);
    if (!data) {
        Trace("Font file %s refused: %s\n", resolved.c_str(), why.c_str());
        if (error)
            *error = why;
        return 0;
    }
    // Added at the end, because CreateFont prefers the earlier file among equal faces.
    state.files.push_back({key, 1, data});
    return int(data->faces.size());
}

bool RemoveFontResource(const std::filesystem::path& file)
{
    const std::string key = KeyOf(Resolve(file));
    FontState& state = State();
    std::lock_guard guard(state.lock);
    for (auto it = state.files.begin(); it != state.files.end(); ++it)
        if (it->key == key) {
            // Erasing gives up only the list's share of the data; fonts made from it keep theirs.
            // The iterator is no longer valid afterwards, so the loop must not go on.
            if (--it->count == 0)
                state.files.erase(it);
            return true;
        }
    return false;
}

Font CreateFont(const FontRequest& request)
{
    FontState& state = State();
    std::lock_guard guard(state.lock);
    // Lower is better, compared in this order; the first added of equals wins.
    auto penalty = [&](const FontFace& face) {
        int height = 0;
        // For a negative request the sum is the difference of character heights: -13 against a
        // nominal height of 16 with internal leading 3 gives 16 - 3 - 13 = 0, an exact match.
        if (request.height > 0)
            height = std::abs(face.nominalHeight - request.height);
        else if (request.height < 0)
            height = std::abs(face.nominalHeight - face.internalLeading + request.height);
        const int italic = face.italic != request.italic ? 1 : 0;
        const int weight = std::abs(face.weight - request.weight);
        const int width = request.width > 0 ? std::abs(face.nominalWidth - request.width) : 0;
        // Tuples compare from the left, so a face one pixel off in height loses to one of the
        // right height, even if that one differs in italic and weight.
        return std::make_tuple(height, italic, weight, width);
    };
    std::shared_ptr<const FontFileData> bestFile;
    const FontFace* best = nullptr;
    for (const AddedFile& added : state.files)
        for (const FontFace& face : added.data->faces)
            if (EqualsNoCase(face.name, request.face) && (!best || penalty(face) < penalty(*best))) {
                // The face lies inside its file's data, so pointer and owner must be changed
                // together.
                best = &face;
                bestFile = added.data;
            }
    if (best)
        return FontMaker::Make(bestFile, best);
    return MakeDefault(state);
}

Font DefaultFont()
{
    FontState& state = State();
    std::lock_guard guard(state.lock);
    return MakeDefault(state);
}

// Only forgets the loaded data; a bad path shows up at the next use of the default font. Fonts
// already made keep the old face.
void SetSystemFontFile(const std::filesystem::path& file)
{
    FontState& state = State();
    std::lock_guard guard(state.lock);
    state.systemFile = file;
    state.systemTried = false;
    state.system.reset();
}

} // namespace platform
