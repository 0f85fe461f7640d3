// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/SpotCalls.h"

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Display/CControlBar.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/CSpotList.h"
#include "Engine/Display/CSpriteHash.h"
#include "Platform/Trace.h"

namespace {

// Lets modules work on the spots of the current display engine through 16-bit ids. Each id is
// resolved to a resource id and looked up in the engine's spot list; if the engine, list or spot
// is missing, the call changes no spot and a getter gives a fallback such as 0 or null. Spots hold
// screen coordinates, so creating, hit-testing and measuring them converts by the module's origin,
// while GetSpotScreenRect hands out the stored rectangle as it is. The icon calls at the end go to
// the control bar instead.
CSpotList* Spots()
{
    CDisplayEngine* display = CDisplayEngine::Current();
    return display ? display->GetSpotList() : nullptr;
}

// Spots and groups are resolved under different tags, so the two helpers must not be swapped. The
// unsigned cast keeps high ids positive: -5536 becomes 60000.
int32_t SpotId(int16_t id) { return static_cast<uint16_t>(ResolveResourceId(id, restag::kSPT)); }
int32_t GroupId(int16_t id) { return static_cast<uint16_t>(ResolveResourceId(id, restag::kSPG)); }

CSpot* SpotOf(int16_t id)
{
    CSpotList* spots = Spots();
    return spots ? spots->Find(SpotId(id)) : nullptr;
}

// Without an application the origin is 0, which makes module and screen coordinates the same.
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

void SetIconVisible(int which, int16_t flag)
{
    if (CDisplayEngine* display = CDisplayEngine::Current())
        display->GetControlBar().Get(which).SetVisible(flag != 0);
}

} // namespace

void LoadSpotGroup(int16_t groupId)
{
    if (CSpotList* spots = Spots())
        spots->LoadGroup(GroupId(groupId));
}

void UnloadSpotGroup(int16_t groupId)
{
    if (CSpotList* spots = Spots())
        spots->UnloadGroup(GroupId(groupId));
}

void DetachSpotGroupSprites(int16_t groupId)
{
    if (CSpotList* spots = Spots())
        spots->DetachGroupSprites(GroupId(groupId));
}

void NewSpot(int16_t spotId, const CRect16* rect)
{
    CSpotList* spots = Spots();
    if (!spots || !rect)
        return;
    // The spot gets its rectangle before it is handed over, because the list owns it after Append
    // and the local pointer is then empty.
    auto spot = std::make_unique<CSpot>(SpotId(spotId));
    // With the origin at (64, 32), the module rectangle (10, 20, 110, 70) is stored as (74, 52,
    // 174, 102).
    spot->SetRect({rect->left + OriginX(), rect->top + OriginY(), rect->right + OriginX(), rect->bottom + OriginY()});
    spots->Append(std::move(spot));
}

void DeleteSpot(int16_t spotId)
{
    if (CSpotList* spots = Spots())
        spots->Delete(SpotId(spotId));
}

void SetSpotEnabled(int16_t spotId, int16_t flag)
{
    if (CSpot* spot = SpotOf(spotId))
        spot->SetEnabled(flag != 0);
}

// An unknown spot is traced with its resolved id, not the number the caller passed; SetSpotEnabled
// and SetSpotJump ignore one silently.
void SetClickAction(int16_t spotId, SpotClickAction action)
{
    if (CSpot* spot = SpotOf(spotId))
        spot->SetClickAction(action);
    else
        platform::Trace("in SetClickAction: Invalid spotID = %i passed\n", static_cast<int>(SpotId(spotId)));
}

SpotClickAction GetClickAction(int16_t spotId)
{
    CSpot* spot = SpotOf(spotId);
    return spot ? spot->GetClickAction() : nullptr;
}

void SetSpotJump(int16_t spotId, int16_t module)
{
    if (CSpot* spot = SpotOf(spotId))
        spot->SetJumpModule(module);
}

void SetSpotAlignment(int16_t spotId, int32_t bits)
{
    if (CSpot* spot = SpotOf(spotId))
        spot->SetAlignment(bits);
}

// The sound comes first and the spot second, the reverse of SetSpotJump; both are 16-bit numbers,
// so the compiler won't notice a swap.
void SetSpotSound(int16_t soundId, int16_t spotId)
{
    if (CSpot* spot = SpotOf(spotId))
        spot->SetSound(soundId);
}

int16_t GetSpotSound(int16_t spotId)
{
    CSpot* spot = SpotOf(spotId);
    return spot ? static_cast<int16_t>(spot->GetSound()) : 0;
}

// Sound 0 means the spot has none, and nothing is played.
void PlaySpotSound(int16_t spotId)
{
    CSpot* spot = SpotOf(spotId);
    CCoreApp* app = GetCoreApp();
    // The sound manager plays it on the first free channel.
    if (spot && spot->GetSound() != 0 && app && app->GetSoundPort())
        app->GetSoundPort()->PlayOnFreeChannel(static_cast<int16_t>(spot->GetSound()));
}

void ShowSpriteInSpot(int16_t spriteId, int16_t spotId)
{
    CSpot* spot = SpotOf(spotId);
    if (!spot)
        return;
    // The old sprite goes first in either case, so passing kNoSprite just empties the spot. That
    // value is compared before the id is resolved.
    spot->DetachSprite();
    if (spriteId != CSpriteHash::kNoSprite)
        spot->ShowSprite(static_cast<uint16_t>(ResolveResourceId(spriteId, restag::kSPR)));
}

void DetachSpotSprite(int16_t spotId)
{
    if (CSpot* spot = SpotOf(spotId))
        spot->DetachSprite();
}

// Tells three cases apart: 0 for an unknown spot or one showing no static, kNoSprite for a static
// without a sprite, and otherwise the local index of the sprite shown.
int16_t GetSpotSpriteID(int16_t spotId)
{
    CSpot* spot = SpotOf(spotId);
    const CCorStatic* shown = spot ? spot->ShownStatic() : nullptr;
    if (!shown)
        return 0;
    if (!shown->GetSprite())
        return static_cast<int16_t>(CSpriteHash::kNoSprite);
    return SpriteLocalIndex(shown->GetSpriteId());
}

int16_t FindSpotAt(CPoint16 point)
{
    CSpotList* spots = Spots();
    if (!spots)
        return 0;
    const int32_t id = spots->FindAt({point.x + OriginX(), point.y + OriginY()});
    // Only the last three digits of the resource id are returned: 12034 comes back as 34.
    return static_cast<int16_t>(id % 1000);
}

void SetSpotID(int16_t spotId, int16_t newId)
{
    // The new number is resolved just like the old one, so the stored id has the form that later
    // look-ups search for.
    if (CSpot* spot = SpotOf(spotId))
        spot->SetResourceId(SpotId(newId));
}

void HighlightSpot(int16_t spotId)
{
    CSpot* spot = SpotOf(spotId);
    if (!spot)
        return;
    spot->SetHighlighted(true);
    // The application's flag is set only when the spot exists; UnhighlightSpot leaves it alone.
    if (CCoreApp* app = GetCoreApp())
        app->SetSpotHighlighting(true);
}

void UnhighlightSpot(int16_t spotId)
{
    if (CSpot* spot = SpotOf(spotId))
        spot->SetHighlighted(false);
}

int16_t IsSpotHighlighted(int16_t spotId)
{
    CSpot* spot = SpotOf(spotId);
    return spot && spot->IsHighlighted() ? 1 : 0;
}

// For an unknown spot the caller's rectangle keeps its old contents, so it should be initialised
// beforehand.
void GetSpotRect(int16_t spotId, CRect16* rect)
{
    CSpot* spot = SpotOf(spotId);
    if (!spot || !rect)
        return;
    // The reverse of NewSpot: a stored left edge of 74 with the origin at 64 gives 10 again.
    const SRect& r = spot->GetRect();
    *rect = CRect16(static_cast<int16_t>(r.left - OriginX()), static_cast<int16_t>(r.top - OriginY()),
                    static_cast<int16_t>(r.right - OriginX()), static_cast<int16_t>(r.bottom - OriginY()));
}

bool GetSpotScreenRect(int32_t spotId, SRect* rect)
{
    // The range is checked before narrowing; otherwise 65541 would wrap to 5 and find a different
    // spot.
    CSpot* spot = spotId >= INT16_MIN && spotId <= INT16_MAX ? SpotOf(static_cast<int16_t>(spotId)) : nullptr;
    if (!spot || !rect)
        return false;
    *rect = spot->GetRect();
    return true;
}

// An unknown spot gives 0, the same answer as a spot at the module's left edge.
int16_t GetSpotLeft(int16_t spotId)
{
    CSpot* spot = SpotOf(spotId);
    return spot ? static_cast<int16_t>(spot->GetRect().left - OriginX()) : 0;
}

int16_t GetSpotTop(int16_t spotId)
{
    CSpot* spot = SpotOf(spotId);
    return spot ? static_cast<int16_t>(spot->GetRect().top - OriginY()) : 0;
}

// Either pointer may be null when only one coordinate is wanted. Unlike GetSpotRect, this writes 0
// for an unknown spot.
void GetSpotOrigin(int16_t spotId, int16_t* x, int16_t* y)
{
    CSpot* spot = SpotOf(spotId);
    if (x)
        *x = spot ? static_cast<int16_t>(spot->GetRect().left - OriginX()) : 0;
    if (y)
        *y = spot ? static_cast<int16_t>(spot->GetRect().top - OriginY()) : 0;
}

void SetExitIconVisible(int16_t flag) { SetIconVisible(CControlBar::kExit, flag); }
void SetMiddleIconVisible(int16_t flag) { SetIconVisible(CControlBar::kMiddle, flag); }
void SetPrintIconVisible(int16_t flag) { SetIconVisible(CControlBar::kPrint, flag); }
