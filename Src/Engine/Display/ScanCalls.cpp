// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/ScanCalls.h"

#include <memory>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/ModuleJumpTable.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Display/CControlBar.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/CScanList.h"
#include "Engine/Display/CSpriteHash.h"
#include "Engine/Display/SpotFormat.h"
#include "Platform/Trace.h"

namespace {

// Carries flat 16-bit calls to the scan list of the current display engine. The list is looked up
// anew on each call, so without an engine or list a call does nothing or returns a fallback such
// as -1 or 0. The adding calls build an item and pass it through one helper, which gives it to the
// list. Stopping and restarting uses two separate states on the application object: a block, which
// remembers whether scanning ran, and a suspension. Both switch the list first and then tell the
// module through its state callback.
CScanList* List()
{
    CDisplayEngine* display = CDisplayEngine::Current();
    return display ? display->GetScanList() : nullptr;
}

// Takes ownership of the item: the list receives it, or, when there is no list, it is destroyed on
// return and the caller gets -1.
int16_t Add(int16_t index, std::unique_ptr<CScanItem> item)
{
    CScanList* list = List();
    return list ? static_cast<int16_t>(list->AddItem(std::move(item), index)) : -1;
}

// A module without a descriptor or a state function is simply not told.
void CallState(int32_t code)
{
    CCoreApp* app = GetCoreApp();
    ModuleJumpTable* d = app ? app->GetModuleDescriptor() : nullptr;
    if (d && d->state)
        d->state(code);
}

} // namespace

// `hide` counts only when it is exactly 1, so 2 or -1 leaves the flag off, while any non-zero
// `enabled` sets its flag. The other adding calls read the two the same way.
int16_t AddScanPointItem(int16_t index, int16_t x, int16_t y, int16_t hide, int16_t enabled)
{
    CCoreApp* app = GetCoreApp();
    // Module coordinates become screen coordinates: with the module origin at (64, 32), the point
    // (10, 20) is stored as (74, 52).
    const SPoint p{x + (app ? app->GetModuleOriginX() : 0), y + (app ? app->GetModuleOriginY() : 0)};
    return Add(index, std::make_unique<CScanPointItem>(p, hide == 1, enabled != 0));
}

int16_t AddScanAnimItem(int16_t index, CCorAnim* anim, int16_t dx, int16_t dy, int16_t hide, int16_t enabled)
{
    // A null animation is refused before an item is built, so the list stays as it was.
    if (!anim)
        return -1;
    return Add(index, std::make_unique<CScanAnimItem>(anim, SPoint{dx, dy}, hide == 1, enabled != 0));
}

int16_t AddScanSpotItem(int16_t index, int16_t spotId, int16_t dx, int16_t dy, int16_t hide, int16_t enabled)
{
    // The unsigned cast keeps high ids positive: a 16-bit value of -25536 becomes 40000.
    const int32_t id = static_cast<uint16_t>(ResolveResourceId(spotId, restag::kSPT));
    return Add(index, std::make_unique<CScanSpotItem>(id, SPoint{dx, dy}, hide == 1, enabled != 0));
}

int16_t AddScanStaticItem(int16_t index, int16_t number, int16_t dx, int16_t dy, int16_t hide, int16_t enabled)
{
    // The caller counts from 1 and the item from 0, so number 1 is passed on as 0.
    return Add(index, std::make_unique<CScanStaticItem>(number - 1, SPoint{dx, dy}, hide == 1, enabled != 0));
}

int16_t AddScanTextItem(int16_t index, CText* text, int16_t dx, int16_t dy, int16_t hide, int16_t enabled)
{
    if (!text)
        return -1;
    return Add(index, std::make_unique<CScanTextItem>(text, SPoint{dx, dy}, hide == 1, enabled != 0));
}

int16_t AddScanIconItems()
{
    CDisplayEngine* display = CDisplayEngine::Current();
    if (!display)
        return -1;
    int16_t last = -1;
    for (int i = 0; i < CControlBar::kCount; ++i) {
        // Index -1 appends, so the items follow the order of the icons. The index given back is
        // recorded for each icon, because AddScanPlaceholder looks up the first one later.
        last = Add(-1, std::make_unique<CScanIconItem>(&display->GetControlBar().Get(i), SPoint{-10, -10}, true, true));
        display->SetIconScanItem(i, last);
    }
    return last;
}

int16_t AddScanPlaceholder()
{
    CDisplayEngine* display = CDisplayEngine::Current();
    CScanList* list = List();
    if (!display || !list)
        return -1;
    // The position comes from the index recorded for icon 0 by AddScanIconItems, so the icon items
    // must be added first.
    return static_cast<int16_t>(list->InsertAfter(std::make_unique<CScanPlaceholder>(), display->GetIconScanItem(0)));
}

void SetScanItemEnabled(int16_t index, int16_t flag)
{
    if (CScanList* list = List())
        if (CScanItem* item = list->GetItem(index))
            item->SetEnabled(flag != 0);
}

void ClearScanItems()
{
    if (CScanList* list = List())
        list->ClearAll();
}

void SetScanHighlightSprite(int16_t spriteId, int16_t dx, int16_t dy)
{
    CDisplayEngine* display = CDisplayEngine::Current();
    CScanList* list = List();
    if (!display || !list)
        return;
    CSpriteHash* table = display->GetSpriteTable();
    CSprite* sprite = nullptr;
    if (table) {
        // A sprite that can't be found is replaced by sprite 1. Without a sprite table the pointer
        // stays null and is passed to the list that way.
        sprite = table->GetSprite(static_cast<uint16_t>(ResolveResourceId(spriteId, restag::kSPR)), true);
        if (!sprite)
            sprite = table->GetSprite(1, true);
    }
    list->SetHighlightSprite(sprite, dx, dy);
}

void SetScanHighlightColors(const uint8_t* table)
{
    if (CScanList* list = List())
        list->SetHighlightColors(table, kScanColorBase);
}

void SetScanEndCallback(void (*callback)())
{
    if (CScanList* list = List())
        list->SetEndCallback(callback);
}

int16_t IsScanning()
{
    CScanList* list = List();
    return list && list->IsActive() ? 1 : 0;
}

int32_t GetScanRate()
{
    CScanList* list = List();
    return list ? static_cast<int32_t>(list->GetDwell()) : 0;
}

int16_t GetCurrentScanItem()
{
    CScanList* list = List();
    return list ? static_cast<int16_t>(list->GetCurrent()) : -1;
}

int16_t GetScanOption()
{
    CScanList* list = List();
    return list && list->GetContinue() ? 1 : 0;
}

void SetScanning(int16_t flag)
{
    CCoreApp* app = GetCoreApp();
    CScanList* list = List();
    if (!app || !list)
        return;
    if (!flag) {
        // A second block keeps what the first one remembered.
        if (app->IsScanningBlocked())
            return;
        // Read before the list is stopped, since the block must remember the state from before it.
        const bool running = list->IsActive();
        if (running) {
            list->SetActive(false);
            CallState(kScanningOff);
        }
        // The block is set even when scanning was not running; lifting it then starts nothing.
        app->SetScanningBlocked(true, running);
        return;
    }
    // Without a block there is nothing to lift, so a TRUE flag alone can't start scanning.
    if (!app->IsScanningBlocked())
        return;
    // Must be read before the next call, which overwrites the remembered state with false.
    const bool wasRunning = app->ScanningWasActive();
    app->SetScanningBlocked(false, false);
    if (wasRunning) {
        list->SetActive(true);
        CallState(kScanningOn);
    }
}

void SuspendScanning()
{
    CCoreApp* app = GetCoreApp();
    CScanList* list = List();
    // Only scanning that is switched on in the preferences, unblocked and running can be
    // suspended. Suspension is a flag and not a count, so one ResumeScanning ends it.
    if (app && list && app->GetUserPrefs().ScanningOn() && !app->IsScanningBlocked() && list->IsActive()) {
        list->SetActive(false);
        app->SetScanningSuspended(true);
        CallState(kScanningOff);
        return;
    }
    platform::Trace("WARNING: SuspendScanning() called while scanning not active!");
}

void ResumeScanning()
{
    CCoreApp* app = GetCoreApp();
    CScanList* list = List();
    if (app && list && app->IsScanningSuspended()) {
        list->SetActive(true);
        // Cleared before the module is told, so its callback already finds the suspension over.
        app->SetScanningSuspended(false);
        CallState(kScanningOn);
        return;
    }
    platform::Trace("WARNING: ResumeScanning() called w/out first suspending scanning, or there are mismatched "
                    "Suspend/Resume calls");
}
