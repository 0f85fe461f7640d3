// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything a screen shows is a visual item: a picture, a button, a line
// of text, a help bubble. An item belongs to an owner director, to which it
// passes every mouse event, notification and command it does not handle,
// and lives in a drawing layer of the current module.
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"
#include "Visual/Base/EEventSource.h"

class CCorAnim;
class EDirector;
class EModuleVisuals;

// Layer number of an item that is in no layer.
inline constexpr int16_t kNoLayer = -3;

// Notification codes items pass to Notify.
enum : int16_t {
    kNotifyClipChanged = 1001, // re-apply clipping
    kNotifyMoved = 1002,       // the picture moved (to the owner only when asked)
    kNotifyRedraw = 1003,      // redraw the item's area
};

// The answers of the waits that a click may cut short (WaitUntilDoneOrAbort
// of the animations and the sound players).
enum : int16_t {
    kWaitGaveUp = -1, // a close, the wait's bound, or what it waited on went away
    kWaitEnded = 0,   // it ended by itself (or never runs to an end)
    kWaitClicked = 1, // a click cut it short
};

// Show and hide modes.
enum : int16_t {
    kShowPlain = 0,
    kShowDissolve = 1,
    kShowIris = 2,
};

class EVisualItem : public EEventSource {
public:
    EVisualItem(EDirector* owner, int16_t visible);
    // Leaves its layer; when hovered, the mouse-over handler gets Leave and
    // the hovered item is cleared (the dying item gets no MouseLeave).
    ~EVisualItem() override;
    EVisualItem(const EVisualItem&) = delete;
    EVisualItem& operator=(const EVisualItem&) = delete;

    // Applies the bounds and the item's own clipping to what it shows.
    virtual void UpdateClipping() = 0;
    virtual void MouseEnter(CPoint16 point);
    virtual void MouseWithin(CPoint16 point);
    virtual void MouseLeave();
    // Places what the item shows directly below the given item's, or on top
    // of everything when it is null.
    virtual void StackBefore(EVisualItem* item) = 0;
    virtual void Show(int16_t mode);
    // When hovered: MouseLeave, the handler's Leave, and no hovered item.
    virtual void Hide(int16_t mode);
    virtual CPoint16 GetLocation() = 0;
    virtual void Invalidate() = 0;
    // Runs engine ticks until the item's pending motion has finished; the
    // final motion state: 1 when it has finished, 0 when the wait gave up
    // first (a close, its bound, or the item went away meanwhile), -1 for
    // a motion that never finishes.
    virtual int16_t WaitUntilDone() = 0;
    virtual void Enable();
    virtual void Disable();
    // Whether visible pixels lie under the point (loose: within a small
    // neighbourhood).
    virtual int16_t HitTest(CPoint16 point, int16_t loose) = 0;
    // HitTest; items that must never catch clicks answer 0.
    virtual int16_t IsClickableAt(CPoint16 point, int16_t loose);
    virtual void AddScanTarget(CPoint16 offset, int16_t code) = 0;
    // The owner's ItemClicked(point, this, modifiers); 0 without an owner.
    virtual int16_t Click(CPoint16 point, int16_t modifiers);
    // The owner's ItemNotify(this, code).
    virtual void Notify(int16_t code);
    // The owner's Command(code, parameter).
    virtual void Command(int16_t code, intptr_t parameter);
    // The engine animation that shows the item, which other items' pictures
    // stack against (animations and graphic texts); null for others.
    virtual CCorAnim* GetStackingAnim() const { return nullptr; }

    bool IsVisible() const { return mVisible != 0; }
    bool IsEnabled() const { return mEnabled != 0; }
    int16_t GetLayer() const { return mLayer; }
    EDirector* GetOwner() const { return mOwner; }
    // A group of radio buttons or an inventory item takes over the items it
    // holds; null leaves the item without an owner.
    void SetOwner(EDirector* owner) { mOwner = owner; }
    const CRect16& GetBounds() const { return mBounds; }

    // When hovered and the handler gives help, the help is re-evaluated.
    void SetHelpIndex(int16_t index);
    // 1 when the item has a help index (written to index).
    int16_t GetHelpIndex(int16_t& index) const;
    // Moves the item to layer n of the current module (nothing when it is
    // there already).
    void SetLayer(int16_t n);
    // To the top of its layer.
    void BringToFront();
    // A changed rect is stored and UpdateClipping called.
    void SetBounds(const CRect16& rect);
    bool HasCustomBounds() const { return mBounds != kScreenRect; }
    // The current module's hovered item.
    bool IsHovered() const;
    // HitTest (strict) at the cursor manager's pointer position.
    bool IsMouseOver();

protected:
    EDirector* mOwner;
    int16_t mLayer = kNoLayer;
    int16_t mHelpIndex = -1;
    int16_t mVisible;
    int16_t mEnabled = 1;
    CRect16 mBounds = kScreenRect;

private:
    friend void SetItemLayerNumber(EVisualItem* item, int16_t number);

    // The module whose layers hold the item (debug check that it is the
    // current one whenever the item is restacked or destroyed).
    EModuleVisuals* mModule = nullptr;
};

// The item an engine animation shows, or null. Items that show through an
// engine animation store themselves as its user data, as an EVisualItem*.
EVisualItem* GetAnimItem(CCorAnim* anim);

// Helpers of the whole layer.

// |a - b|, with sign -1 when a - b is negative and 1 otherwise.
int16_t SignedDistance(int16_t a, int16_t b, int16_t& sign);
// The rect (min x, min y, max x, max y) of two points.
CRect16 RectFromPoints(CPoint16 p, CPoint16 q);
// Item alignment flags (low byte x, high part y). Not the text alignment
// flags: there 2 and 4 mean the other way round.
enum EItemAlign : uint16_t {
    kItemAlignLeft = 1,
    kItemAlignCentreX = 2,
    kItemAlignRight = 4,
    kItemAlignTop = 256,
    kItemAlignCentreY = 512,
    kItemAlignBottom = 1024,
};
// The offset that places a rect of inner's size inside outer.
CPoint16 AlignmentOffset(const CRect16& inner, const CRect16& outer, uint16_t flags, CPoint16 defaultPoint);
// 0 up, 1 right, 2 down, 3 left.
int16_t DirectionQuadrant(CPoint16 from, CPoint16 to);
// Prints the screen area under the rect through a temporary engine spot;
// false when no print job could be started.
bool PrintScreenRect(int16_t spotId, const CRect16& rect);
