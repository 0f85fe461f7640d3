// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fonts of a module, registered by id when it starts and found by id by
// its texts, with the module's default text colour. The module object owns
// one and makes it current while it is the current module; the calls below
// act on the current one and do nothing (or answer null / 0) without one.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CString2;
class CTxtFont;

class EModuleFonts {
public:
    EModuleFonts();
    // Frees every font (the module's fonts go with it).
    ~EModuleFonts();
    EModuleFonts(const EModuleFonts&) = delete;
    EModuleFonts& operator=(const EModuleFonts&) = delete;

    // Nothing when the id is registered already.
    void Register(int16_t fontId, int16_t sizeNumber, int16_t letterSpacing);
    CTxtFont* Find(int16_t fontId) const;
    // The first font registered, for a text whose font is missing.
    CTxtFont* Fallback() const;
    void FreeAll();
    size_t Count() const { return mFonts.size(); }

    uint8_t mDefaultTextColour = 0;

    // The current module's (null while none is current).
    static EModuleFonts* Current();
    // Returns the previous one.
    static EModuleFonts* SetCurrent(EModuleFonts* fonts);

private:
    std::vector<std::pair<int16_t, std::unique_ptr<CTxtFont>>> mFonts; // in registration order
};

void RegisterFont(int16_t fontId, int16_t sizeNumber, int16_t letterSpacing);
CTxtFont* FindFont(int16_t fontId);
// 0 for a font that is not registered.
int16_t GetFontLineHeight(int16_t fontId);
int16_t MeasureText(int16_t fontId, const char* text);
int16_t MeasureText(int16_t fontId, const CString2& text);
// With map set the colour is a logical one (ColorToPaletteIndex).
void SetDefaultTextColour(int16_t colour, int16_t map);
uint8_t GetDefaultTextColour();
// Removes and deletes every font of the module's registry.
void FreeFontList(EModuleFonts* module);
