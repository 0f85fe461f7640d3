// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drawing layers: higher numbers draw above lower ones, and inside a layer
// an item added later draws above the items added before it. The layer
// list decides both the stacking of the items' engine animations and which
// item a click or the pointer lands on. It never owns the items.
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Core/CPoint16.h"
#include "Foundation/EWeakRef.h"
#include "Visual/EAnimationResourceCache.h"

class EVisualItem;

class EVisualLayer {
public:
    explicit EVisualLayer(int16_t number) : mNumber(number) {}

    int16_t GetNumber() const { return mNumber; }
    const std::vector<EVisualItem*>& Items() const { return mItems; }

    bool operator<(const EVisualLayer& other) const { return mNumber < other.mNumber; }
    bool operator==(const EVisualLayer& other) const { return mNumber == other.mNumber; }
    // The order of a sorted pointer list of layers.
    bool IsLess(const EVisualLayer* other) const { return mNumber < other->mNumber; }
    bool IsEqual(const EVisualLayer* other) const { return mNumber == other->mNumber; }

private:
    friend class EVisualLayerList;

    int16_t mNumber;
    std::vector<EVisualItem*> mItems;
};

class EVisualLayerList {
public:
    EVisualLayerList() = default;
    EVisualLayerList(const EVisualLayerList&) = delete;
    EVisualLayerList& operator=(const EVisualLayerList&) = delete;

    // The layer with that number, inserted in order when there is none.
    EVisualLayer& FindOrCreate(int16_t number);
    // The layer with that number, or null.
    EVisualLayer* Find(int16_t number);
    // Appends the item to the layer of its layer number, then restacks it.
    void AddItem(EVisualItem* item);
    // To the end of its layer; restacked when it was not last already.
    void BringToFront(EVisualItem* item);
    // An emptied layer is removed. An item in no layer changes nothing.
    void RemoveItem(EVisualItem* item);
    // Stacks the item below its successor (the next item of its layer, or
    // else the first item of the next higher layer, or on top) and
    // invalidates it.
    void RestackItem(EVisualLayer& layer, EVisualItem* item);
    // Every item of the layer, last to first.
    void RestackLayer(EVisualLayer& layer);
    // Every item of layer a into layer b (appended after b's own items).
    void MoveLayer(int16_t a, int16_t b);
    // The item a click at the point belongs to: a strict pass from the top,
    // then a loose one; null when no enabled item accepts it.
    EVisualItem* FindItemAt(CPoint16 point);

    bool IsEmpty() const { return mLayers.empty(); }
    // Ascending by number, no two of one number.
    const std::vector<std::unique_ptr<EVisualLayer>>& Layers() const { return mLayers; }

private:
    size_t IndexOf(int16_t number) const; // first index with number >= given
    EVisualItem* FirstItemAbove(int16_t number) const;

    std::vector<std::unique_ptr<EVisualLayer>> mLayers;
};

class EMouseOverHandler;

// What the visual layer keeps per module besides the directors: its layers,
// its hover state and its animation-resource cache. The module object owns
// one and makes it current while it is the current module; items reach
// their layers through it.
class EModuleVisuals {
public:
    EModuleVisuals() = default;
    EModuleVisuals(const EModuleVisuals&) = delete;
    EModuleVisuals& operator=(const EModuleVisuals&) = delete;

    EVisualLayerList mLayers;
    EVisualItem* mHoveredItem = nullptr;
    int32_t mNextHoverCheck = 1;
    int16_t mHoverInterval = 1;
    EMouseOverHandler* mMouseOverHandler = nullptr;
    // What the hover tracking's last hit test found, at which point and
    // scene generation: while the pointer rests there and the generation
    // stands, the layers are not asked again. A click forgets it.
    bool mHoverTested = false;
    CPoint16 mHoverTestPoint;
    uint32_t mHoverTestGeneration = 0;
    EVisualItem* mHoverTestFound = nullptr;
    EWeakRef<EVisualItem> mHoverTestHeld;
    // The hit tests the hover tracking ran (tests count them).
    uint32_t mHoverHitTests = 0;
    // Held images shared between the module's animations.
    EAnimationResourceCache mAnimationCache;

    // The current module's (null while no module object exists).
    static EModuleVisuals* Current();
    // Returns the previous one.
    static EModuleVisuals* SetCurrent(EModuleVisuals* visuals);
};

// The current module's layer walk and layer move.
EVisualItem* FindItemAt(CPoint16 point);
void MoveModuleLayer(int16_t a, int16_t b);

// Receives the hover events of the current module (the mouse-over help is
// one). Items that go away while hovered get Leave.
class EMouseOverHandler {
public:
    virtual ~EMouseOverHandler() = default;
    virtual void Enter(EVisualItem* item, CPoint16 point) = 0;
    virtual void Within(EVisualItem* item, CPoint16 point) = 0;
    virtual void Leave(EVisualItem* item) = 0;
    // The hovered item's help index changed (the help re-reads it).
    virtual void Reevaluate() {}
    // A click: a shown help bubble goes and the delay starts again.
    virtual void Restart() {}
};
