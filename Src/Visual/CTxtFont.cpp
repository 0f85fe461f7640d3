// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/CTxtFont.h"

#include <algorithm>

#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/CSpriteHash.h"
#include "Engine/Display/SpriteCalls.h"
#include "Platform/Trace.h"

namespace {

// Size of a sprite without the engine's warning for an absent one: texts
// may name pictures that a module lacks.
bool SpriteSize(int16_t id, int16_t& width, int16_t& height)
{
    // Both sizes are cleared first, because some callers ignore the result and go on with the
    // numbers: without a current display or sprite table they read 0.
    width = height = 0;
    CDisplayEngine* display = CDisplayEngine::Current();
    CSpriteHash* table = display ? display->GetSpriteTable() : nullptr;
    return table && table->GetSpriteSize(id, &width, &height);
}

// The pixels of a sprite, locked while the object lives.
class CLockedBits {
public:
    // Width, height and row length are set only once the pixels are in hand, so a non-null Bits()
    // vouches for all of them, and each user tests it before touching a row. A sprite that is
    // absent, empty or has rows shorter than its width leaves the object at zero.
    explicit CLockedBits(int16_t id) : mId(id)
    {
        int16_t w = 0, h = 0;
        if (!SpriteSize(id, w, h) || w <= 0 || h <= 0)
            return;
        const int32_t rowBytes = GetSpriteRowBytes(id);
        if (rowBytes < w)
            return;
        mBits = GetSpriteBits(id);
        if (mBits) {
            width = w;
            height = h;
            this->rowBytes = rowBytes;
        }
    }
    ~CLockedBits()
    {
        if (mBits)
            ReleaseSpriteBits(mId);
    }
    CLockedBits(const CLockedBits&) = delete;
    CLockedBits& operator=(const CLockedBits&) = delete;

    uint8_t* Bits() const { return mBits; }
    uint8_t* Row(int32_t y) const { return mBits + static_cast<size_t>(y) * static_cast<size_t>(rowBytes); }
    size_t Size() const { return static_cast<size_t>(rowBytes) * static_cast<size_t>(height); }

    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;

private:
    int16_t mId;
    uint8_t* mBits = nullptr;
};

// Calls f(bytes of the position, its span) for count positions, reading no
// more than available bytes.
template <typename F>
void WalkPositions(const char* bytes, int32_t count, int32_t available, F&& f)
{
    if (!bytes)
        return;
    int32_t at = 0;
    for (int32_t i = 0; i < count && at < available; ++i) {
        // A position is one character or one whole code with its values, so count and bytes run
        // apart. A span of 0 or less ends the walk: without that test the offset would stand still
        // or go back, and the same bytes would be handed out again.
        const int32_t span = CString2::PositionSpan(bytes + at, available - at);
        if (span <= 0)
            break;
        f(bytes + at, span);
        at += span;
    }
}

bool IsCode(const char* p) { return CString2::IsCodeValue(static_cast<uint8_t>(*p)); }

} // namespace

int16_t GetPictureHeight(int16_t pictureId)
{
    int16_t width = 0, height = 0;
    SpriteSize(pictureId, width, height);
    return height;
}

CTxtFont::CTxtFont(int16_t fontId, int16_t sizeNumber, int16_t letterSpacing)
    : mFontId(fontId), mLetterSpacing(letterSpacing), mSizeNumber(sizeNumber), mChars(fontId, 1)
{
    CLockedBits picture(fontId);
    // Returning here leaves mSheetError at its starting value BadSize and the entries of mCodes at
    // zero, so the font reports itself unusable and its characters take no room.
    if (!picture.Bits()) {
        platform::Trace("Font %d has no picture\n", static_cast<int>(fontId));
        return;
    }
    mPictureWidth = static_cast<int16_t>(picture.width);
    mPictureHeight = static_cast<int16_t>(picture.height);
    mPictureRowBytes = static_cast<int16_t>(std::min<int32_t>(picture.rowBytes, INT16_MAX));
    fontsheet::SFontSheet sheet;
    int errorGlyph = -1;
    mSheetError = fontsheet::ReadFontSheet(picture.Bits(), picture.Size(), picture.width, picture.height,
                                           picture.rowBytes, reinterpret_cast<const uint8_t*>(mChars.GetChars()),
                                           static_cast<size_t>(mChars.GetLength()), sheet, &errorGlyph);
    if (mSheetError != fontsheet::SheetError::None) {
        // Half a font would draw the wrong characters; none draws nothing.
        platform::Trace("Font %d refused (glyph %d): %s\n", static_cast<int>(fontId), errorGlyph,
                        fontsheet::SheetErrorText(mSheetError));
        mPictureWidth = 0;
        return;
    }
    // Nothing of the sheet is kept before it has been accepted as a whole. The ink starts equal to
    // the native ink, which DrawGlyph takes as the order to keep the picture's own colours until
    // SetInkColour chooses another.
    const fontsheet::SFontMetrics metrics = fontsheet::MetricsOf(sheet);
    mCodes = metrics.codes;
    mMaxAscent = metrics.maxAscent;
    mMaxDescent = metrics.maxDescent;
    mLineHeight = metrics.lineHeight;
    mNativeInk = mInk = sheet.nativeInk;
}

CTxtFont::~CTxtFont() = default;

void CTxtFont::SetTarget(int16_t spriteId)
{
    mTarget = spriteId;
    mTargetWidth = mTargetHeight = 0;
    mTargetRowBytes = 0;
    if (spriteId < 0)
        return;
    if (SpriteSize(spriteId, mTargetWidth, mTargetHeight))
        mTargetRowBytes = GetSpriteRowBytes(spriteId);
}

void CTxtFont::SetPen(int16_t x, int16_t baselineY)
{
    mPenX = x;
    mPenY = baselineY;
}

void CTxtFont::DrawGlyph(uint8_t c)
{
    const fontsheet::SCodeMetrics& g = mCodes[c];
    // Drawing into the font's own picture is refused, since it would overwrite the glyphs while
    // reading them. The pen is not moved here: DrawPosition and DrawJustified do that, even when
    // nothing could be drawn.
    if (mTarget < 0 || !g.hasGlyph || mTarget == mFontId)
        return;
    CLockedBits target(mTarget);
    if (!target.Bits())
        return;
    CLockedBits picture(mFontId);
    // Glyph offsets count on the row length seen when the font was read. A picture that now has
    // another one would yield pixels from the wrong rows, so nothing is drawn.
    if (!picture.Bits() || picture.rowBytes != mPictureRowBytes)
        return;
    const size_t pictureSize = picture.Size();
    const bool ownColours = mInk == mNativeInk;
    const int32_t glyphTop = mPenY - g.ascent;
    const auto glyphPixel = [&](int32_t row, int32_t column) -> uint8_t {
        const size_t at = static_cast<size_t>(g.offset) + static_cast<size_t>(row) * static_cast<size_t>(mPictureRowBytes) +
                          static_cast<size_t>(column);
        return at < pictureSize ? picture.Bits()[at] : uint8_t{0};
    };

    if (mCellBackground == 0) {
        // Clipping is done on glyph rows and columns before the loops. With glyphTop -3 and a
        // glyph 12 rows high, rows 3 to 11 land on target rows 0 to 8; a glyph wholly outside
        // gives a start at or past its end, and no pixel is touched.
        const int32_t rowFrom = std::max<int32_t>(0, -glyphTop);
        const int32_t rowTo = std::min<int32_t>(g.height, target.height - glyphTop);
        const int32_t colFrom = std::max<int32_t>(0, -mPenX);
        const int32_t colTo = std::min<int32_t>(g.advance, target.width - mPenX);
        for (int32_t r = rowFrom; r < rowTo; ++r) {
            uint8_t* out = target.Row(glyphTop + r);
            for (int32_t c2 = colFrom; c2 < colTo; ++c2) {
                const uint8_t p = glyphPixel(r, c2);
                if (p != 0)
                    out[mPenX + c2] = ownColours ? p : mInk;
            }
        }
        return;
    }
    // The whole cell: from the maximum ascent above the baseline down to the
    // maximum descent, the glyph's advance and the spacing after it.
    const int32_t cellTop = mPenY - mMaxAscent;
    const int32_t cellRows = mLineHeight - 1;
    // The spacing belongs to the cell, so no unpainted gap is left between neighbours: an advance
    // of 7 with spacing 1 fills 8 columns, the last holding background only. A negative spacing
    // makes the cell narrower than the glyph, whose last columns are then cut off.
    const int32_t cellColumns = g.advance + mLetterSpacing;
    const int32_t yFrom = std::max<int32_t>(0, cellTop);
    const int32_t yTo = std::min<int32_t>(target.height, cellTop + cellRows);
    const int32_t xFrom = std::max<int32_t>(0, mPenX);
    const int32_t xTo = std::min<int32_t>(target.width, mPenX + cellColumns);
    for (int32_t y = yFrom; y < yTo; ++y) {
        uint8_t* out = target.Row(y);
        const int32_t r = y - glyphTop;
        for (int32_t x = xFrom; x < xTo; ++x) {
            const int32_t column = x - mPenX;
            uint8_t value = mCellBackground;
            if (r >= 0 && r < g.height && column < g.advance) {
                const uint8_t p = glyphPixel(r, column);
                if (p != 0)
                    value = ownColours ? p : mInk;
            }
            out[x] = value;
        }
    }
}

void CTxtFont::DrawPicture(int16_t x, int16_t baselineY, int16_t pictureId, int16_t drop, bool opaque)
{
    if (mTarget < 0 || pictureId == mTarget)
        return;
    CLockedBits target(mTarget);
    if (!target.Bits())
        return;
    CLockedBits picture(pictureId);
    if (!picture.Bits())
        return;
    // The + 1 puts the bottom row itself on baseline plus drop: baseline 20, drop 2 and height 10
    // give top 13, and the last row, 13 + 9, is 22.
    const int32_t top = int32_t{baselineY} + drop - picture.height + 1;
    const int32_t rowFrom = std::max<int32_t>(0, -top);
    const int32_t rowTo = std::min<int32_t>(picture.height, target.height - top);
    const int32_t colFrom = std::max<int32_t>(0, -int32_t{x});
    const int32_t colTo = std::min<int32_t>(picture.width, target.width - x);
    for (int32_t r = rowFrom; r < rowTo; ++r) {
        const uint8_t* in = picture.Row(r);
        uint8_t* out = target.Row(top + r);
        for (int32_t c = colFrom; c < colTo; ++c)
            if (opaque || in[c] != 0)
                out[x + c] = in[c];
    }
}

CTxtFont::SCodeMetrics CTxtFont::GetCodeMetrics(const char* code, int32_t span) const
{
    SCodeMetrics m;
    switch (static_cast<uint8_t>(code[0])) {
    case CString2::kSkipCode:
        m.advance = CString2::CodeValue(code, span, 0);
        break;
    case CString2::kPictureCode: {
        int16_t width = 0, height = 0;
        // Value 0 of the code is the drop and value 1 the picture id. DrawCode moves the pen by
        // the same SpriteSize width, so measured and drawn lines agree even when the picture is
        // absent.
        SpriteSize(CString2::CodeValue(code, span, 1), width, height);
        m.height = height;
        m.advance = width;
        m.descent = CString2::CodeValue(code, span, 0);
        break;
    }
    default:
        m = OtherCodeMetrics(code, span);
        break;
    }
    return m;
}

void CTxtFont::DrawOtherCode(const char*, int32_t) {}

CTxtFont::SCodeMetrics CTxtFont::OtherCodeMetrics(const char*, int32_t) const { return {}; }

int16_t CTxtFont::PositionAdvance(const char* bytes, int32_t span) const
{
    return IsCode(bytes) ? GetCodeMetrics(bytes, span).advance : mCodes[static_cast<uint8_t>(*bytes)].advance;
}

void CTxtFont::DrawCode(const char* code, int32_t span)
{
    switch (static_cast<uint8_t>(code[0])) {
    case CString2::kSkipCode:
        mPenX = static_cast<int16_t>(mPenX + CString2::CodeValue(code, span, 0));
        break;
    case CString2::kPictureCode: {
        const int16_t picture = CString2::CodeValue(code, span, 1);
        DrawPicture(mPenX, mPenY, picture, CString2::CodeValue(code, span, 0), false);
        int16_t width = 0, height = 0;
        SpriteSize(picture, width, height);
        mPenX = static_cast<int16_t>(mPenX + width);
        break;
    }
    default:
        // An override of DrawOtherCode must leave the advance to OtherCodeMetrics: it is added
        // here afterwards, and Measure counts the same number.
        DrawOtherCode(code, span);
        mPenX = static_cast<int16_t>(mPenX + OtherCodeMetrics(code, span).advance);
        break;
    }
}

void CTxtFont::DrawText(const char* bytes, int32_t count, int32_t available)
{
    WalkPositions(bytes, count, available, [this](const char* p, int32_t span) { DrawPosition(p, span); });
}

void CTxtFont::DrawPosition(const char* p, int32_t span)
{
    if (IsCode(p)) {
        DrawCode(p, span);
    } else {
        const uint8_t c = static_cast<uint8_t>(*p);
        DrawGlyph(c);
        mPenX = static_cast<int16_t>(mPenX + mCodes[c].advance);
    }
    // The spacing follows every position, codes included, so after a line the pen stands one
    // letter spacing beyond the width that Measure returns.
    mPenX = static_cast<int16_t>(mPenX + mLetterSpacing);
}

void CTxtFont::DrawJustified(const char* bytes, int32_t count, int32_t available, int16_t width)
{
    int32_t blanks = 0;
    WalkPositions(bytes, count, available, [&blanks](const char* p, int32_t) {
        if (*p == ' ')
            ++blanks;
    });
    // Without blanks there is nothing to widen, and the division below would be by zero.
    if (blanks == 0) {
        DrawText(bytes, count, available);
        return;
    }
    // The blanks share the width less everything else. For width 100, a text measuring 87 and
    // three blanks of advance 4, total is 100 + 12 - 87 = 25; each gets 8 and the last 25 - 16 =
    // 9, so the rounding remainder falls on the last blank. A text wider than the width narrows
    // its blanks instead.
    const int32_t total = int32_t{width} + blanks * mCodes[' '].advance - Measure(bytes, count, available);
    const int32_t each = total / blanks;
    const int32_t last = total - (blanks - 1) * each;
    int32_t seen = 0;
    WalkPositions(bytes, count, available, [&](const char* p, int32_t span) {
        if (*p != ' ') {
            DrawPosition(p, span);
            return;
        }
        DrawGlyph(' ');
        ++seen;
        mPenX = static_cast<int16_t>(mPenX + (seen == blanks ? last : each) + mLetterSpacing);
    });
}

int16_t CTxtFont::Measure(const char* bytes, int32_t count, int32_t available, int16_t* height) const
{
    int32_t width = 0;
    int16_t tallest = 0;
    WalkPositions(bytes, count, available, [&](const char* p, int32_t span) {
        if (IsCode(p)) {
            const SCodeMetrics m = GetCodeMetrics(p, span);
            width += m.advance;
            tallest = std::max(tallest, m.height);
        } else {
            const fontsheet::SCodeMetrics& g = mCodes[static_cast<uint8_t>(*p)];
            width += g.advance;
            tallest = std::max(tallest, g.height);
        }
        width += mLetterSpacing;
    });
    if (height)
        *height = tallest;
    // The spacing after the last position is taken off again: advances 6 and 7 with spacing 1 add
    // up to 15 and measure 14. The sum is kept in 32 bits and clamped, so a very long text reports
    // the largest int16_t instead of wrapping to a negative width.
    return static_cast<int16_t>(std::clamp<int32_t>(width - mLetterSpacing, INT16_MIN, INT16_MAX));
}

int16_t CTxtFont::MaxDescent(const char* bytes, int32_t count, int32_t available) const
{
    int16_t deepest = 0;
    WalkPositions(bytes, count, available, [&](const char* p, int32_t span) {
        const int16_t d = IsCode(p) ? GetCodeMetrics(p, span).descent : mCodes[static_cast<uint8_t>(*p)].descent;
        deepest = std::max(deepest, d);
    });
    return deepest;
}
