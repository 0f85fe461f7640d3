// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/CTextBox.h"

#include <algorithm>
#include <cmath>

#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/CCorAnim.h"
#include "Engine/Display/SpriteCalls.h"
#include "Visual/Base/CString2.h"
#include "Visual/CTxtFont.h"

namespace {

// The animation shows no picture until the first bitmap is handed over.
constexpr int16_t kNoSprite = 2;
// Instruction 2 (move by) with nothing to move redisplays the animation.
constexpr int16_t kMoveByOpcode = 2;

// Saturates instead of wrapping: 40000 becomes 32767, where a bare cast would turn it into a
// negative coordinate.
int16_t Clamp16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

// Takes 32-bit edges so that callers can add and subtract 16-bit values first and have each result
// limited here.
CRect16 MakeRect(int32_t l, int32_t t, int32_t r, int32_t b)
{
    return CRect16(Clamp16(l), Clamp16(t), Clamp16(r), Clamp16(b));
}

} // namespace

// The low four bits hold the horizontal choice and the high four the vertical one; each half is
// completed on its own, so 0x20 becomes 0x21 and 0 becomes 0x11.
uint8_t CompleteTextAlign(uint8_t flags)
{
    if ((flags & 0x0F) == 0)
        flags |= kTextAlignLeft;
    if ((flags & 0xF0) == 0)
        flags |= kTextAlignTop;
    return flags;
}

// The order of the list decides when several flags are set: 0x06 gives right, not centre.
ETextAlign HorizontalTextAlign(uint8_t flags)
{
    for (const ETextAlign a : {kTextAlignLeft, kTextAlignRight, kTextAlignCentre, kTextAlignJustify})
        if (flags & a)
            return a;
    return kTextAlignLeft;
}

ETextAlign VerticalTextAlign(uint8_t flags)
{
    for (const ETextAlign a : {kTextAlignTop, kTextAlignBottom, kTextAlignMiddle, kTextAlignSpread})
        if (flags & a)
            return a;
    return kTextAlignTop;
}

// ------------------------------------------------------------------ making

CTextBox::CTextBox(const STextBoxOptions& options)
{
    // Has to come first: the size modes below read the font and the margins, and CreateBitmap
    // hands its result to the animation made here.
    Init(options);
    // A rectangle takes precedence over a fixed width when both are given.
    if (options.rect) {
        mMode = kFixedRect;
        // The bounds start at (0, 0), so their right and bottom edges serve as width and height
        // later on: a rectangle from (10, 20) to (110, 60) gives (0, 0, 100, 40).
        mBounds = MakeRect(0, 0, options.rect->right - options.rect->left, options.rect->bottom - options.rect->top);
    } else if (options.fixedWidth != -1) {
        mMode = kFixedWidth;
        mBounds = MakeRect(0, 0, options.fixedWidth, 0);
    } else {
        mMode = kSizeToText;
        // The count of INT16_MAX leaves the number of readable bytes as the practical limit, so
        // the whole text is measured.
        const int16_t width = mFont ? mFont->Measure(BytesAt(0), INT16_MAX, AvailableAt(0)) : 0;
        const int16_t lineHeight = mFont ? mFont->GetLineHeight() : 0;
        mBounds = MakeRect(0, 0, width + 2 * mMargins.x, lineHeight + 2 * mMargins.y);
    }
    Layout(true);
    CreateBitmap();
}

CTextBox::CTextBox(const CString2* text, CTxtFont* font, CPoint16 position, const CRect16& rect, uint8_t alignment)
{
    STextBoxOptions options;
    options.text = text;
    options.font = font;
    options.position = position;
    options.rect = &rect;
    options.alignment = alignment;
    Init(options);
    mMode = kFixedRect;
    mBounds = MakeRect(0, 0, rect.right - rect.left, rect.bottom - rect.top);
    Layout(true);
    CreateBitmap();
}

// Copies the settings and creates the animation, but does not look at the rectangle or fixed
// width; the constructors turn those into a mode and bounds. It keeps the text and font pointers,
// not the options object.
void CTextBox::Init(const STextBoxOptions& options)
{
    mText = options.text;
    mFont = options.font;
    mAnim = NewAnim(options.position.x, options.position.y, kNoSprite);
    mTextColour = options.textColour;
    // The default is resolved here, once, from the font given at construction: a maximum descent
    // of 4 gives a gap of 7. SetFont leaves the gap as it is.
    mLineGap = options.lineGap == kTextBoxDefault ? static_cast<int16_t>((mFont ? mFont->GetMaxDescent() : 0) + 3)
                                                  : options.lineGap;
    mBorderWidth = std::max<int16_t>(0, options.borderWidth);
    mBorderColour = static_cast<uint8_t>(options.borderColour & 0xFF);
    mBackgroundPicture = options.backgroundPicture;
    mBackgroundPicturePosition = options.backgroundPicturePosition;
    mBackgroundColour = static_cast<uint8_t>(options.backgroundColour & 0xFF);
    mMargins = options.margins;
    mAlignment = CompleteTextAlign(static_cast<uint8_t>(options.alignment & 0xFF));
}

CTextBox::~CTextBox()
{
    // The animation may be gone before the box; then it can no longer tell which bitmap it showed
    // last.
    if (!mAnim.Get()) {
        DropBitmapsOfDeletedAnim();
        return;
    }
    // A bitmap handed to the animation is freed by it once shown; those it
    // never got to show (it did not step since) are freed here.
    const int16_t shown = GetAnimSprite(mAnim.Get());
    // The shown id was read above because the animation cannot be asked once it is deleted.
    DeleteAnim(mAnim.Get());
    // Ids match by their remainder modulo 1000. With bitmaps 7, 8, 9 and 8 on show, 7 went when it
    // was replaced, and 8 and 9 are deleted below. Without a match none was shown yet, so the
    // whole list is deleted.
    const auto firstAlive = std::find_if(mBitmaps.begin(), mBitmaps.end(),
                                         [shown](int16_t id) { return id % 1000 == shown % 1000; });
    for (auto it = firstAlive == mBitmaps.end() ? mBitmaps.begin() : firstAlive; it != mBitmaps.end(); ++it)
        DeleteSprite(*it);
}

// Changes the bounds alone; the flag makes the next Refresh of a fixed box build a bitmap of the
// new size instead of drawing into the old one.
void CTextBox::SetBoundsSize(int16_t width, int16_t height)
{
    mBounds.right = static_cast<int16_t>(mBounds.left + width);
    mBounds.bottom = static_cast<int16_t>(mBounds.top + height);
    mMustCreateBitmap = true;
}

// Takes effect at the next DrawBackground, which also limits the width to half the box.
void CTextBox::SetBorder(int16_t width, uint8_t colour)
{
    mBorderWidth = std::max<int16_t>(0, width);
    mBorderColour = colour;
}

// ------------------------------------------------------------------ text access

int32_t CTextBox::TextLength() const { return mText ? std::max<int32_t>(0, mText->GetLength()) : 0; }

// The offset is held within the text, so the pointer goes no further than its end; without a text
// an empty string stands in for it.
const char* CTextBox::BytesAt(int32_t offset) const
{
    return mText ? mText->GetChars() + std::clamp<int32_t>(offset, 0, TextLength()) : "";
}

// Goes with BytesAt as the byte limit for the font's calls; an offset at or past the end leaves 0
// bytes to read.
int32_t CTextBox::AvailableAt(int32_t offset) const { return std::max<int32_t>(0, TextLength() - offset); }

// The count is in character positions while the last argument is in bytes: one position, such as
// an embedded picture code, can span several bytes.
int16_t CTextBox::MeasureLine(const STextLine& line, int32_t count) const
{
    return mFont ? mFont->Measure(BytesAt(line.start), count, AvailableAt(line.start)) : 0;
}

int16_t CTextBox::LineDescent(const STextLine& line) const
{
    return mFont ? mFont->MaxDescent(BytesAt(line.start), line.length, AvailableAt(line.start)) : 0;
}

// ------------------------------------------------------------------ layout

void CTextBox::Layout(bool skipLeadingBlanks)
{
    // The -1 asks WrapLines to derive the height from the lines; the other modes keep the height
    // already in the bounds.
    if (mMode == kFixedWidth)
        WrapLines(-1, mBounds.right - mBounds.left, skipLeadingBlanks);
    else
        WrapLines(mBounds.bottom - mBounds.top, mBounds.right - mBounds.left, skipLeadingBlanks);
}

// Greedy wrapping: each pass of the outer loop builds one line, reading positions until a line
// break, an overflow or the end of the text. Baselines are set once all lines are known, then
// moved for pictures, and the bounds come last because a growing height depends on the final
// baseline.
void CTextBox::WrapLines(int16_t height, int16_t width, bool skipLeadingBlanks)
{
    mLines.clear();
    mHaveLines = true;
    mLastLineWidth = 0;
    const int32_t length = TextLength();
    // The line table stays empty but counts as valid, so DrawLines draws nothing rather than
    // taking its one-line path.
    if (length == 0 || !mFont) {
        mBounds = MakeRect(0, 0, width, height == -1 ? 0 : height);
        return;
    }
    const char* text = mText->GetChars();
    const int32_t margins = 2 * int32_t{mMargins.x};
    const int32_t spacing = mFont->GetLetterSpacing();

    enum class EEnd { None, Break, Blank, Other };
    EEnd previousEnd = EEnd::None;
    int32_t next = 0; // where the next line starts reading
    for (;;) {
        // Kept apart from line.start, which moves when leading blanks are skipped; the end of the
        // loop needs to know where this pass began.
        const int32_t firstRead = next;
        STextLine line;
        line.start = next;
        line.alignment = mAlignment;
        // Here consumed counts the positions read, visible is that count at the latest non-blank,
        // and lengthBeforeBlank is visible as it stood at the latest blank, whose byte offset is
        // blankAt.
        int32_t lineWidth = 0, visible = 0, consumed = 0, lengthBeforeBlank = 0, blankAt = -1;
        bool ended = false;
        int32_t pos = next;
        while (pos < length) {
            const char* p = text + pos;
            const int32_t span = CString2::PositionSpan(p, length - pos);
            const uint8_t byte = static_cast<uint8_t>(*p);
            ++consumed;
            // The break counts as consumed but not as visible: "ab" followed by a blank and a line
            // break gives length 2 and consumed 4.
            if (byte == '\n' || byte == '\r') {
                line.length = visible;
                line.consumed = consumed;
                mLines.push_back(line);
                next = pos + 1;
                previousEnd = EEnd::Break;
                ended = true;
                break;
            }
            if (byte == ' ') {
                // Moving the start along with each skipped blank lets the next one pass the same
                // test, so a whole run is dropped and the counts begin at the first character
                // kept.
                if (skipLeadingBlanks && pos == line.start) {
                    line.start = pos + 1;
                    consumed = visible = lengthBeforeBlank = 0;
                    lineWidth = 0;
                    ++pos;
                    continue;
                }
                // Noted before the overflow test, so a blank that does not fit itself can still be
                // the place where the line breaks.
                blankAt = pos;
                lengthBeforeBlank = visible;
            }
            const int32_t advance = mFont->PositionAdvance(p, span);
            // Letter spacing is added after this test, so it counts between characters but not
            // after the last: with advances of 10, spacing 1 and no margins, three characters fit
            // exactly in 32 columns.
            if (lineWidth + advance + margins > width) {
                // The line ends before the latest blank and the word after it is read again. With
                // room for five equal characters, "aaa bbb" overflows at its sixth: length 3,
                // consumed 6, and the next line starts at offset 4.
                if (blankAt >= 0) {
                    line.length = lengthBeforeBlank;
                    next = blankAt + 1;
                    previousEnd = EEnd::Blank;
                } else if (visible > 0) {
                    // A word longer than the line is cut before the character that overflowed,
                    // which then opens the next line.
                    line.length = visible;
                    next = pos;
                    previousEnd = EEnd::Other;
                } else {
                    // One character wider than the box stands alone.
                    line.length = 1;
                    consumed = 1;
                    // Stepping past the character keeps the loop going forward; starting again at
                    // pos would meet the same overflow without end.
                    next = pos + span;
                    previousEnd = EEnd::Other;
                }
                line.consumed = consumed;
                mLines.push_back(line);
                ended = true;
                break;
            }
            // Blanks become part of the visible length once a non-blank follows them, which leaves
            // trailing ones out: "a b" has 3 visible positions, "ab" with two blanks after it has
            // 2.
            if (byte != ' ')
                visible = consumed;
            lineWidth += advance + spacing;
            pos += span;
        }
        if (ended)
            continue;
        // The end of the text: the line being built is the last one. After
        // a line break, or the blank a line was just broken at, it is empty
        // and stands at the start of the line just ended.
        if (firstRead >= length && !mLines.empty()) {
            // A lone character too wide for the box that ended the text
            // leaves nothing for another line.
            if (previousEnd != EEnd::Break && previousEnd != EEnd::Blank)
                break;
            // A text "ab" ending in a line break thus gets a second line with start 0 and nothing
            // consumed; CharPositionToPoint recognises it by that zero and puts the caret of the
            // end position there.
            line.start = mLines.back().start;
            line.length = line.consumed = 0;
        } else {
            line.length = visible;
            line.consumed = consumed;
        }
        // The loop is left with at least one line in the table, even for a text of skipped blanks
        // alone; the calls of back() below rely on it.
        mLines.push_back(line);
        break;
    }

    // Baselines.
    int32_t baseline = mMargins.y + mFont->GetMaxAscent();
    // With a top margin of 2, a maximum ascent of 10 and a gap of 7 the baselines are 12, 29 and
    // 46.
    for (STextLine& l : mLines) {
        l.baseline = Clamp16(baseline);
        baseline += mFont->GetMaxAscent() + mLineGap;
    }
    // Must come before the bounds are fitted, since it can push the last baseline down.
    AdjustLinesForPictures();
    mLastLineWidth = MeasureLine(mLines.back(), mLines.back().length);
    if (height == -1)
        FitBoundsToLines();
    else
        mBounds = MakeRect(0, 0, width, height);
}

// Moves lines down where an embedded picture would reach into the line above or over the top of
// the box. Each line starts from its plain baseline plus all that the lines above have added.
void CTextBox::AdjustLinesForPictures()
{
    const int32_t length = TextLength();
    int32_t carried = 0; // shifts and extra descents of the lines above
    int32_t previousExtra = 0;
    int32_t previousBaseline = 0;
    for (size_t k = 0; k < mLines.size(); ++k) {
        STextLine& line = mLines[k];
        int32_t baseline = line.baseline + carried;
        int32_t shift = 0, extra = 0;
        const char* text = mText->GetChars();
        int32_t at = std::clamp<int32_t>(line.start, 0, length);
        for (int32_t i = 0; i < line.length && at < length; ++i) {
            const int32_t span = CString2::PositionSpan(text + at, length - at);
            if (static_cast<uint8_t>(text[at]) == CString2::kPictureCode) {
                // The code's first value is how many rows the picture hangs below the baseline,
                // its second the picture itself.
                const int32_t drop = CString2::CodeValue(text + at, span, 0);
                const int32_t picture = GetPictureHeight(CString2::CodeValue(text + at, span, 1));
                // The rows needed above the baseline; from the second line on the line gap is kept
                // free as well. A picture 20 rows high with a drop of 3 needs 17 in the first
                // line, so a baseline of 12 moves to 17 and later lines follow by 5.
                const int32_t need = k == 0 ? picture - drop : mLineGap + picture - drop;
                // The extra descent of the line above is taken off because its own pictures occupy
                // those rows.
                const int32_t have = k == 0 ? baseline - previousExtra : baseline - previousExtra - previousBaseline;
                if (have < need) {
                    shift += need - have;
                    baseline += need - have;
                }
                // Rows hanging below the font's maximum descent, which the line gap does not allow
                // for: a drop of 9 with a maximum descent of 4 adds 5 to the lines that follow.
                extra = std::max<int32_t>(extra, drop - mFont->GetMaxDescent());
            }
            at += span;
        }
        line.baseline = Clamp16(baseline);
        carried += shift + extra;
        previousExtra = extra;
        previousBaseline = baseline;
    }
}

void CTextBox::FitBoundsToLines()
{
    const STextLine& last = mLines.back();
    // The 1 is the baseline row itself: baseline 29, descent 3 and margin 2 give 35 rows.
    const int32_t height = last.baseline + LineDescent(last) + 1 + mMargins.y;
    mBounds = MakeRect(0, 0, mBounds.right - mBounds.left, Clamp16(height));
}

// ------------------------------------------------------------------ rendering

void CTextBox::Refresh(bool skipLeadingBlanks)
{
    switch (mMode) {
    case kFixedRect:
        Layout(skipLeadingBlanks);
        // A fixed box keeps its bitmap while the size is unchanged, so the text is drawn over it
        // in place.
        if (mMustCreateBitmap || mBitmap < 0) {
            CreateBitmap();
        } else {
            DrawBackground();
            DrawLines();
        }
        Redisplay();
        break;
    case kFixedWidth:
        Layout(skipLeadingBlanks);
        // The height follows the number of lines, so a fresh bitmap is made each time.
        CreateBitmap();
        break;
    case kSizeToText: {
        // Without a new layout the old lines would stand for a text that
        // may have changed: the text is drawn as one line instead.
        int16_t height = 0;
        const int16_t width = mFont ? mFont->Measure(BytesAt(0), INT16_MAX, AvailableAt(0), &height) : 0;
        mBounds = MakeRect(0, 0, width, height);
        mLines.clear();
        // Sends DrawLines down its one-line path.
        mHaveLines = false;
        CreateBitmap();
        break;
    }
    }
}

void CTextBox::CreateBitmap()
{
    // An empty text or a missing font can leave a size of zero; the bitmap gets at least one
    // column and one row.
    mBounds.right = std::max<int16_t>(mBounds.right, static_cast<int16_t>(mBounds.left + 1));
    mBounds.bottom = std::max<int16_t>(mBounds.bottom, static_cast<int16_t>(mBounds.top + 1));
    const int16_t id = CreateSprite(static_cast<int16_t>(mBounds.right - mBounds.left),
                                    static_cast<int16_t>(mBounds.bottom - mBounds.top), true);
    // The flag mMustCreateBitmap is left as it was, so a pending request for a new bitmap survives
    // the failure.
    if (id < 0)
        return; // the previous bitmap stays
    if (!mAnim.Get()) {
        DropBitmapsOfDeletedAnim();
    } else {
        // Bitmaps the animation has shown and let go are no longer ours.
        const int16_t shown = GetAnimSprite(mAnim.Get());
        // With bitmaps 7, 8, 9 and 8 on show, 7 leaves the list: deleting it later could hit
        // another owner's bitmap under the same id. The one on show stays in the list.
        const auto it = std::find_if(mBitmaps.begin(), mBitmaps.end(),
                                     [shown](int16_t b) { return b % 1000 == shown % 1000; });
        if (it != mBitmaps.end())
            mBitmaps.erase(mBitmaps.begin(), it);
    }
    mBitmaps.push_back(id);
    // Set before any drawing, because the drawing methods below work on mBitmap.
    mBitmap = id;
    mMustCreateBitmap = false;
    if (mBackgroundPicture != -1 || mBackgroundColour != 0 || mBorderWidth > 0)
        DrawBackground();
    DrawLines();
    // Handed over last, when the picture is complete.
    SetSpriteDelete(mAnim.Get(), id);
}

void CTextBox::DropBitmapsOfDeletedAnim()
{
    // The animation freed each bitmap it replaced, and which one it showed
    // last is not known now: only the newest is surely still ours (ids are
    // given out again at once, so a second delete could free another's).
    if (!mBitmaps.empty())
        DeleteSprite(mBitmaps.back());
    // Keeps a later call or the destructor from deleting the same id again.
    mBitmaps.clear();
}

void CTextBox::FillRect(const CRect16& rect, uint8_t colour)
{
    if (mBitmap < 0)
        return;
    int16_t width = 0, height = 0;
    GetSpriteSize(mBitmap, &width, &height);
    const int32_t rowBytes = GetSpriteRowBytes(mBitmap);
    // The bounds can differ from the bitmap's real size, for instance after SetBoundsSize, so the
    // rectangle is cut to the bitmap before any byte is written.
    const CRect16 r = rect & MakeRect(0, 0, width, height);
    if (r.IsEmpty() || rowBytes < width)
        return;
    uint8_t* bits = GetSpriteBits(mBitmap);
    if (!bits)
        return;
    for (int32_t y = r.top; y < r.bottom; ++y)
        std::fill_n(bits + static_cast<size_t>(y) * static_cast<size_t>(rowBytes) + r.left, r.right - r.left, colour);
    // Pairs with GetSpriteBits above; nothing returns between a successful call and this one.
    ReleaseSpriteBits(mBitmap);
}

void CTextBox::DrawBackground()
{
    if (mBitmap < 0)
        return;
    // The border is never more than half the box.
    const int16_t width = static_cast<int16_t>(mBounds.right - mBounds.left);
    const int16_t height = static_cast<int16_t>(mBounds.bottom - mBounds.top);
    // A 9 by 5 box limits a border of 4 to 2. The limited width is stored, so GetBorderWidth
    // reports it afterwards.
    mBorderWidth = std::min<int16_t>(mBorderWidth, static_cast<int16_t>(std::min(width / 2, height / 2)));
    if (mBackgroundPicture == -1) {
        CRect16 r = mBounds;
        if (mBorderWidth > 0)
            r.Inset(CPoint16(mBorderWidth, mBorderWidth));
        // On a reused bitmap this fill is also what wipes the former text, even when the colour is
        // 0.
        FillRect(r, mBackgroundColour);
    } else if (mFont) {
        mFont->SetTarget(mBitmap);
        const int16_t height = GetPictureHeight(mBackgroundPicture);
        // The row passed is the picture's last one: position 10 and height 20 give 29.
        mFont->DrawPicture(mBackgroundPicturePosition.x, static_cast<int16_t>(mBackgroundPicturePosition.y + height - 1),
                           mBackgroundPicture, 0, true);
    }
    if (mBorderWidth <= 0)
        return;
    // Draws one ring per step, each one pixel further in. The four sides share no corner: a 10 by
    // 6 ring is 10 + 5 + 9 + 4 = 28 pixels.
    for (int16_t k = 0; k < mBorderWidth; ++k) {
        CRect16 f = mBounds;
        f.Inset(CPoint16(k, k));
        FillRect(MakeRect(f.left, f.top, f.right, f.top + 1), mBorderColour);           // top, left to right - 1
        FillRect(MakeRect(f.right - 1, f.top + 1, f.right, f.bottom), mBorderColour);   // right, top + 1 to bottom - 1
        FillRect(MakeRect(f.left, f.bottom - 1, f.right - 1, f.bottom), mBorderColour); // bottom, right - 2 to left
        FillRect(MakeRect(f.left, f.top + 1, f.left + 1, f.bottom - 1), mBorderColour); // left, bottom - 2 to top + 1
    }
}

void CTextBox::DrawLines()
{
    if (!mFont || mBitmap < 0)
        return;
    mFont->SetTarget(mBitmap);
    // The font does not belong to the box, so its ink colour is put back on both ways out below.
    const uint8_t savedInk = mFont->GetInkColour();
    if (mTextColour != kTextBoxDefault)
        mFont->SetInkColour(static_cast<uint8_t>(mTextColour & 0xFF));

    if (!mHaveLines) {
        const int16_t descent = mFont->MaxDescent(BytesAt(0), INT16_MAX, AvailableAt(0));
        // Leaves the descent's rows under the baseline: a height of 14 and a descent of 3 put it
        // at row 10, with rows 11 to 13 below.
        mFont->SetPen(0, static_cast<int16_t>(mBounds.bottom - descent - 1));
        mFont->DrawText(BytesAt(0), INT16_MAX, AvailableAt(0));
        mFont->SetInkColour(savedInk);
        return;
    }
    const int32_t count = static_cast<int32_t>(mLines.size());
    // A new layout may have fewer lines than the scroll position; at the line count itself no line
    // is drawn.
    const int32_t first = std::min<int32_t>(mFirstVisible, count);
    int32_t scrolled = 0;
    if (first > 0)
        scrolled = mLines[static_cast<size_t>(first - 1)].baseline + mLineGap - mMargins.y;

    // Vertical placement inside the fixed box (unscrolled only).
    const ETextAlign vertical = VerticalTextAlign(mAlignment);
    int32_t gap = 0;
    const bool place = first == 0 && mMode == kFixedRect && vertical != kTextAlignTop && count > 0;
    if (place) {
        const STextLine& last = mLines.back();
        const int32_t deepest = std::max<int32_t>(LineDescent(last), mFont->GetMaxDescent());
        // The rows left under the text: bottom 100, last baseline 46 and descent 4 leave 49. A
        // text reaching beyond the bottom gets 0 and so starts at the top.
        gap = last.baseline + deepest > mBounds.bottom ? 0 : mBounds.bottom - last.baseline - deepest - 1;
    }
    const auto placement = [&](int32_t i) -> int32_t {
        if (!place)
            return 0;
        switch (vertical) {
        case kTextAlignBottom: return gap;
        case kTextAlignMiddle: return gap >> 1;
        case kTextAlignSpread:
            // The last line takes the whole gap, so one line alone stands
            // at the bottom (and nothing is divided by zero).
            if (i == count - 1)
                return gap;
            // The half rounds to the nearest row before the fraction is cut: a gap of 49 over
            // three lines moves them by 0, 25 and 49.
            return static_cast<int32_t>(std::trunc((static_cast<double>(gap) / (count - 1) + 0.5) * i));
        default: return 0;
        }
    };

    const ETextAlign horizontal = HorizontalTextAlign(mAlignment);
    const int32_t right = mBounds.right;
    for (int32_t i = first; i < count; ++i) {
        const STextLine& line = mLines[static_cast<size_t>(i)];
        const int16_t baseline = Clamp16(line.baseline - scrolled + placement(i));
        // Measures the visible positions alone, so trailing blanks do not push right-aligned or
        // centred text to the left.
        const int32_t w = MeasureLine(line, line.length);
        int32_t x = mMargins.x;
        switch (horizontal) {
        case kTextAlignRight: x = right - (w + mMargins.x); break;
        case kTextAlignCentre: x = (right >> 1) - (w >> 1); break;
        default: break;
        }
        mFont->SetPen(Clamp16(x), baseline);
        if (horizontal == kTextAlignJustify) {
            // Margins wider than the box give 0 here rather than a negative width.
            const int32_t available = std::max<int32_t>(0, (mBounds.right - mBounds.left) - 2 * mMargins.x);
            mFont->DrawJustified(BytesAt(line.start), line.length, AvailableAt(line.start), Clamp16(available));
        } else {
            mFont->DrawText(BytesAt(line.start), line.length, AvailableAt(line.start));
        }
    }
    mFont->SetInkColour(savedInk);
}

void CTextBox::Redisplay() { AnimAddInstruction(mAnim.Get(), kMoveByOpcode, 0); }

// ------------------------------------------------------------------ scrolling

int16_t CTextBox::SetFirstVisibleLine(int16_t n)
{
    // The line count itself is accepted and scrolls all text out of view. The return of 0 covers a
    // refused n as well as one already in place.
    if (n < 0 || n > GetLineCount() || n == mFirstVisible)
        return 0;
    mFirstVisible = n;
    // The same bitmap is drawn again, so the background has to cover the old lines first and the
    // animation must be told to show the change.
    DrawBackground();
    DrawLines();
    Redisplay();
    return 1;
}

int16_t CTextBox::ScrollLines(int16_t delta)
{
    const int32_t n = std::clamp<int32_t>(int32_t{mFirstVisible} + delta, 0, GetLineCount());
    return SetFirstVisibleLine(static_cast<int16_t>(n));
}

// ------------------------------------------------------------------ positions

int16_t CTextBox::CharPositionToX(int16_t pos) const
{
    if (!mFont)
        return GetAnimX(mAnim.Get());
    // A byte count, used below as the limit on what Measure may read, so that it stops just before
    // the character asked for.
    const int32_t before = std::clamp<int32_t>(pos, 0, TextLength());
    const int32_t textWidth = mFont->Measure(BytesAt(0), INT16_MAX, AvailableAt(0));
    const int32_t width = mBounds.right - mBounds.left;
    int32_t offset = mMargins.x;
    // Finds the left edge of the whole text, treated as one line; the width of the part before the
    // position is added to it.
    switch (HorizontalTextAlign(mAlignment)) {
    case kTextAlignRight: offset = width - textWidth - mMargins.x; break;
    case kTextAlignCentre: offset = width / 2 - textWidth / 2; break;
    default: break;
    }
    return Clamp16(GetAnimX(mAnim.Get()) + offset + mFont->Measure(BytesAt(0), INT16_MAX, before));
}

CPoint16 CTextBox::CharPositionToPoint(int16_t pos, bool endTest) const
{
    const CPoint16 none(-1, -1);
    const int32_t length = TextLength();
    if (mMode != kFixedRect || pos < 0 || pos > length || !mFont)
        return none;
    const ETextAlign horizontal = HorizontalTextAlign(mAlignment);
    const int32_t right = mBounds.right;
    const int32_t count = static_cast<int32_t>(mLines.size());
    // With one line or none the whole text is measured from its start. Justified text matches no
    // case and keeps x at -1.
    if (count < 2) {
        const int32_t y = mBounds.top + mMargins.y;
        const int32_t t = mFont->Measure(BytesAt(0), INT16_MAX, length);
        const int32_t p = mFont->Measure(BytesAt(0), INT16_MAX, pos);
        int32_t x = -1;
        switch (horizontal) {
        case kTextAlignLeft: x = mMargins.x + p; break;
        // Takes off the width of what follows the caret: right edge 100, margin 5, text 40 and 10
        // before the caret give 65.
        case kTextAlignRight: x = right - mMargins.x - (t - p); break;
        case kTextAlignCentre: x = (right - t) / 2 + p; break;
        default: break;
        }
        return CPoint16(Clamp16(x), Clamp16(y));
    }
    const int32_t first = std::min<int32_t>(mFirstVisible, count - 1);
    // Stays at the last line when no line ends beyond the position, as happens for the position at
    // the end of the text.
    int32_t k = count - 1;
    for (int32_t i = first; i < count; ++i) {
        const STextLine& l = mLines[static_cast<size_t>(i)];
        // The end test stops a line one past its visible part, the other way at all it consumed.
        // For "aaa bbb" broken with length 3 and consumed 6 the ends are 4 and 6, so position 4
        // falls on the second or the first line.
        const int32_t end = endTest ? l.start + l.length + (l.length != l.consumed ? 1 : 0) : l.start + l.consumed;
        if (end > pos) {
            k = i;
            break;
        }
    }
    if (k > 0) {
        const STextLine& found = mLines[static_cast<size_t>(k)];
        // Steps back for a position among blanks skipped before the line's start, and for an empty
        // final line unless the position is the end of the text.
        if (pos < found.start || (k == count - 1 && found.consumed == 0 && pos < length))
            --k;
    }
    const STextLine& line = mLines[static_cast<size_t>(k)];
    const int32_t y = line.baseline - mLines[static_cast<size_t>(first)].baseline;
    // A final line that consumed nothing measures an empty range.
    const int32_t p = mFont->Measure(BytesAt(line.start), line.consumed, std::max<int32_t>(0, pos - line.start));
    const int32_t l = MeasureLine(line, line.length);
    int32_t x = -1;
    switch (horizontal) {
    // Blanks at the end of a line can measure past the box, so the caret is held at the right
    // margin.
    case kTextAlignLeft: x = std::min<int32_t>(mMargins.x + p, right - mMargins.x); break;
    case kTextAlignRight: x = right - mMargins.x - (l - p); break;
    case kTextAlignCentre: x = (right - l) / 2 + p; break;
    default: break;
    }
    return CPoint16(Clamp16(x), Clamp16(y));
}

// ------------------------------------------------------------------ animation

void CTextBox::AddInstruction(int16_t opcode, int32_t argument) { AnimAddInstruction(mAnim.Get(), opcode, argument); }

void CTextBox::MoveSprite(int16_t dx, int16_t dy) { AnimMoveBy(mAnim.Get(), dx, dy); }

void CTextBox::SetClipRect(const CRect16* rect) { SetAnimClipRect(mAnim.Get(), rect); }
