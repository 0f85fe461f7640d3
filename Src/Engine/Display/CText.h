// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A text object: a string laid out in a box on the screen and rendered once
// into a picture of its own. The string is drawn in black on white with one
// of the engine's faces into a monochrome bitmap, which becomes an 8-bit
// sprite in the screen palette; screen updates then only blit that sprite.
//
// The layout breaks the string into lines at spaces (and at CR or LF when
// it does not fit whole), aligns the lines in the box, can put a red bullet
// before the first line and can draw a range of words in the next face of
// the font table. Words are runs of characters other than space, CR and LF,
// numbered from 1 through the whole text; the bullet is word 0.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Display/CSprite.h"
#include "Engine/Display/SRect.h"
#include "Platform/Fonts.h"

class COffScreen;

// Layout flags.
enum : int32_t {
    kTextAlignBottom = 0x1,
    kTextAlignTop = 0x2,
    kTextAlignRight = 0x100,
    kTextAlignLeft = 0x200,
};

// Background modes: 0 fills the background, 4 leaves it transparent, any
// other value leaves it at index 0 without transparency.
enum : int16_t {
    kTextModeFilled = 0,
    kTextModeTransparent = 4,
};

// The character drawn as the bullet.
inline constexpr char kBulletChar = 31;

// The engine-wide values new text objects take.
struct STextDefaults {
    int16_t fontId = 0;
    uint32_t foreground = 0x000000; // 0x00BBGGRR
    uint32_t background = 0xFFFFFF;
    int16_t mode = kTextModeTransparent;
};
STextDefaults& TextDefaults();

class CText {
public:
    // One laid-out line, in the box's own coordinates.
    struct SLine {
        std::string text;
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
    };

    // Takes the defaults and renders the string (null: background only).
    CText(const char* string, int32_t width, int32_t height, int32_t x, int32_t y, int32_t flags);
    ~CText();
    CText(const CText&) = delete;
    CText& operator=(const CText&) = delete;

    // The face of font id `fontId`; a defined default face for an id the
    // table does not have.
    static platform::Font GetFont(int32_t fontId);
    // Whether the font table has this id.
    static bool IsKnownFontId(int32_t fontId);

    // Renders `string` (null: background only) at the size, words first to
    // last in the highlight face (0 and 0: none). False when the picture or
    // the bitmap cannot be made.
    bool SetText(const char* string, SSize size, int32_t first, int32_t last);
    bool Render(const char* string);
    bool RenderRange(int32_t first, int32_t last);
    bool SetColors(int16_t foregroundCode, int16_t backgroundCode);
    bool SetMode(int16_t mode);
    // In screen coordinates.
    bool SetRect(const SRect& rect);
    void SetPosition(SPoint point) { mX = point.x; mY = point.y; }
    void SetBullet(bool on) { mBullet = on ? 1 : 0; }
    void SetUserValue(int32_t value) { mUserValue = value; }
    int32_t GetUserValue() const { return mUserValue; }

    // Position plus size, in screen coordinates.
    SRect GetBounds() const { return {mX, mY, mX + mWidth, mY + mHeight}; }
    // Runs of characters other than space, CR and LF.
    int32_t CountWords() const;
    // The n-th run (from 1) into `buffer` of `size` bytes, cut to fit and
    // always terminated; "" when there is none.
    void GetWord(int32_t n, char* buffer, size_t size) const;
    std::string GetWord(int32_t n) const;

    // The first line under a screen point, its index; -1 for none.
    int32_t FindLineAt(SPoint point) const;
    bool HitTest(SPoint point) const { return FindLineAt(point) >= 0; }
    // The number of the word under a screen point; -1 for none.
    int32_t WordIndexAt(SPoint point) const;

    // Blits the picture into the page through the box limited to `clip`
    // (null: the whole screen).
    void Draw(COffScreen& page, const SRect* clip) const;

    // ---- what tests and the layer read ----
    const std::string& GetString() const { return mString; }
    const std::vector<SLine>& GetLines() const { return mLines; }
    int32_t GetLineCount() const { return mLineCount; }
    const SRect& GetBulletRect() const { return mBulletRect; }
    const SRect& GetLineExtent() const { return mLineExtent; }
    const CSprite& GetPicture() const { return mPicture; }
    int32_t GetFontId() const { return mFontId; }
    void SetFontId(int32_t id) { mFontId = id; }
    int16_t GetMode() const { return mMode; }
    int32_t GetFlags() const { return mFlags; }
    bool HasBullet() const { return mBullet != 0; }

    // Called with every text object as it goes (scanning forgets its items
    // for the object there); null: none.
    using DeleteHook = void (*)(CText* text);
    static void SetDeleteHook(DeleteHook hook);

    // ---- the layout steps, open to tests ----
    // The length of the line that starts `rest` in a box `boxWidth` wide.
    static size_t FitLine(const platform::Font& font, const std::string& rest, int32_t boxWidth);
    // False (and no lines) when memory runs out.
    static bool BreakIntoLines(const platform::Font& font, const std::string& text, int32_t boxWidth,
                               std::vector<SLine>& lines);

private:
    void LayoutLines(platform::MonoBitmap& bitmap, const std::string& string, int32_t first, int32_t last);
    bool HasRenderedString() const { return mHasString; }

    std::string mString;
    bool mHasString = false;
    CSprite mPicture{0};
    int32_t mFontId = 0;
    uint32_t mForeground = 0;
    uint32_t mBackground = 0xFFFFFF;
    int16_t mMode = kTextModeTransparent;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mX = 0;
    int32_t mY = 0;
    SRect mBulletRect{};
    SRect mLineExtent{};
    int32_t mFlags = 0;
    int32_t mUserValue = 0;
    int32_t mBullet = 0;
    int32_t mLineCount = 0;
    std::vector<SLine> mLines;
    // The highlighted range of the last rendering, kept for SetColors and
    // the others that render again.
    int32_t mFirst = 0;
    int32_t mLast = 0;
};
