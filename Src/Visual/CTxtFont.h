// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's proportional bitmap fonts. A font is one 8-bit picture
// holding every glyph (its layout is read by fontsheet::ReadFontSheet) and
// entry 1 of the string list of the same id, naming the glyphs' characters
// in picture order. The font measures byte strings, draws them into the
// pixels of a target sprite, and interprets two embedded codes: 0xFE
// {int16 dx} moves the pen on, 0xFF {int16 drop, int16 picture id} draws a
// picture in the line.
//
// Every walk over text bytes is given how many bytes may be read; a code
// whose length runs past them stops there. A font whose picture cannot be
// read (absent, damaged, more glyphs than characters) has no glyphs: every
// character measures 0 and draws nothing, and IsUsable() says so.
#include <array>
#include <cstdint>

#include "Visual/Base/CString2.h"
#include "Visual/Base/FontSheet.h"

// The height of a picture (0 when it is absent).
int16_t GetPictureHeight(int16_t pictureId);

class CTxtFont {
public:
    struct SCodeMetrics {
        int16_t height = 0;
        int16_t advance = 0;
        int16_t descent = 0;
    };

    // Reads picture fontId and entry 1 of string list fontId of the current
    // module now. sizeNumber is kept with the font.
    CTxtFont(int16_t fontId, int16_t sizeNumber, int16_t letterSpacing);
    virtual ~CTxtFont();
    CTxtFont(const CTxtFont&) = delete;
    CTxtFont& operator=(const CTxtFont&) = delete;

    bool IsUsable() const { return mSheetError == fontsheet::SheetError::None && mPictureWidth > 0; }
    fontsheet::SheetError GetSheetError() const { return mSheetError; }
    int16_t GetFontId() const { return mFontId; }
    int16_t GetSizeNumber() const { return mSizeNumber; }
    int16_t GetLetterSpacing() const { return mLetterSpacing; }
    const CString2& GetCharacterList() const { return mChars; }

    // The sprite drawing writes into (-1: none); its size is read now.
    void SetTarget(int16_t spriteId);
    int16_t GetTarget() const { return mTarget; }
    void SetPen(int16_t x, int16_t baselineY);
    int16_t GetPenX() const { return mPenX; }
    int16_t GetPenY() const { return mPenY; }

    // count visible positions from bytes, of which at most available bytes
    // are read.
    void DrawText(const char* bytes, int32_t count, int32_t available);
    // Widens the blanks of the range so that it fills width pixels.
    void DrawJustified(const char* bytes, int32_t count, int32_t available, int16_t width);
    // The picture's bottom row lies drop rows below baselineY; opaque copies
    // its zero pixels too.
    void DrawPicture(int16_t x, int16_t baselineY, int16_t pictureId, int16_t drop, bool opaque);
    // Width of the range (an empty one measures minus the letter spacing),
    // and its tallest glyph or picture in height when given.
    int16_t Measure(const char* bytes, int32_t count, int32_t available, int16_t* height = nullptr) const;
    // The largest descent in the range (a picture counts its drop).
    int16_t MaxDescent(const char* bytes, int32_t count, int32_t available) const;
    // Of the code at code, span bytes long.
    SCodeMetrics GetCodeMetrics(const char* code, int32_t span) const;

    int16_t GetAdvance(uint8_t code) const { return mCodes[code].advance; }
    bool HasGlyph(uint8_t code) const { return mCodes[code].hasGlyph; }
    const fontsheet::SCodeMetrics& GetGlyph(uint8_t code) const { return mCodes[code]; }
    int16_t GetLineHeight() const { return mLineHeight; }
    int16_t GetMaxAscent() const { return mMaxAscent; }
    int16_t GetMaxDescent() const { return mMaxDescent; }

    uint8_t GetInkColour() const { return mInk; }
    void SetInkColour(uint8_t colour) { mInk = colour; }
    uint8_t GetNativeColour() const { return mNativeInk; }
    // 0: transparent drawing; else every cell is filled with it.
    void SetCellBackground(uint8_t colour) { mCellBackground = colour; }
    uint8_t GetCellBackground() const { return mCellBackground; }

    // The advance of one position: a glyph's, or the code's.
    int16_t PositionAdvance(const char* bytes, int32_t span) const;

protected:
    // Codes other than the skip and the picture (0xFD): nothing is drawn
    // and they take no room.
    virtual void DrawOtherCode(const char* code, int32_t span);
    virtual SCodeMetrics OtherCodeMetrics(const char* code, int32_t span) const;

private:
    void DrawGlyph(uint8_t c);
    void DrawCode(const char* code, int32_t span);
    // One position as the plain layout draws it (a code, or a glyph at its
    // own advance), then the letter spacing.
    void DrawPosition(const char* p, int32_t span);

    int16_t mFontId;
    int16_t mLetterSpacing;
    int16_t mMaxDescent = 0;
    int16_t mPictureRowBytes = 0;
    int16_t mPictureWidth = 0;
    int16_t mPictureHeight = 0;
    uint8_t mInk = 0;
    uint8_t mNativeInk = 0;
    uint8_t mCellBackground = 0;
    std::array<fontsheet::SCodeMetrics, 256> mCodes{};
    int16_t mPenY = 0;
    int16_t mPenX = 0;
    int16_t mLineHeight = 0;
    int16_t mSizeNumber;
    int16_t mMaxAscent = 0;
    int16_t mTarget = -1;
    int16_t mTargetWidth = 0;
    int16_t mTargetHeight = 0;
    int32_t mTargetRowBytes = 0;
    CString2 mChars;
    fontsheet::SheetError mSheetError = fontsheet::SheetError::BadSize;
};
