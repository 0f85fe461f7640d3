// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text service: the faces of our bitmap font files (FontFile.h), found by
// name as the program asks for them, measured, and drawn in black into
// monochrome bitmaps that the engine turns into pictures.
//
// A font file joins the faces the program can ask for with AddFontResource
// and leaves with RemoveFontResource. A font asked for by a face name that no
// added file holds is the default font: the "System" face of the platform's
// own font file, SYSTEM.FON beside the program's content. Without any face
// at all a font measures nothing and draws nothing, and the program runs on.
//
// Everything here runs on the main thread; the face list takes a lock only
// so that a stray call from elsewhere cannot corrupt it.
#include "Platform/FontFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr char kDefaultFontFace[] = "System";
inline constexpr char kSystemFontFile[] = "SYSTEM.FON";

// What a caller asks for. Height > 0 asks for that cell height, height < 0
// for that character height (cell less internal leading), 0 for any; width
// 0 means any width.
struct FontRequest {
    std::string face;
    int height = 0;
    int width = 0;
    int weight = 400;
    bool italic = false;
};

struct TextMetrics {
    int height = 0;            // ascent + descent: one line's cell
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;   // room for accents inside the cell
    int externalLeading = 0;   // room the face suggests between lines
    int averageWidth = 0;
    int maxWidth = 0;
    int weight = 0;
    bool italic = false;
    uint8_t firstChar = 0;
    uint8_t lastChar = 0;
    uint8_t defaultChar = 0;
    uint8_t breakChar = 0;
};

struct TextSize {
    int width = 0;
    int height = 0;
};

// A monochrome bitmap in the layout the engine reads back: rows top first,
// each padded to a multiple of the row alignment in bytes, the leftmost
// pixel in the high bit, 1 = white (paper) and 0 = black (ink).
class MonoBitmap {
public:
    // Nothing when a side is negative, the bitmap would be unreasonably
    // large, or its memory cannot be had. The bits start white.
    static std::optional<MonoBitmap> Create(int width, int height, int rowAlign = 2);

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    size_t RowBytes() const { return mRowBytes; }
    const uint8_t* Bits() const { return mBits.data(); }
    uint8_t* Bits() { return mBits.data(); }
    size_t Size() const { return mBits.size(); }

    void FillWhite();
    // False outside the bitmap.
    bool IsInk(int x, int y) const;
    void SetInk(int x, int y);

private:
    MonoBitmap() = default;
    int mWidth = 0;
    int mHeight = 0;
    size_t mRowBytes = 0;
    std::vector<uint8_t> mBits;
};

class Font {
public:
    // No face: measures 0 and draws nothing.
    Font() = default;

    bool HasFace() const { return mFace != nullptr; }
    // "" without a face.
    const std::string& FaceName() const;
    TextMetrics Metrics() const;
    // Width: the sum of the characters' advances; height: the cell height.
    // A character the face lacks counts as its default character.
    TextSize Extent(std::string_view text) const;
    // Draws the text in black with its cells' top-left at (x, y), clipped to
    // the bitmap; only ink is drawn, the paper around it is left as it is.
    // Gives the x where the next character would go.
    int Draw(MonoBitmap& bitmap, int x, int y, std::string_view text) const;

private:
    friend struct FontMaker;
    Font(std::shared_ptr<const FontFileData> file, const FontFace* face) : mFile(std::move(file)), mFace(face) {}

    // Keeps the faces alive after their file is removed, as a font the
    // program still holds goes on working.
    std::shared_ptr<const FontFileData> mFile;
    const FontFace* mFace = nullptr;
};

// Reads and checks a font file and makes its faces available. The file's
// own name (not its folders') is found without regard to letter case. Gives the number of faces added, 0
// when the file cannot be read or is not a valid font file (`error` says
// why; the reason is traced too). Adding the same file again only counts it
// again, as on Windows.
int AddFontResource(const std::filesystem::path& file, std::string* error = nullptr);
// Undoes one AddFontResource of the same file; false when it was not added.
bool RemoveFontResource(const std::filesystem::path& file);

// Chooses the face as the Windows font mapper chooses among raster fonts:
// the face name decides (without letter case), then the nearest height,
// italic, weight and width among faces of that name. An unknown name gives
// the default font.
Font CreateFont(const FontRequest& request);
// The font a device context draws with when none is chosen.
Font DefaultFont();

// Where the default font comes from; empty restores SYSTEM.FON in the
// default resource folder. Read again at the next use.
void SetSystemFontFile(const std::filesystem::path& file);

} // namespace platform
