// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A string laid out in lines with a bitmap font and rendered into a sprite
// of its own, shown by an engine animation: word wrap at blanks and line
// breaks, horizontal alignment (left, right, centred, justified), vertical
// placement in a fixed box (top, bottom, middle, spread), margins, a first
// visible line for scrolling, a background colour or picture and a border.
// The box owns its sprite, animation and line table, not the string or the
// font; neither may go before the box.
#include <cstdint>
#include <vector>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"
#include "Foundation/EWeakRef.h"

class CCorAnim;
class CString2;
class CTxtFont;

// Text alignment flags (one byte). Not the item alignment of EVisualItem.h:
// there 2 and 4 mean the other way round.
enum ETextAlign : uint8_t {
    kTextAlignLeft = 0x01,
    kTextAlignRight = 0x02,
    kTextAlignCentre = 0x04,
    kTextAlignJustify = 0x08,
    kTextAlignTop = 0x10,
    kTextAlignBottom = 0x20,
    kTextAlignMiddle = 0x40,
    kTextAlignSpread = 0x80,
};
// Adds left and top where no horizontal or vertical flag is set.
uint8_t CompleteTextAlign(uint8_t flags);
// The ruling horizontal flag (the first of 1, 2, 4, 8 set) and vertical one
// (the first of 0x10, 0x20, 0x40, 0x80).
ETextAlign HorizontalTextAlign(uint8_t flags);
ETextAlign VerticalTextAlign(uint8_t flags);

// "Use the font's own" for the text colour and "the font's maximum descent
// + 3" for the line gap.
inline constexpr int16_t kTextBoxDefault = 999;

struct STextBoxOptions {
    const CString2* text = nullptr;
    CTxtFont* font = nullptr;
    CPoint16 position{0, 0};
    int16_t fixedWidth = -1;         // growing-height mode; -1 = none
    const CRect16* rect = nullptr;   // fixed box (its size is used)
    int16_t alignment = kTextAlignLeft | kTextAlignTop;
    int16_t reserved1 = 0;
    CPoint16 margins{0, 0};          // x horizontal, y vertical
    int16_t borderWidth = 0;         // negative counts as 0
    int16_t borderColour = kTextBoxDefault; // low byte used
    int16_t backgroundPicture = -1;
    CPoint16 backgroundPicturePosition{0, 0};
    int16_t textColour = kTextBoxDefault;
    int16_t lineGap = kTextBoxDefault;
    int16_t backgroundColour = 0;    // low byte; 0 = transparent
    int16_t reserved2 = 1;

    void Init() { *this = STextBoxOptions{}; }
};

struct STextLine {
    int32_t start = 0;    // byte offset of the first character
    int32_t length = 0;   // visible positions drawn (trailing blanks excluded)
    int32_t consumed = 0; // positions taken while building, the breaking one included
    int16_t baseline = 0;
    uint8_t alignment = 0;
};

class CTextBox {
public:
    enum ESizeMode : uint8_t { kSizeToText = 1, kFixedWidth = 2, kFixedRect = 3 };

    explicit CTextBox(const STextBoxOptions& options);
    // A fixed box without margins, border or background; blanks at line
    // starts skipped.
    CTextBox(const CString2* text, CTxtFont* font, CPoint16 position, const CRect16& rect, uint8_t alignment);
    ~CTextBox();
    CTextBox(const CTextBox&) = delete;
    CTextBox& operator=(const CTextBox&) = delete;

    // Lays out again and redraws after the text or a setting changed.
    void Refresh(bool skipLeadingBlanks);
    // 1 when n became the first visible line (0 <= n <= the line count).
    int16_t SetFirstVisibleLine(int16_t n);
    int16_t ScrollLines(int16_t delta);
    int16_t GetFirstVisibleLine() const { return mFirstVisible; }
    int16_t GetLineCount() const { return static_cast<int16_t>(mLines.size() < INT16_MAX ? mLines.size() : INT16_MAX); }
    const std::vector<STextLine>& GetLines() const { return mLines; }

    // Screen x before the character at byte position pos of a one-line box.
    int16_t CharPositionToX(int16_t pos) const;
    // The caret point of a character position; (-1, -1) outside mode 3, for
    // a negative position or one past the text.
    CPoint16 CharPositionToPoint(int16_t pos, bool endTest) const;

    bool OwnsSprite(const CCorAnim* anim) const { return anim != nullptr && anim == mAnim.Get(); }
    void AddInstruction(int16_t opcode, int32_t argument);
    void MoveSprite(int16_t dx, int16_t dy);
    void SetClipRect(const CRect16* rect);

    CCorAnim* GetAnim() const { return mAnim.Get(); }
    int16_t GetBitmap() const { return mBitmap; }
    const CRect16& GetBounds() const { return mBounds; }
    void SetBoundsSize(int16_t width, int16_t height);
    ESizeMode GetSizeMode() const { return mMode; }
    int16_t GetLastLineWidth() const { return mLastLineWidth; }
    int16_t GetLineGap() const { return mLineGap; }
    uint8_t GetAlignment() const { return mAlignment; }

    void SetText(const CString2* text) { mText = text; }
    void SetFont(CTxtFont* font) { mFont = font; }
    void SetTextColour(int16_t colour) { mTextColour = colour; }
    void SetBackgroundColour(uint8_t colour) { mBackgroundColour = colour; }
    uint8_t GetBackgroundColour() const { return mBackgroundColour; }
    void SetBackgroundPicture(int16_t picture) { mBackgroundPicture = picture; }
    int16_t GetBackgroundPicture() const { return mBackgroundPicture; }
    void SetBorder(int16_t width, uint8_t colour);
    int16_t GetBorderWidth() const { return mBorderWidth; }

    // The steps of a layout and a rendering, as Refresh runs them.
    // Height -1: the height grows with the lines.
    void WrapLines(int16_t height, int16_t width, bool skipLeadingBlanks);
    void CreateBitmap();
    void DrawBackground();
    void DrawLines();

private:
    void Init(const STextBoxOptions& options);
    void Layout(bool skipLeadingBlanks);
    void AdjustLinesForPictures();
    void FitBoundsToLines();
    void Redisplay();
    // The text's bytes from a byte offset, and how many may be read.
    const char* BytesAt(int32_t offset) const;
    int32_t AvailableAt(int32_t offset) const;
    int32_t TextLength() const;
    int16_t MeasureLine(const STextLine& line, int32_t count) const;
    int16_t LineDescent(const STextLine& line) const;
    void FillRect(const CRect16& rect, uint8_t colour);
    // Once the engine has deleted the animation: the bitmaps still ours go.
    void DropBitmapsOfDeletedAnim();

    std::vector<STextLine> mLines;
    bool mHaveLines = false;
    const CString2* mText = nullptr;
    CTxtFont* mFont = nullptr;
    // The engine may delete the animation first (the module deleting every
    // animation): held by a checked handle.
    EWeakRef<CCorAnim> mAnim;
    int16_t mTextColour = kTextBoxDefault;
    int16_t mLineGap = 0;
    int16_t mBorderWidth = 0;
    uint8_t mBorderColour = 0;
    int16_t mBackgroundPicture = -1;
    CPoint16 mBackgroundPicturePosition{0, 0};
    uint8_t mBackgroundColour = 0;
    CPoint16 mMargins{0, 0};
    uint8_t mAlignment = kTextAlignLeft | kTextAlignTop;
    int16_t mBitmap = -1;
    // Bitmaps handed to the animation, oldest first, that it may not have
    // shown (and so not freed) yet; the last is mBitmap.
    std::vector<int16_t> mBitmaps;
    int16_t mFirstVisible = 0;
    int16_t mLastLineWidth = 0;
    ESizeMode mMode = kFixedRect;
    CRect16 mBounds;
    bool mMustCreateBitmap = true;
};
