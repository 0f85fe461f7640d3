// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/TextCalls.h"

#include "Engine/Core/CCoreApp.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/CText.h"
#include "Engine/Display/CTextList.h"

namespace {

// Turns free functions into calls on the current display's text list: a text pointer is first
// looked up with Known, the object is changed, and its bounds then go to Inval so that the display
// redraws them. Module rectangles pass through ToScreen, which adds the application's module
// origin, before they reach a text object. Without a current display there is no list, so the
// lookup fails and no object is touched. Measuring and the default setters work on the shared
// TextDefaults and need no list.
CTextList* Texts()
{
    CDisplayEngine* display = CDisplayEngine::Current();
    return display ? display->GetTextList() : nullptr;
}

// Only objects of the text list are touched: a stale or foreign pointer
// does nothing.
CText* Known(CText* text)
{
    CTextList* list = Texts();
    return list && list->Contains(text) ? text : nullptr;
}

SPoint Origin()
{
    const CCoreApp* app = GetCoreApp();
    return app ? SPoint{app->GetModuleOriginX(), app->GetModuleOriginY()} : SPoint{};
}

SRect ToScreen(const CRect16& r)
{
    const SPoint o = Origin();
    // With an origin of (100, 50) a rectangle from (5, 10) to (25, 30) becomes (105, 60) to (125,
    // 80); its size stays the same.
    return {r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y};
}

void Inval(const SRect& r)
{
    if (CDisplayEngine* display = CDisplayEngine::Current())
        display->InvalRect(&r);
}

} // namespace

void SetDefaultTextFont(int16_t fontId) { TextDefaults().fontId = fontId; }

void SetDefaultTextColors(int16_t foregroundCode, int16_t backgroundCode, int16_t mode)
{
    STextDefaults& d = TextDefaults();
    d.foreground = CDisplayEngine::ColorOfKind(foregroundCode);
    d.background = CDisplayEngine::ColorOfKind(backgroundCode);
    d.mode = mode;
}

int16_t MeasureText(const char* string)
{
    if (!string)
        return 0;
    return static_cast<int16_t>(CText::GetFont(TextDefaults().fontId).Extent(string).width);
}

int16_t GetTextLineHeight()
{
    const platform::TextMetrics m = CText::GetFont(TextDefaults().fontId).Metrics();
    return static_cast<int16_t>(m.height + m.externalLeading);
}

CText* NewText(const char* string, const CRect16& rect, int32_t flags)
{
    CTextList* list = Texts();
    if (!list)
        return nullptr;
    const SRect r = ToScreen(rect);
    CText* text = list->NewText(string, r.Width(), r.Height(), r.left, r.top, flags);
    if (text)
        Inval(text->GetBounds());
    return text;
}

void SetTextString(CText* text, const char* string)
{
    if (!(text = Known(text)))
        return;
    text->Render(string);
    Inval(text->GetBounds());
}

void SetTextColors(CText* text, int16_t foregroundCode, int16_t backgroundCode)
{
    if (!(text = Known(text)))
        return;
    text->SetColors(foregroundCode, backgroundCode);
    Inval(text->GetBounds());
}

void SetTextMode(CText* text, int16_t mode)
{
    if (!(text = Known(text)))
        return;
    text->SetMode(mode);
    Inval(text->GetBounds());
}

void SetTextRect(CText* text, const CRect16& rect)
{
    if (!(text = Known(text)))
        return;
    // The old box is read before SetRect replaces it; otherwise the place the text leaves would
    // not be marked for redrawing.
    const SRect before = text->GetBounds();
    text->SetRect(ToScreen(rect));
    Inval(UnionRects(before, text->GetBounds()));
}

void MoveText(CText* text, int16_t dx, int16_t dy)
{
    if (!(text = Known(text)))
        return;
    const SRect before = text->GetBounds();
    text->SetPosition({before.left + dx, before.top + dy});
    // Old and new box go in as two rectangles, not as one union as in SetTextRect, so a long move
    // does not ask for the strip between them.
    Inval(before);
    Inval(text->GetBounds());
}

void RenderTextSelection(CText* text, int16_t first, int16_t last)
{
    if (!(text = Known(text)))
        return;
    text->RenderRange(first, last);
    Inval(text->GetBounds());
}

int16_t CountTextWords(CText* text)
{
    if (!(text = Known(text)))
        return 0;
    return static_cast<int16_t>(text->CountWords());
}

void GetTextWord(CText* text, int16_t n, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    // Emptied before the lookup, so the caller gets a valid empty string even when the object is
    // unknown.
    buffer[0] = '\0';
    if ((text = Known(text)))
        text->GetWord(n, buffer, size);
}

void DeleteText(CText* text)
{
    CTextList* list = Texts();
    if (!list || !list->Contains(text))
        return;
    // The box is taken first, because the object is not to be used once the list has given it up.
    Inval(text->GetBounds());
    list->Remove(text);
}

void SetTextBullet(CText* text, bool on)
{
    if ((text = Known(text)))
        text->SetBullet(on);
}

void SetTextUserValue(CText* text, int32_t value)
{
    if ((text = Known(text)))
        text->SetUserValue(value);
}
