// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/EVisualItem.h"

#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/DisplayFaults.h"
#include "Engine/Display/Printing.h"
#include "Engine/Core/SceneGeneration.h"
#include "Engine/Display/SpotCalls.h"
#include "Visual/Base/EDirector.h"
#include "Visual/ECursorManager.h"
#include "Visual/EVisualLayer.h"

namespace {

// Items are created, restacked and destroyed while the module that holds
// their layer is current; anything else would touch another module's list.
void CheckModule(const EModuleVisuals* module, const char* operation)
{
    // An item in no layer has a null module and passes. The check only reports; the operation goes
    // on either way.
    if (display::kCallerChecks && module && module != EModuleVisuals::Current())
        display::ReportCallerFault(operation);
}

} // namespace

// Writes the number alone, without SetLayer's leaving and joining: MoveLayer moves the pointers
// between the layers itself.
void SetItemLayerNumber(EVisualItem* item, int16_t number) { item->mLayer = number; }

// The item starts in no layer. Joining one calls StackBefore, which is pure virtual here, so
// SetLayer must wait until the derived object is built.
EVisualItem::EVisualItem(EDirector* owner, int16_t visible) : mOwner(owner), mVisible(visible ? 1 : 0) {}

EVisualItem::~EVisualItem()
{
    CheckModule(mModule, "EVisualItem destroyed while its module is not current");
    // An item in no layer has no module of its own; the current one stands in, so that its hovered
    // item is not left pointing here.
    EModuleVisuals* visuals = mModule ? mModule : EModuleVisuals::Current();
    if (!visuals)
        return;
    if (mLayer != kNoLayer)
        visuals->mLayers.RemoveItem(this);
    if (visuals->mHoveredItem == this) {
        // The derived part is gone by now, so the handler may compare this pointer but must not
        // call the item's pure virtual methods.
        if (visuals->mMouseOverHandler)
            visuals->mMouseOverHandler->Leave(this);
        visuals->mHoveredItem = nullptr;
    }
}

void EVisualItem::MouseEnter(CPoint16 point)
{
    if (mOwner)
        mOwner->ItemMouseEnter(this, point);
}

void EVisualItem::MouseWithin(CPoint16 point)
{
    if (mOwner)
        mOwner->ItemMouseWithin(this, point);
}

void EVisualItem::MouseLeave()
{
    if (mOwner)
        mOwner->ItemMouseLeave(this);
}

void EVisualItem::Show(int16_t)
{
    // Hit tests read the flag; what the item shows is drawn anew anyway.
    if (mVisible != 1)
        display::BumpSceneGeneration();
    mVisible = 1;
}

void EVisualItem::Hide(int16_t)
{
    if (mVisible != 0)
        display::BumpSceneGeneration();
    mVisible = 0;
    EModuleVisuals* visuals = EModuleVisuals::Current();
    // The flag is cleared before the leave calls and mHoveredItem after them, so the owner finds
    // the item hidden yet still hovered.
    if (visuals && visuals->mHoveredItem == this) {
        MouseLeave();
        if (visuals->mMouseOverHandler)
            visuals->mMouseOverHandler->Leave(this);
        visuals->mHoveredItem = nullptr;
    }
}

void EVisualItem::Enable()
{
    if (mEnabled != 1)
        display::BumpSceneGeneration();
    mEnabled = 1;
}

// FindItemAt skips disabled items, hence the new generation. Unlike Hide, this leaves the hover
// state as it is.
void EVisualItem::Disable()
{
    if (mEnabled != 0)
        display::BumpSceneGeneration();
    mEnabled = 0;
}

int16_t EVisualItem::IsClickableAt(CPoint16 point, int16_t loose) { return HitTest(point, loose); }

int16_t EVisualItem::Click(CPoint16 point, int16_t modifiers)
{
    return mOwner ? mOwner->ItemClicked(point, this, modifiers) : int16_t{0};
}

void EVisualItem::Notify(int16_t code)
{
    if (mOwner)
        mOwner->ItemNotify(this, code);
}

void EVisualItem::Command(int16_t code, intptr_t parameter)
{
    if (mOwner)
        mOwner->Command(code, parameter);
}

void EVisualItem::SetHelpIndex(int16_t index)
{
    mHelpIndex = index;
    EModuleVisuals* visuals = EModuleVisuals::Current();
    if (visuals && visuals->mHoveredItem == this && visuals->mMouseOverHandler)
        visuals->mMouseOverHandler->Reevaluate();
}

int16_t EVisualItem::GetHelpIndex(int16_t& index) const
{
    index = mHelpIndex;
    return mHelpIndex != -1 ? 1 : 0;
}

// The order matters: RemoveItem finds the item by its layer number, so it runs before mLayer
// changes, and AddItem reads the new number, so it runs after. The item leaves the module it was
// in and joins the current one, which may be a different one.
void EVisualItem::SetLayer(int16_t n)
{
    if (n == mLayer)
        return;
    if (mLayer != kNoLayer) {
        CheckModule(mModule, "EVisualItem restacked while its module is not current");
        if (mModule)
            mModule->mLayers.RemoveItem(this);
    }
    mLayer = n;
    mModule = nullptr;
    if (n == kNoLayer)
        return;
    EModuleVisuals* visuals = EModuleVisuals::Current();
    if (!visuals) {
        // Without a module there is no layer to join; the item stays out.
        display::ReportCallerFault("EVisualItem put in a layer with no module object");
        mLayer = kNoLayer;
        return;
    }
    mModule = visuals;
    visuals->mLayers.AddItem(this);
}

void EVisualItem::BringToFront()
{
    if (mLayer == kNoLayer || !mModule)
        return;
    CheckModule(mModule, "EVisualItem restacked while its module is not current");
    mModule->mLayers.BringToFront(this);
}

void EVisualItem::SetBounds(const CRect16& rect)
{
    if (rect == mBounds)
        return;
    mBounds = rect;
    display::BumpSceneGeneration();
    UpdateClipping();
}

bool EVisualItem::IsHovered() const
{
    EModuleVisuals* visuals = EModuleVisuals::Current();
    return visuals && visuals->mHoveredItem == this;
}

bool EVisualItem::IsMouseOver()
{
    return HitTest(ECursorManager::CurrentMousePosition(), 0) != 0;
}

EVisualItem* GetAnimItem(CCorAnim* anim) { return static_cast<EVisualItem*>(GetAnimUserData(anim)); }

// For 3 and 10 the difference is -7, so sign becomes -1 and 7 is returned. The difference must fit
// in 16 bits.
int16_t SignedDistance(int16_t a, int16_t b, int16_t& sign)
{
    int16_t d = static_cast<int16_t>(a - b);
    if (d < 0) {
        sign = -1;
        return static_cast<int16_t>(b - a);
    }
    sign = 1;
    return d;
}

CRect16 RectFromPoints(CPoint16 p, CPoint16 q)
{
    return CRect16(p.x < q.x ? p.x : q.x, p.y < q.y ? p.y : q.y, p.x > q.x ? p.x : q.x, p.y > q.y ? p.y : q.y);
}

// Works from the sizes alone; where the rects lie does not enter. An inner 20 wide in an outer 100
// wide gets x = 0, 40 or 80, and one 120 wide gets -10 when centred. Each byte of the flags is
// compared as a whole, so an axis with no flag, or with two, keeps the default.
CPoint16 AlignmentOffset(const CRect16& inner, const CRect16& outer, uint16_t flags, CPoint16 defaultPoint)
{
    CPoint16 result = defaultPoint;
    int dx = outer.Width() - inner.Width();
    int dy = outer.Height() - inner.Height();
    switch (flags & 0xFF) {
    case kItemAlignLeft: result.x = 0; break;
    case kItemAlignCentreX: result.x = static_cast<int16_t>(dx / 2); break;
    case kItemAlignRight: result.x = static_cast<int16_t>(dx); break;
    default: break;
    }
    switch (flags & 0xFF00) {
    case kItemAlignTop: result.y = 0; break;
    case kItemAlignCentreY: result.y = static_cast<int16_t>(dy / 2); break;
    case kItemAlignBottom: result.y = static_cast<int16_t>(dy); break;
    default: break;
    }
    return result;
}

// From (0, 0) to (3, -5) ay is 5 and ax is 3, so the answer is 0. Equal distances count as
// horizontal, and two equal points give 1.
int16_t DirectionQuadrant(CPoint16 from, CPoint16 to)
{
    int dx = to.x - from.x;
    int dy = to.y - from.y;
    int ax = dx < 0 ? -dx : dx;
    int ay = dy < 0 ? -dy : dy;
    if (ay > ax)
        return dy < 0 ? 0 : 2;
    return dx < 0 ? 3 : 1;
}

bool PrintScreenRect(int16_t spotId, const CRect16& rect)
{
    NewSpot(spotId, &rect);
    const bool printed = PrintSpot(spotId);
    // The spot is temporary and goes whether or not the printing worked.
    DeleteSpot(spotId);
    return printed;
}
