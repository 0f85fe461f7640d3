// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/CScanItem.h"

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/ModuleJumpTable.h"
#include "Engine/Display/CCorAnim.h"
#include "Engine/Display/CControlBar.h"
#include "Engine/Display/CCorIcon.h"
#include "Engine/Display/CCorStatic.h"
#include "Engine/Display/CCorStaticAry.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/CSpot.h"
#include "Engine/Display/CSpotList.h"
#include "Engine/Display/CSprite.h"
#include "Engine/Display/CSpriteHash.h"
#include "Engine/Display/CText.h"
#include "Engine/Display/SpotFormat.h"

namespace {

// Answers, for each kind of scan target, whether it can be highlighted, where the highlight goes
// and what selecting it does. Spots and statics are looked up through the current display on each
// call, while icons, anims and texts are reached through stored pointers. Activation mostly ends
// in a callback of the module's jump table, and a missing display, table or target makes it do
// nothing. CScanList::Select asks for the point first and then calls Activate.
ModuleJumpTable* Descriptor()
{
    CCoreApp* app = GetCoreApp();
    return app ? app->GetModuleDescriptor() : nullptr;
}

CSpot* FindSpot(int32_t id)
{
    CDisplayEngine* display = CDisplayEngine::Current();
    CSpotList* spots = display ? display->GetSpotList() : nullptr;
    return spots ? spots->Find(id) : nullptr;
}

CCorStatic* FindStatic(int32_t index)
{
    CDisplayEngine* display = CDisplayEngine::Current();
    CCorStaticAry* statics = display ? display->GetStaticArray() : nullptr;
    return statics ? statics->GetItem(index) : nullptr;
}

// A sprite's middle relative to the point it is drawn at.
SPoint SpriteMiddle(const CSprite* sprite)
{
    // A sprite 40 wide with its origin at x 10 reaches from 10 left to 30 right of its drawing
    // point, so its middle is 20 - 10 = 10 to the right.
    const SPoint origin = sprite->GetSpriteOrigin();
    return {sprite->GetSpriteWidth() / 2 - origin.x, sprite->GetSpriteHeight() / 2 - origin.y};
}

// The module switch runs after the selection (the engine defers it while
// the press is being handled): the list is not deleted under its walk.
void JumpToModule(int32_t module)
{
    if (CCoreApp* app = GetCoreApp()) {
        app->ExitModule(true);
        app->GoToModule(module, true);
    }
}

} // namespace

bool CScanIconItem::IsAvailable() const { return IsEnabled() && mIcon && mIcon->IsVisible(); }

SPoint CScanIconItem::GetPoint() const
{
    if (!mIcon)
        return {0, 0};
    const SPoint p = mIcon->GetPosition();
    const CSprite* sprite = mIcon->GetNormalSprite();
    if (!sprite)
        return p;
    // Takes the icon's position as the sprite's top left corner, so the origin plays no part here,
    // unlike for anims and statics.
    return {p.x + sprite->GetSpriteWidth() / 2 + mOffset.x, p.y + sprite->GetSpriteHeight() / 2 + mOffset.y};
}

void CScanIconItem::Activate()
{
    CDisplayEngine* display = CDisplayEngine::Current();
    CCoreApp* app = GetCoreApp();
    if (!display || !app || !mIcon)
        return;
    // The icon is recognised by its address in the control bar. An icon that is neither exit nor
    // print does nothing when selected.
    if (mIcon == &display->GetControlBar().Get(CCoreDisplayPort::kExitIcon)) {
        display->ShowIconPressed(CCoreDisplayPort::kExitIcon, true);
        display->DrawDirty();
        // Leaving may have to wait until the current press is handled, so the callback captures
        // nothing and fetches the app again when it runs.
        app->RunOrDefer([](int32_t) {
            if (CCoreApp* a = GetCoreApp())
                a->GoBack();
        }, 0);
    } else if (mIcon == &display->GetControlBar().Get(CCoreDisplayPort::kPrintIcon)) {
        display->ShowIconPressed(CCoreDisplayPort::kPrintIcon, true);
        display->DrawDirty();
        if (ModuleJumpTable* d = Descriptor(); d && d->print)
            d->print();
        // The print callback has returned by now, so the pressed look, drawn before the call, can
        // be taken back.
        display->ShowIconPressed(CCoreDisplayPort::kPrintIcon, false);
    }
}

void CScanPointItem::Activate()
{
    // The callback gets no coordinates; CScanList::Select has already given the point to the app
    // through SetLastClick.
    if (ModuleJumpTable* d = Descriptor(); d && d->scanPoint)
        d->scanPoint(3);
}

bool CScanAnimItem::IsAvailable() const { return IsEnabled() && mAnim && mAnim->GetSprite(); }

SPoint CScanAnimItem::GetPoint() const
{
    if (!mAnim)
        return {0, 0};
    const SPoint p{mAnim->GetX(), mAnim->GetY()};
    const CSprite* sprite = mAnim->GetSprite();
    if (!sprite)
        return p;
    const SPoint m = SpriteMiddle(sprite);
    return {p.x + m.x + mOffset.x, p.y + m.y + mOffset.y};
}

void CScanAnimItem::Activate()
{
    ModuleJumpTable* d = Descriptor();
    if (!d || !d->animClick || !mAnim)
        return;
    // An anim that has lost its sprite has no sprite id to ask for, so 2 is used in its place.
    d->animClick(mAnim, SpriteLocalIndex(mAnim->GetSprite() ? mAnim->GetSpriteId() : 2));
}

bool CScanSpotItem::IsAvailable() const { return IsEnabled() && FindSpot(mSpotId); }

SPoint CScanSpotItem::GetPoint() const
{
    // The spot is found anew on each call, so one that has gone gives {0, 0} here and one that
    // came back under the same id works again.
    const CSpot* spot = FindSpot(mSpotId);
    if (!spot)
        return {0, 0};
    const SRect& r = spot->GetRect();
    return {r.left + r.Width() / 2 + mOffset.x, r.top + r.Height() / 2 + mOffset.y};
}

void CScanSpotItem::Activate()
{
    CSpot* spot = FindSpot(mSpotId);
    if (!spot)
        return;
    // A jump takes precedence: a spot with a jump module never runs its click action from here.
    if (spot->GetJumpModule() != 0) {
        if (CCoreApp* app = GetCoreApp())
            app->RunOrDefer(&JumpToModule, spot->GetJumpModule());
        return;
    }
    SpotClickAction action = spot->GetClickAction();
    if (!action || !spot->IsEnabled())
        return;
    int32_t id = spot->GetResourceId();
    // The cast through uint16_t undoes the sign that the 16-bit call gives to large ids. If 40012
    // comes back unchanged it is -25524 as an int16_t; the cast restores 40012, and % 1000 then
    // gives 12 instead of -524.
    if (CResourceHost* host = GetResourceHost())
        id = static_cast<uint16_t>(host->RemapResourceId(static_cast<int16_t>(id), restag::kSPT, 0));
    action(static_cast<int16_t>(id % 1000));
}

bool CScanStaticItem::IsAvailable() const
{
    const CCorStatic* s = FindStatic(mIndex);
    return s && IsEnabled() && s->GetSprite();
}

SPoint CScanStaticItem::GetPoint() const
{
    const CCorStatic* s = FindStatic(mIndex);
    if (!s)
        return {0, 0};
    // The offset is added before the sprite is looked at, so it counts even for a static without
    // one.
    SPoint p{s->GetX() + mOffset.x, s->GetY() + mOffset.y};
    if (const CSprite* sprite = s->GetSprite()) {
        const SPoint m = SpriteMiddle(sprite);
        p.x += m.x;
        p.y += m.y;
    }
    return p;
}

void CScanStaticItem::Activate()
{
    ModuleJumpTable* d = Descriptor();
    CCorStatic* s = FindStatic(mIndex);
    if (!d || !d->staticClick || !s)
        return;
    d->staticClick(s, SpriteLocalIndex(s->GetSprite() ? s->GetSpriteId() : 2));
}

bool CScanTextItem::IsAvailable() const { return IsEnabled() && mText && mText->CountWords() > 0; }

SPoint CScanTextItem::GetPoint() const
{
    if (!mText)
        return {0, 0};
    const SRect bounds = mText->GetBounds();
    // The chosen rectangle is relative to the text's bounds. With bounds.left 100 and a bullet at
    // left 5, 20 wide, the x is 100 + 5 + 10 = 115 before the offset.
    const SRect& target = mText->HasBullet() ? mText->GetBulletRect() : mText->GetLineExtent();
    return {bounds.left + target.left + target.Width() / 2 + mOffset.x,
            bounds.top + target.top + target.Height() / 2 + mOffset.y};
}

void CScanTextItem::Activate()
{
    ModuleJumpTable* d = Descriptor();
    // Repeats the word test of IsAvailable, because the text may have been emptied since it was
    // highlighted.
    if (d && d->textClick && mText && mText->CountWords() > 0)
        d->textClick(mText, 0);
}
