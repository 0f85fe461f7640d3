// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/CText.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/COffScreen.h"
#include "Platform/Trace.h"

namespace {

// Turns a string into a sprite of palette indices and draws that sprite on a page. SetText does
// the whole job each time: it remakes the picture, breaks the string into lines for the box, draws
// them into a monochrome bitmap and maps ink and paper to palette indices. The setters store their
// new state and reach the same path through RenderRange. Hit tests rely on the line positions the
// last layout left in mLines, and share WalkWords with the highlighted drawing.
struct SFontEntry {
    int32_t id;
    const char* face;
    int height;
    int width;
    int weight;
    bool italic;
};

// LayoutLines takes the highlight face from id + 1. Ids 15, 21 and 27 are followed by a face of
// the same height and width at weight 700; for id 10 the next id is not listed, so GetFont gives
// the default face.
constexpr SFontEntry kFontTable[] = {
    {0, "FONTSYS", 15, 4, 400, false},   {10, "VADEROV", 12, 7, 400, false},
    {13, "FONT0013", 13, 5, 400, false}, {15, "FONT0015", 15, 6, 400, false},
    {16, "FONT0016", 15, 6, 700, false}, {17, "FONT0017", 15, 7, 400, true},
    {21, "FONT0021", 21, 9, 400, false}, {22, "FONT0022", 21, 9, 700, false},
    {27, "FONT0027", 24, 10, 400, false}, {28, "FONT0028", 24, 10, 700, false},
    {35, "FONT0035", 35, 16, 400, false}, {36, "FONT0036", 36, 16, 400, false},
};

const SFontEntry* FindFontEntry(int32_t id)
{
    for (const SFontEntry& e : kFontTable)
        if (e.id == id)
            return &e;
    return nullptr;
}

// Only space, CR and LF part words; a tab counts as part of a word.
bool IsSeparator(char c) { return c == ' ' || c == '\r' || c == '\n'; }
bool IsBreak(char c) { return c == '\r' || c == '\n'; }

int32_t Width(const platform::Font& font, std::string_view text) { return font.Extent(text).width; }

// The program's part of the screen palette (10 to 245) nearest to a colour.
int32_t NearestIndex(uint32_t color)
{
    // Without a display engine each colour becomes 10, which still differs from index 0.
    if (const CDisplayEngine* display = CDisplayEngine::Current())
        return display->FindNearestPaletteIndex(color, 10, 245);
    return 10;
}

CText::DeleteHook gDeleteHook = nullptr;

// The runs of a line: words and the separators between them.
struct SToken {
    size_t start = 0;
    size_t length = 0;
};

std::vector<SToken> WordsOf(const std::string& line)
{
    std::vector<SToken> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSeparator(line[i]))
            ++i;
        const size_t start = i;
        while (i < line.size() && !IsSeparator(line[i]))
            ++i;
        // Separators at the end leave an empty run, which is not a word: "a b " gives words at 0
        // and 2 only.
        if (i > start)
            words.push_back({start, i - start});
    }
    return words;
}

// Walks a line's words from the pen position, as they are drawn: each
// separator moves the pen by its own width; each word goes to step(word,
// its start, pen), which answers where the pen goes next (the space after
// the word is in that advance, and is skipped), or nothing to stop.
template <class Step>
void WalkWords(const platform::Font& font, const std::string& s, int32_t pen, Step step)
{
    size_t at = 0;
    while (at < s.size()) {
        if (IsSeparator(s[at])) {
            pen += Width(font, std::string_view(s).substr(at, 1));
            ++at;
            continue;
        }
        size_t end = at;
        while (end < s.size() && !IsSeparator(s[end]))
            ++end;
        const std::optional<int32_t> next = step(s.substr(at, end - at), at, pen);
        if (!next)
            return;
        pen = *next;
        // Just one space is skipped, as the step's advance has counted it. In "a  b" the second
        // space goes through the separator branch and moves the pen by itself.
        at = end < s.size() && s[end] == ' ' ? end + 1 : end;
    }
}

} // namespace

STextDefaults& TextDefaults()
{
    static STextDefaults defaults;
    return defaults;
}

void CText::SetDeleteHook(DeleteHook hook) { gDeleteHook = hook; }

bool CText::IsKnownFontId(int32_t fontId) { return FindFontEntry(fontId) != nullptr; }

platform::Font CText::GetFont(int32_t fontId)
{
    const SFontEntry* e = FindFontEntry(fontId);
    if (!e) {
        // An id outside the table draws with the default face, as a device
        // context that was given no font does.
        platform::Trace("Invalid font ID passed to CText::GetFont()\n");
        return platform::DefaultFont();
    }
    platform::FontRequest request;
    request.face = e->face;
    request.height = e->height;
    request.width = e->width;
    request.weight = e->weight;
    request.italic = e->italic;
    return platform::CreateFont(request);
}

CText::CText(const char* string, int32_t width, int32_t height, int32_t x, int32_t y, int32_t flags)
    : mX(x), mY(y), mFlags(flags)
{
    // The defaults are copied, so changing them later leaves existing texts as they are.
    const STextDefaults& d = TextDefaults();
    mFontId = d.fontId;
    mForeground = d.foreground;
    mBackground = d.background;
    mMode = d.mode;
    SetText(string, {width, height}, 0, 0);
}

CText::~CText()
{
    // The hook runs before the picture is freed, so it still sees a complete text.
    if (gDeleteHook)
        gDeleteHook(this);
    mPicture.Free();
}

bool CText::SetText(const char* string, SSize size, int32_t first, int32_t last)
{
    // 1.
    mPicture.Free();
    // Negative sizes, which SetRect may pass on, become 0 here.
    mWidth = std::max(0, size.cx);
    mHeight = std::max(0, size.cy);
    mFirst = first;
    mLast = last;
    if (!mPicture.Create(mWidth, mHeight))
        return false;
    mPicture.SetTransparent(mMode == kTextModeTransparent);
    mBulletRect = {};
    // Null and empty are kept apart for RenderRange. Null goes on to the painting below, so in
    // filled mode the box gets the background colour, while an empty string returns early with
    // index 0 everywhere.
    mHasString = string != nullptr;
    mString = string ? string : "";
    // 2. An empty string stays all index 0.
    if (string && !*string) {
        mLines.clear();
        mLineCount = 0;
        mLineExtent = {};
        return true;
    }
    // 3.
    auto bitmap = platform::MonoBitmap::Create(mWidth, mHeight, 2);
    if (!bitmap) {
        platform::Trace("Could not create bitmap in CText::SetText()\n");
        return false;
    }
    bitmap->FillWhite();
    // 4.
    if (string)
        LayoutLines(*bitmap, mString, first, last);
    else {
        mLines.clear();
        mLineCount = 0;
        mLineExtent = {};
    }
    // 6.
    const uint8_t foreground = static_cast<uint8_t>(NearestIndex(mForeground));
    // Outside filled mode, pixels without ink become index 0, the one a transparent picture lets
    // the page show through.
    const uint8_t background = mMode == kTextModeFilled ? static_cast<uint8_t>(NearestIndex(mBackground)) : 0;
    const uint8_t bullet = static_cast<uint8_t>(NearestIndex(0x0000FF));
    // 5, 7. Top row first.
    uint8_t* pixels = mPicture.Bits();
    const int32_t rowBytes = mPicture.GetSpriteRowBytes();
    const SRect& b = mBulletRect;
    for (int32_t y = 0; y < mHeight; ++y) {
        uint8_t* row = pixels + static_cast<size_t>(y) * rowBytes;
        for (int32_t x = 0; x < mWidth; ++x) {
            if (!bitmap->IsInk(x, y)) {
                row[x] = background;
                continue;
            }
            // The comparisons are strict on all four sides: with left 10 and right 18, columns 11
            // to 17 take the bullet colour. Without a bullet the rectangle is empty and no pixel
            // matches.
            const bool inBullet = b.left < x && x < b.right && b.top < y && y < b.bottom;
            row[x] = inBullet ? bullet : foreground;
        }
    }
    return true;
}

// Returns how many characters of rest go on the next line; the spaces or break after them are left
// for BreakIntoLines to skip. A text that fits as a whole is not split even at a break. With a box
// of 8 and characters of width 1, "one two three" starts at cut 13, falls back to the space at 7,
// and "one two" fits.
size_t CText::FitLine(const platform::Font& font, const std::string& rest, int32_t boxWidth)
{
    // 1. Whole, CR and LF included.
    if (Width(font, rest) <= boxWidth)
        return rest.size();
    // 2. Up to the first break, less the spaces before it.
    size_t cut = rest.size();
    for (size_t i = 0; i < rest.size(); ++i)
        if (IsBreak(rest[i])) {
            cut = i;
            break;
        }
    auto dropSpaces = [&rest](size_t at) {
        while (at > 0 && rest[at - 1] == ' ')
            --at;
        return at;
    };
    cut = dropSpaces(cut);
    // 3. Back a word at a time; the first word stays whole.
    while (Width(font, std::string_view(rest).substr(0, cut)) > boxWidth) {
        // Searching from cut - 1 makes each round shorter than the last. A cut of 0 would wrap
        // around, so it searches from 0 and is stopped by the test below.
        const size_t space = rest.rfind(' ', cut == 0 ? 0 : cut - 1);
        if (space == std::string::npos || space >= cut)
            break;
        const size_t shorter = dropSpaces(space);
        if (shorter == 0)
            break; // only spaces before it: the word keeps its line
        cut = shorter;
    }
    return cut;
}

bool CText::BreakIntoLines(const platform::Font& font, const std::string& text, int32_t boxWidth,
                           std::vector<SLine>& lines)
{
    // On success there is at least one line, as empty text gives one empty line.
    lines.clear();
    try {
        size_t pos = 0;
        // Every round takes at least one character, or ends.
        while (true) {
            const std::string rest = text.substr(pos);
            const size_t n = FitLine(font, rest, boxWidth);
            SLine line;
            line.text = rest.substr(0, n);
            const platform::TextSize extent = font.Extent(line.text);
            line.width = extent.width;
            line.height = extent.height;
            lines.push_back(std::move(line));
            if (n == rest.size())
                break;
            const size_t before = pos;
            pos += n;
            // Spaces are skipped before the break because FitLine cuts ahead of both. When "one
            // \ntwo" is cut at 3, this passes the spaces at 3 and 4, then the break at 5, and the
            // next line starts at 6.
            while (pos < text.size() && text[pos] == ' ')
                ++pos;
            // Spaces at the end of the text do not open another line, whereas a break there does,
            // since the loop then runs once more on an empty rest.
            if (pos >= text.size())
                break;
            if (IsBreak(text[pos]))
                ++pos;
            if (pos == before)
                ++pos; // cannot happen with the steps above; a guard all the same
        }
    } catch (const std::bad_alloc&) {
        platform::Trace("not enough memory to allocate new line in CText::BreakIntoLines()\n");
        // LayoutLines looks at the lines and not at the result, so half a text must not be left
        // here.
        lines.clear();
        return false;
    }
    return true;
}

void CText::LayoutLines(platform::MonoBitmap& bitmap, const std::string& text, int32_t first, int32_t last)
{
    const platform::Font font = GetFont(mFontId);
    // 1.
    const std::string string = mBullet ? std::string(1, kBulletChar) + " " + text : text;
    mLines.clear();
    BreakIntoLines(font, string, mWidth, mLines);
    mLineCount = static_cast<int32_t>(mLines.size());
    mLineExtent = {};
    if (mLines.empty())
        return;
    // 2.
    const platform::TextMetrics metrics = font.Metrics();
    const int32_t charHeight = metrics.height;
    const int32_t leading = metrics.externalLeading;
    const int32_t lineHeight = charHeight + leading;
    const platform::TextSize bulletSize = font.Extent(std::string_view(&kBulletChar, 1));
    // A range of 0 to 0 means no highlight, and then no second font is made.
    const platform::Font bold = (first != 0 || last != 0) ? GetFont(mFontId + 1) : font;
    const SRect box{0, 0, mWidth, mHeight};
    const int32_t count = mLineCount;
    // Runs on across lines. The bullet takes number 0, so the first real word is 1 with or without
    // it, as in WordIndexAt and GetWord.
    int32_t wordNumber = mBullet ? 0 : 1;
    for (int32_t i = 0; i < count; ++i) {
        SLine& line = mLines[static_cast<size_t>(i)];
        const bool bulletLine = mBullet && i == 0;
        // 3.
        int32_t x = box.left + (box.Width() - line.width) / 2;
        // Only a text centred both ways has its bullet line moved left by half the bullet.
        if (bulletLine && mFlags == 0)
            x -= bulletSize.width / 2;
        // Centres the block of lines: three lines of 20 in a box of 100 start at 20, 40 and 60. A
        // block taller than the box starts above it, at a negative y.
        int32_t y = box.top + (box.Height() - lineHeight * count) / 2 + lineHeight * i;
        // x and y hold the centred position, and the flags replace it in turn. Later tests win, so
        // left beats right and top beats bottom.
        if (mFlags & kTextAlignRight)
            x = box.left + box.Width() - line.width;
        // No leading is counted below the last line. With a height of 16, a leading of 2 and a box
        // of 100, three lines start at 48, 66 and 84, and the last ends exactly at 100.
        if (mFlags & kTextAlignBottom)
            y = box.bottom - (count - i) * charHeight - (count - i - 1) * leading;
        // Lines after the first are indented by the bullet's width, so they stand under the text
        // and not under the bullet.
        if (mFlags & kTextAlignLeft)
            x = box.left + (mBullet && i > 0 ? bulletSize.width : 0);
        if (mFlags & kTextAlignTop)
            y = box.top + lineHeight * i;
        line.x = x;
        line.y = y;
        // 4.
        if (bulletLine)
            mBulletRect = {x, y, x + bulletSize.width, y + bulletSize.height};
        const SRect extent{x, y, x + line.width, y + line.height};
        mLineExtent = i == 0 ? extent : UnionRects(mLineExtent, extent);
        // 5. Without a range.
        if (first == 0 && last == 0) {
            if (bulletLine) {
                font.Draw(bitmap, x, y + 5, std::string_view(&kBulletChar, 1));
                // The bullet and its space are characters 0 and 1 of the first line. A line
                // holding only the bullet has size 1 and leaves nothing more to draw.
                const std::string restOfLine = line.text.size() > 2 ? line.text.substr(2) : std::string();
                font.Draw(bitmap, x + bulletSize.width, y, restOfLine);
            } else {
                font.Draw(bitmap, x, y, line.text);
            }
            continue;
        }
        // 6. Word by word, the range in the highlight face.
        WalkWords(font, line.text, x, [&](const std::string& word, size_t at, int32_t pen) -> std::optional<int32_t> {
            const int32_t number = wordNumber++;
            // The bullet is drawn in the normal face even when the range includes 0.
            if (bulletLine && at == 0 && number == 0) {
                font.Draw(bitmap, pen, y + 5, word);
                // WalkWords skips the space after the bullet, so the first word lands at the
                // bullet's width, just as in the drawing without a range.
                return pen + bulletSize.width;
            }
            // Both ends are included: 2 to 3 lights words 2 and 3.
            const bool lit = number >= first && number <= last;
            const platform::Font& face = lit ? bold : font;
            face.Draw(bitmap, pen, y, word);
            // Measured in the face just used, so a wider highlighted word pushes the next one
            // along instead of running into it.
            return pen + Width(face, word + " ");
        });
    }
}

// Keeps the box but drops the highlight, as the old range counted words of the old string.
bool CText::Render(const char* string) { return SetText(string, {mWidth, mHeight}, 0, 0); }

bool CText::RenderRange(int32_t first, int32_t last)
{
    // SetText assigns mString while reading its argument, so it gets a copy and not a pointer into
    // that same string.
    const std::string copy = mString;
    return SetText(mHasString ? copy.c_str() : nullptr, {mWidth, mHeight}, first, last);
}

bool CText::SetColors(int16_t foregroundCode, int16_t backgroundCode)
{
    mForeground = CDisplayEngine::ColorOfKind(foregroundCode);
    mBackground = CDisplayEngine::ColorOfKind(backgroundCode);
    // Repeats the last range, so a change of colour keeps the highlight.
    return RenderRange(mFirst, mLast);
}

bool CText::SetMode(int16_t mode)
{
    mMode = mode;
    return RenderRange(mFirst, mLast);
}

bool CText::SetRect(const SRect& rect)
{
    mX = rect.left;
    mY = rect.top;
    mWidth = rect.Width();
    mHeight = rect.Height();
    // The picture has the size of the box, and line breaks depend on its width, so a new rectangle
    // needs a full layout.
    return RenderRange(mFirst, mLast);
}

// Counts the words of the string itself; the bullet is added only during layout and is not among
// them.
int32_t CText::CountWords() const { return static_cast<int32_t>(WordsOf(mString).size()); }

std::string CText::GetWord(int32_t n) const
{
    const std::vector<SToken> words = WordsOf(mString);
    // Numbers start at 1, so a result of WordIndexAt can be passed straight in: 0 for the bullet
    // and -1 for a miss both give an empty word.
    if (n < 1 || static_cast<size_t>(n) > words.size())
        return {};
    const SToken& w = words[static_cast<size_t>(n - 1)];
    return mString.substr(w.start, w.length);
}

void CText::GetWord(int32_t n, char* buffer, size_t size) const
{
    if (!buffer || size == 0)
        return;
    const std::string word = GetWord(n);
    // One byte is kept for the terminator: "hello" in a buffer of 4 becomes "hel".
    const size_t length = std::min(word.size(), size - 1);
    std::memcpy(buffer, word.data(), length);
    buffer[length] = '\0';
}

int32_t CText::FindLineAt(SPoint point) const
{
    // The point is in page coordinates, and the right and bottom edges lie outside the box. Line
    // positions are relative to the box, hence the subtraction further down.
    if (point.x < mX || point.x >= mX + mWidth || point.y < mY || point.y >= mY + mHeight)
        return -1;
    const platform::Font font = GetFont(mFontId);
    const int32_t half = Width(font, " ") >> 1;
    const int32_t charHeight = font.Metrics().height;
    const int32_t px = point.x - mX;
    const int32_t py = point.y - mY;
    for (size_t i = 0; i < mLines.size(); ++i) {
        const SLine& l = mLines[i];
        // The lower edge counts as part of the line. With lines at 20 and 36 and a height of 16,
        // row 36 fits both and the upper line wins, being tested first.
        if (px >= l.x - half && px <= l.x + l.width + half && py >= l.y && py <= l.y + charHeight)
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t CText::WordIndexAt(SPoint point) const
{
    const int32_t hit = FindLineAt(point);
    if (hit < 0)
        return -1;
    const platform::Font font = GetFont(mFontId);
    const int32_t half = Width(font, " ") >> 1;
    const int32_t bulletWidth = Width(font, std::string_view(&kBulletChar, 1));
    const int32_t px = point.x - mX;
    int32_t number = mBullet ? 0 : 1;
    // Words are not split between lines, so the counts add up to the numbering used in drawing. A
    // first line of bullet, "one" and "two" has three words, and the second line starts at 3.
    for (int32_t i = 0; i < hit; ++i)
        number += static_cast<int32_t>(WordsOf(mLines[static_cast<size_t>(i)].text).size());
    const SLine& line = mLines[static_cast<size_t>(hit)];
    const bool bulletLine = mBullet && hit == 0;
    bool firstWordOfText = bulletLine;
    int32_t found = -1;
    WalkWords(font, line.text, line.x, [&](const std::string& word, size_t at, int32_t pen) -> std::optional<int32_t> {
        // Each word reaches half a space to both sides, so the gap between two words is shared
        // out. With a space of 6 both reach the middle, and the earlier word gets it because the
        // walk stops there.
        int32_t left = pen - half;
        int32_t right = pen + Width(font, word) + half;
        int32_t next = pen + Width(font, word + " ");
        if (bulletLine && at == 0) {
            // The bullet: up to its own right edge; the rest of the line
            // follows it at the bullet's width.
            right = pen + bulletWidth;
            next = pen + bulletWidth;
        } else if (firstWordOfText) {
            // No margin on this side, because the strip to its left belongs to the bullet.
            left = pen;
            firstWordOfText = false;
        }
        if (bulletLine && at == 0)
            firstWordOfText = true;
        if (px >= left && px <= right) {
            found = number;
            return std::nullopt;
        }
        ++number;
        return next;
    });
    // Still -1 when the point is on the line but near no word, as within a wide run of spaces.
    return found;
}

void CText::Draw(COffScreen& page, const SRect* clip) const
{
    const SRect box = GetBounds();
    SRect limit;
    if (clip) {
        limit = IntersectRects(box, *clip);
        if (limit.IsEmpty())
            return;
    } else {
        // The whole screen, its last row and column included.
        const int32_t w = page.GetWidth();
        const int32_t h = page.GetHeight();
        limit = IntersectRects(box, {0, 0, w, h});
        if (limit.IsEmpty())
            return;
    }
    // A picture that could not be made has no pixels, and SetText's result may have been ignored,
    // so this is tested again here.
    if (!mPicture.GetSpriteBits() || mWidth == 0 || mHeight == 0)
        return;
    // The picture keeps its own position whatever the clip is; only limit narrows. The cast is
    // needed because Draw is const and the blit takes a sprite it may change.
    page.BltSpriteClipped(const_cast<CSprite&>(mPicture), {mX, mY}, limit, false);
}
