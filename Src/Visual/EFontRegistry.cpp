// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/EFontRegistry.h"

#include <cstring>

#include "Engine/Display/BitmapRoutines.h"
#include "Visual/Base/CString2.h"
#include "Visual/CTxtFont.h"

namespace {
// Points to a registry without owning it; the calls at the end of the file all go through it.
EModuleFonts* gCurrent = nullptr;
} // namespace

EModuleFonts::EModuleFonts() = default;

EModuleFonts::~EModuleFonts()
{
    // Without this the free functions would reach a destroyed registry. When another one is
    // current it stays so.
    if (gCurrent == this)
        gCurrent = nullptr;
}

void EModuleFonts::Register(int16_t fontId, int16_t sizeNumber, int16_t letterSpacing)
{
    if (Find(fontId))
        return;
    // Each font sits behind its own pointer, so its address holds when the vector grows, and
    // pointers from Find last until FreeAll or the destructor.
    mFonts.emplace_back(fontId, std::make_unique<CTxtFont>(fontId, sizeNumber, letterSpacing));
}

CTxtFont* EModuleFonts::Find(int16_t fontId) const
{
    for (const auto& entry : mFonts)
        if (entry.first == fontId)
            return entry.second.get();
    return nullptr;
}

CTxtFont* EModuleFonts::Fallback() const { return mFonts.empty() ? nullptr : mFonts.front().second.get(); }

// Pointers handed out by Find are dead afterwards; the default colour is kept.
void EModuleFonts::FreeAll() { mFonts.clear(); }

EModuleFonts* EModuleFonts::Current() { return gCurrent; }

// The previous registry is returned so that a caller can put it back.
EModuleFonts* EModuleFonts::SetCurrent(EModuleFonts* fonts)
{
    EModuleFonts* previous = gCurrent;
    gCurrent = fonts;
    return previous;
}

void RegisterFont(int16_t fontId, int16_t sizeNumber, int16_t letterSpacing)
{
    if (EModuleFonts* fonts = EModuleFonts::Current())
        fonts->Register(fontId, sizeNumber, letterSpacing);
}

CTxtFont* FindFont(int16_t fontId)
{
    EModuleFonts* fonts = EModuleFonts::Current();
    return fonts ? fonts->Find(fontId) : nullptr;
}

int16_t GetFontLineHeight(int16_t fontId)
{
    const CTxtFont* font = FindFont(fontId);
    // Unlike a graphic text, this does not turn to the fallback font.
    return font ? font->GetLineHeight() : 0;
}

int16_t MeasureText(int16_t fontId, const char* text)
{
    const CTxtFont* font = FindFont(fontId);
    if (!font || !text)
        return 0;
    const size_t length = std::strlen(text);
    // Longer texts are cut to 32767 characters: 40000 is passed as 32767.
    return font->Measure(text, INT16_MAX, static_cast<int32_t>(length < INT16_MAX ? length : INT16_MAX));
}

int16_t MeasureText(int16_t fontId, const CString2& text)
{
    const CTxtFont* font = FindFont(fontId);
    return font ? font->Measure(text.GetChars(), INT16_MAX, text.GetLength()) : 0;
}

void SetDefaultTextColour(int16_t colour, int16_t map)
{
    // Kept as 8 bits: without mapping, 300 would be stored as 44.
    if (EModuleFonts* fonts = EModuleFonts::Current())
        fonts->mDefaultTextColour = static_cast<uint8_t>(map ? ColorToPaletteIndex(colour) : colour);
}

uint8_t GetDefaultTextColour()
{
    const EModuleFonts* fonts = EModuleFonts::Current();
    return fonts ? fonts->mDefaultTextColour : 0;
}

void FreeFontList(EModuleFonts* module)
{
    if (module)
        module->FreeAll();
}
