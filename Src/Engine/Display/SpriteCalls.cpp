// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/SpriteCalls.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CMemChunkList.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/CPcxFile.h"
#include "Engine/Display/CSprite.h"
#include "Engine/Display/CSpriteHash.h"
#include "Platform/PaletteDevice.h"
#include "Platform/Trace.h"

namespace {

// Maps 16-bit sprite ids and static numbers to the objects of the current display engine and
// forwards each request to them. The small helpers fetch the sprite table, the static array and
// the module origin anew on each call, and their null answers let the calls below fall back to a
// neutral result when there is no display. Static positions come in as module coordinates, gain
// the origin on the way to the array and lose it on the way back. Calls that build pictures
// reserve a table id first, then fill the pixels and hand back the local index.
CSpriteHash* Table()
{
    CDisplayEngine* display = CDisplayEngine::Current();
    return display ? display->GetSpriteTable() : nullptr;
}

// With load true the table is asked to fetch the sprite if need be, so even a plain question about
// a sprite may bring it into memory.
CSprite* Sprite(int16_t id, bool load = true)
{
    CSpriteHash* table = Table();
    return table ? table->GetSpriteById(id, load) : nullptr;
}

CCorStaticAry* Statics()
{
    CDisplayEngine* display = CDisplayEngine::Current();
    return display ? display->GetStaticArray() : nullptr;
}

// Numbers start at 1 and slots at 0: number 1 reads slot 0. Zero and negative numbers give null,
// so 0 can stand for "no static" throughout.
CCorStatic* StaticOf(int16_t number)
{
    CCorStaticAry* statics = Statics();
    return statics && number > 0 ? statics->GetItem(number - 1) : nullptr;
}

// Without an application the origin is 0, and module and screen coordinates coincide.
int32_t OriginX()
{
    CCoreApp* app = GetCoreApp();
    return app ? app->GetModuleOriginX() : 0;
}

int32_t OriginY()
{
    CCoreApp* app = GetCoreApp();
    return app ? app->GetModuleOriginY() : 0;
}

// A new table sprite under a free id of the current module; null when
// the range is full.
CSprite* NewSprite(bool transparent, int32_t* id)
{
    CSpriteHash* table = Table();
    if (!table)
        return nullptr;
    *id = table->FindNewId();
    // Tested before anything is constructed, so a full range leaves the table as it was.
    if (*id == CSpriteHash::kNoNewId) {
        platform::Trace("CORE WARNING! No free sprite id is left in module %i\n",
                        GetCoreApp() ? static_cast<int>(GetCoreApp()->GetCurrentModule()) : 0);
        return nullptr;
    }
    auto* sprite = new CSprite(*id);
    table->Add(*id, sprite);
    sprite->SetLoaded(true);
    sprite->SetHeld(true);
    sprite->SetTransparent(transparent);
    return sprite;
}

} // namespace

int16_t CreateSprite(int16_t width, int16_t height, bool transparent)
{
    CSpriteHash* table = Table();
    return table ? table->CreateSprite(width, height, transparent) : CSpriteTablePort::kNoNewSprite;
}

// Only the table entry is made; unlike CreateClippedSprite, nothing here calls Create to give it a
// size. The condition runs NewSprite to its end before id is read.
int16_t CreateEmptySprite(bool transparent)
{
    int32_t id = 0;
    return NewSprite(transparent, &id) ? SpriteLocalIndex(id) : CSpriteTablePort::kNoNewSprite;
}

void DeleteSprite(int16_t id)
{
    if (CSpriteHash* table = Table())
        table->DeleteSprite(id);
}

// The lookup does the loading; the result only tells whether a sprite came back.
bool PreLoadSprite(int16_t id) { return Sprite(id) != nullptr; }

// Looks the sprite up with loading, then marks it not purgeable. UnlockSprite sets the opposite
// mark.
void LockSprite(int16_t id)
{
    if (CSprite* s = Sprite(id))
        s->SetPurgeable(0);
}

void UnlockSprite(int16_t id)
{
    if (CSprite* s = Sprite(id))
        s->SetPurgeable(1);
}

uint8_t* GetSpriteBits(int16_t id)
{
    CSpriteHash* table = Table();
    return table ? table->GetSpriteBits(id) : nullptr;
}

void ReleaseSpriteBits(int16_t id)
{
    if (CSpriteHash* table = Table())
        table->ReleaseSpriteBits(id);
}

// An absent sprite answers -1, so test the sign before using the result as a stride.
int32_t GetSpriteRowBytes(int16_t id)
{
    CSprite* s = Sprite(id);
    return s ? s->GetSpriteRowBytes() : -1;
}

int32_t IsSpriteHeld(int16_t id)
{
    CSprite* s = Sprite(id);
    return s && s->IsHeld() ? 1 : 0;
}

// Both outputs are written even for an absent sprite, which reads as 0 x 0, so neither pointer may
// be null.
void GetSpriteSize(int16_t id, int16_t* width, int16_t* height)
{
    CSprite* s = Sprite(id);
    if (!s)
        platform::Trace("CORE WARNING! GetSpriteSize called with invalid sprite ID = %i\n", static_cast<int>(id));
    *width = s ? static_cast<int16_t>(s->GetSpriteWidth()) : int16_t{0};
    *height = s ? static_cast<int16_t>(s->GetSpriteHeight()) : int16_t{0};
}

// The shift drops the odd pixel: a width of 33 gives 16.
int16_t HalfWidth(int16_t id)
{
    CSprite* s = Sprite(id);
    if (!s) {
        platform::Trace("CORE WARNING! HalfWidth called with invalid sprite ID = %i\n", static_cast<int>(id));
        return 0;
    }
    return static_cast<int16_t>(s->GetSpriteWidth() >> 1);
}

int16_t HalfHeight(int16_t id)
{
    CSprite* s = Sprite(id);
    if (!s) {
        platform::Trace("CORE WARNING! HalfHeight called with invalid sprite ID = %i\n", static_cast<int>(id));
        return 0;
    }
    return static_cast<int16_t>(s->GetSpriteHeight() >> 1);
}

void AddToSprite(int16_t dest, int16_t source, int16_t x, int16_t y)
{
    CSprite* src = Sprite(source);
    if (!src) {
        platform::Trace("CORE WARNING! AddToSprite called with invalid source sprite ID = %i\n",
                        static_cast<int>(source));
        return;
    }
    // The destination is looked up without asking for a load, unlike the source, whose pixels are
    // about to be read.
    CSprite* dst = Sprite(dest, false);
    if (!dst) {
        platform::Trace("CORE WARNING! AddToSprite called with invalid dest sprite ID = %i\n",
                        static_cast<int>(dest));
        return;
    }
    if (dst == src)
        return; // a sprite drawn into itself would read what it writes
    dst->AddSprite(*src, x, y);
    // The combined picture now exists in memory only, so the destination gets the same loaded and
    // held marks as a sprite from NewSprite.
    dst->SetLoaded(true);
    dst->SetHeld(true);
}

void SetBackgroundSprite(int16_t id)
{
    CDisplayEngine* display = CDisplayEngine::Current();
    if (!display)
        return;
    // The display takes a full id, so a local one is resolved first. The statics are drawn after
    // the background because they lie on top of it.
    display->SetBackground(ResolveResourceId(id, restag::kSPR));
    display->RedrawStatics();
}

// Answers true even when there is no display and nothing was purged.
bool PurgeAllMemory()
{
    if (CDisplayEngine* display = CDisplayEngine::Current())
        display->PurgeAllMemory();
    return true;
}

void GetSpriteOrigin(int16_t id, int16_t* x, int16_t* y)
{
    CSprite* s = Sprite(id);
    if (!s)
        platform::Trace("CORE WARNING! GetSpriteSize called with invalid sprite ID = %i\n", static_cast<int>(id));
    *x = s ? static_cast<int16_t>(s->GetSpriteOrigin().x) : int16_t{0};
    *y = s ? static_cast<int16_t>(s->GetSpriteOrigin().y) : int16_t{0};
}

// The shift is relative to the present origin: an x of 10 with dx -3 becomes 7.
void OffsetSpriteOrigin(int16_t id, int16_t dx, int16_t dy)
{
    if (CSprite* s = Sprite(id))
        s->SetOrigin(s->GetSpriteOrigin().x + dx, s->GetSpriteOrigin().y + dy);
}

// Paints the sprite straight into the background page. No static is made, so there is no number by
// which to move or remove it later.
void MoveSpriteOnPage(int16_t id, int16_t x, int16_t y)
{
    CDisplayEngine* display = CDisplayEngine::Current();
    CSprite* s = Sprite(id);
    if (!display || !s)
        return;
    // The sprite's own origin lands on the given point: x 100 with a module origin of 20 and a
    // sprite origin of 5 gives left 115.
    const int32_t left = x + OriginX() - s->GetSpriteOrigin().x;
    const int32_t top = y + OriginY() - s->GetSpriteOrigin().y;
    display->GetBackgroundPage().BltSprite(*s, {left, top}, false);
    const SRect r{left, top, left + s->GetSpriteWidth(), top + s->GetSpriteHeight()};
    display->InvalRect(&r);
}

int16_t CreateClippedSprite(int16_t source, const CRect16& rect)
{
    CSprite* src = Sprite(source);
    if (!src) {
        platform::Trace("CORE WARNING! CreateClippedSprite called with invalid source sprite ID = %i\n",
                        static_cast<int>(source));
        return -1;
    }
    // Both ends included, and cut to the source: nothing outside it is read.
    const int32_t left = std::max<int32_t>(rect.left, 0), top = std::max<int32_t>(rect.top, 0);
    // Adding 1 turns the included edge into an excluded one: columns 0 to 9 give right 10. A
    // rectangle from -5 to 9 starts at 0, so the new sprite is 10 wide, not 15.
    const int32_t right = std::min<int32_t>(rect.right + 1, src->GetSpriteWidth());
    const int32_t bottom = std::min<int32_t>(rect.bottom + 1, src->GetSpriteHeight());
    if (left >= right || top >= bottom)
        return -1;
    // The new id's search and the new pixels allocate, which may purge the
    // source's pixels: they stay until they are copied.
    const CMemLock sourceLock(src);
    int32_t id = 0;
    CSprite* out = NewSprite(true, &id);
    if (!out)
        return -1;
    // Create must come before Bits and GetSpriteRowBytes, which describe the new pixels. The copy
    // starts at top x row bytes + left: top 2, left 3 and a stride of 16 start at byte 35.
    out->Create(right - left, bottom - top);
    CSprite::CopyRect(out->Bits(), 0, 0, right - left, bottom - top, out->GetSpriteRowBytes(),
                      src->Bits() + static_cast<size_t>(top) * src->GetSpriteRowBytes() + left,
                      src->GetSpriteRowBytes());
    return SpriteLocalIndex(id);
}

// Reads the picture, makes a transparent sprite of its size, then translates each pixel from the
// picture's palette to the nearest entry of the display's. Answers -1 when the file, its palette
// or the new sprite cannot be had.
int16_t CreateSpriteFromPCX(const char* fileName)
{
    CCoreApp* app = GetCoreApp();
    CDisplayEngine* display = CDisplayEngine::Current();
    if (!app || !display || !fileName)
        return -1;
    // The slash is added only when missing, and not at all for an empty folder, where it would
    // turn a relative name into one at the root.
    std::string path = app->GetAppFolder();
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += fileName;
    CPcxFile pcx;
    if (!pcx.Read(path.c_str()) || !pcx.GetPalette()) {
        platform::Trace("Could not open %s in CreateSpriteFromPCX\n", path.c_str());
        return -1;
    }
    const int16_t id = CreateSprite(static_cast<int16_t>(pcx.GetWidth()), static_cast<int16_t>(pcx.GetHeight()),
                                    true);
    // Index 0 is a valid sprite, so only a negative id counts as failure.
    uint8_t* bits = id >= 0 ? GetSpriteBits(id) : nullptr;
    if (!bits)
        return -1;
    const double gamma = app->GetGamma(display->GetLoadedPaletteId());
    uint8_t colours[768];
    std::copy(pcx.GetPalette(), pcx.GetPalette() + 768, colours);
    // Equals 255 x (v / 255) ^ (1 / gamma), rounded. With gamma 2, a value of 64 becomes the root
    // of 64 x 255, about 127.7, stored as 128; 0 and 255 keep their values. A gamma of 1 would
    // change nothing and is skipped.
    if (gamma != 1.0)
        for (uint8_t& v : colours)
            v = static_cast<uint8_t>(std::min(255.0, std::pow(v * std::pow(255.0, gamma - 1), 1 / gamma) + 0.5));
    // One palette search per colour, made before the pixels are touched, leaves a single table
    // lookup for each pixel.
    uint8_t map[256];
    for (int i = 0; i < 256; ++i) {
        // The first component goes into the lowest byte: 1, 2, 3 pack to 0x030201.
        const uint32_t c = colours[3 * i] | (colours[3 * i + 1] << 8) | (uint32_t{colours[3 * i + 2]} << 16);
        const int32_t index = display->FindNearestPaletteIndex(c, 0, 255);
        // No opaque colour of the picture may turn transparent.
        map[i] = static_cast<uint8_t>(index == 0 ? app->GetBlackIndex() : index);
    }
    const int32_t rowBytes = GetSpriteRowBytes(id);
    // Decoding uses the sprite's stride, not the picture's width, so rows land where the sprite
    // expects them.
    pcx.DecodeInto(bits, rowBytes, false);
    platform::Trace("Starting remap\n");
    // The translation overwrites in place, so each pixel must pass through the map exactly once; a
    // second pass would treat display indices as picture indices. The loop stops at the picture's
    // width and leaves the rest of the row alone.
    for (int32_t y = 0; y < pcx.GetHeight(); ++y)
        for (int32_t x = 0; x < pcx.GetWidth(); ++x)
            bits[static_cast<size_t>(y) * rowBytes + x] = map[bits[static_cast<size_t>(y) * rowBytes + x]];
    platform::Trace("Finished remap\n");
    // Matches the GetSpriteBits above and must follow the last write through bits.
    ReleaseSpriteBits(id);
    return id;
}

// The limits are passed on as given, without being resolved to full ids.
void PurgeSpriteRange(int16_t low, int16_t high) { TheMemChunkList().PurgeRange(low, high); }

// ---- statics ----

int16_t AddStatic(int16_t spriteId, int16_t x, int16_t y, int16_t keepUnder)
{
    CDisplayEngine* display = CDisplayEngine::Current();
    CCorStaticAry* statics = Statics();
    if (!display || !statics)
        return 0;
    const int32_t index =
        statics->Add(display->GetBackgroundPage(), {x + OriginX(), y + OriginY()},
                     ResolveResourceId(spriteId, restag::kSPR), keepUnder != 0, true);
    // Slot 0 is reported as 1, and an index of -1 would come out as 0, the same answer as without
    // a display.
    return static_cast<int16_t>(index + 1);
}

void RemoveStatic(int16_t number)
{
    CDisplayEngine* display = CDisplayEngine::Current();
    CCorStaticAry* statics = Statics();
    if (display && statics && number > 0)
        statics->Remove(number - 1, &display->GetBackgroundPage());
}

void RemoveAllStatics()
{
    CDisplayEngine* display = CDisplayEngine::Current();
    CCorStaticAry* statics = Statics();
    if (!display || !statics)
        return;
    // The statics go first, then the background is set again from the application's backdrop. No
    // redraw of statics follows, as none are left.
    statics->DeleteAll();
    CCoreApp* app = GetCoreApp();
    display->SetBackground(app ? app->GetBackdropId() : 0);
}

// Undoes the shift made by AddStatic: a static at 120 with a module origin of 20 gives 100. An
// answer of 0 may be a real position or a missing static.
int16_t GetStaticX(int16_t number)
{
    CCorStatic* s = StaticOf(number);
    return s ? static_cast<int16_t>(s->GetX() - OriginX()) : int16_t{0};
}

int16_t GetStaticY(int16_t number)
{
    CCorStatic* s = StaticOf(number);
    return s ? static_cast<int16_t>(s->GetY() - OriginY()) : int16_t{0};
}

// A number below 1 leaves both outputs alone, while a positive number without a static sets them
// to 0.
void GetStaticPosition(int16_t number, int16_t* x, int16_t* y)
{
    if (number < 1)
        return;
    *x = GetStaticX(number);
    *y = GetStaticY(number);
}

int16_t FindStaticInRect(const CRect16* rect)
{
    CCorStaticAry* statics = Statics();
    if (!statics || !rect)
        return 0;
    return static_cast<int16_t>(statics->FindInRect({rect->left, rect->top, rect->right, rect->bottom}) + 1);
}

int16_t CountStatics()
{
    CCorStaticAry* statics = Statics();
    return statics ? static_cast<int16_t>(statics->Count()) : int16_t{0};
}

// Here n is a place in the array's First/Next order, not a static number. Every call walks from
// the start: n = 3 takes two steps, and n of 1 or less stays on the first. The answer 0 means that
// no static was found there or that it has no sprite; the outputs are then untouched.
int16_t GetNextStatic(int16_t n, int16_t* spriteId, int16_t* x, int16_t* y)
{
    CCorStaticAry* statics = Statics();
    if (!statics)
        return 0;
    int32_t i = statics->First();
    for (int16_t k = 1; k < n && i >= 0; ++k)
        i = statics->Next(i);
    CCorStatic* s = statics->GetItem(i);
    if (!s || !s->GetSprite())
        return 0;
    *spriteId = static_cast<int16_t>(s->GetSpriteId());
    *x = static_cast<int16_t>(s->GetX() - OriginX());
    *y = static_cast<int16_t>(s->GetY() - OriginY());
    return 1;
}

void SetStaticColorMap(int16_t number, const uint8_t* pairs)
{
    CDisplayEngine* display = CDisplayEngine::Current();
    CCorStatic* s = StaticOf(number);
    if (!display || !s)
        return;
    s->SetColorMapPairs(pairs, platform::kFirstProgramEntry);
    // The background drawn again with the static in its new colours, and
    // what was dirty shown with it at once.
    CDirtyRectList* dirty = display->GetDirtyList();
    // The dirty area must be saved before the background is rebuilt, since the ValidRect below
    // clears the list.
    const SRect d = dirty ? dirty->Collapse() : SRect{};
    const SRect b = s->GetBounds();
    CCoreApp* app = GetCoreApp();
    display->SetBackground(app ? app->GetBackdropId() : 0);
    display->RedrawStatics();
    // The cast picks the rectangle overload. Clearing here drops the marks left by the rebuild, so
    // only the saved area and the static's bounds are shown by UpdateDirty.
    display->ValidRect(static_cast<const SRect*>(nullptr));
    if (!d.IsEmpty())
        display->InvalRect(&d);
    if (!b.IsEmpty())
        display->InvalRect(&b);
    display->UpdateDirty();
}

// The inverse of StaticOf: slot 0 gives 1, and null gives 0.
int16_t GetStaticNumber(const CCorStatic* item) { return item ? static_cast<int16_t>(item->GetSlot() + 1) : 0; }

// Returns the application's backdrop id as it is, without cutting it to a local index as the
// creating calls do.
int32_t GetBackgroundSprite()
{
    CCoreApp* app = GetCoreApp();
    return app ? app->GetBackdropId() : 0;
}
