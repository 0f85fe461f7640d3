// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/EVisualLayer.h"

#include <algorithm>

#include "Engine/Core/SceneGeneration.h"
#include "Visual/EVisualItem.h"

namespace {
// Keeps a module's items in numbered layers and turns that order into engine stacking and click
// targets. Adding, raising or moving an item changes the vectors first and restacks afterwards,
// because an item is stacked against its successor in the list. Lookups go through IndexOf, which
// needs the layers ascending by number, and removal also needs each item's own number to match the
// layer that holds it. Changes raise the scene generation, so that a remembered hover test is not
// used after them.
EModuleVisuals* gCurrentVisuals = nullptr;
}

EModuleVisuals* EModuleVisuals::Current() { return gCurrentVisuals; }

// Hands back the previous module so that a caller can restore it. After a real change other layers
// are hit-tested, hence the new generation.
EModuleVisuals* EModuleVisuals::SetCurrent(EModuleVisuals* visuals)
{
    EModuleVisuals* previous = gCurrentVisuals;
    gCurrentVisuals = visuals;
    if (visuals != previous)
        display::BumpSceneGeneration();
    return previous;
}

// With layers 1, 3 and 7, number 3 gives index 1, 4 gives 2 and 9 gives 3, the size. Callers
// therefore check both the bound and the number found.
size_t EVisualLayerList::IndexOf(int16_t number) const
{
    auto it = std::lower_bound(mLayers.begin(), mLayers.end(), number,
                               [](const std::unique_ptr<EVisualLayer>& l, int16_t n) { return l->mNumber < n; });
    return static_cast<size_t>(it - mLayers.begin());
}

EVisualLayer* EVisualLayerList::Find(int16_t number)
{
    size_t i = IndexOf(number);
    return i < mLayers.size() && mLayers[i]->mNumber == number ? mLayers[i].get() : nullptr;
}

EVisualLayer& EVisualLayerList::FindOrCreate(int16_t number)
{
    size_t i = IndexOf(number);
    if (i < mLayers.size() && mLayers[i]->mNumber == number)
        return *mLayers[i];
    mLayers.insert(mLayers.begin() + static_cast<std::ptrdiff_t>(i), std::make_unique<EVisualLayer>(number));
    return *mLayers[i];
}

EVisualItem* EVisualLayerList::FirstItemAbove(int16_t number) const
{
    // The walk starts at the layer itself when it exists, so the test for a greater number skips
    // it; empty layers are passed over.
    for (size_t i = IndexOf(static_cast<int16_t>(number)); i < mLayers.size(); ++i) {
        if (mLayers[i]->mNumber > number && !mLayers[i]->mItems.empty())
            return mLayers[i]->mItems.front();
    }
    return nullptr;
}

void EVisualLayerList::AddItem(EVisualItem* item)
{
    EVisualLayer& layer = FindOrCreate(item->GetLayer());
    layer.mItems.push_back(item);
    RestackItem(layer, item);
}

void EVisualLayerList::BringToFront(EVisualItem* item)
{
    EVisualLayer* layer = Find(item->GetLayer());
    if (!layer)
        return;
    auto& items = layer->mItems;
    auto it = std::find(items.begin(), items.end(), item);
    if (it == items.end() || it + 1 == items.end())
        return;
    items.erase(it);
    items.push_back(item);
    RestackItem(*layer, item);
}

void EVisualLayerList::RemoveItem(EVisualItem* item)
{
    size_t i = IndexOf(item->GetLayer());
    if (i >= mLayers.size() || mLayers[i]->mNumber != item->GetLayer())
        return;
    auto& items = mLayers[i]->mItems;
    auto it = std::find(items.begin(), items.end(), item);
    if (it == items.end())
        return;
    items.erase(it);
    // The items reference points into the layer, so it must not be used once the layer is erased.
    if (items.empty())
        mLayers.erase(mLayers.begin() + static_cast<std::ptrdiff_t>(i));
    display::BumpSceneGeneration();
}

void EVisualLayerList::RestackItem(EVisualLayer& layer, EVisualItem* item)
{
    auto& items = layer.mItems;
    auto it = std::find(items.begin(), items.end(), item);
    EVisualItem* successor = nullptr;
    if (it != items.end() && it + 1 != items.end())
        successor = *(it + 1);
    else
        successor = FirstItemAbove(layer.mNumber);
    item->StackBefore(successor);
    item->Invalidate();
    display::BumpSceneGeneration();
}

void EVisualLayerList::RestackLayer(EVisualLayer& layer)
{
    EVisualItem* successor = FirstItemAbove(layer.mNumber);
    // Going from the top down, each item is placed below one that already has its final place: for
    // A, B, C the order is C, B, A.
    for (auto it = layer.mItems.rbegin(); it != layer.mItems.rend(); ++it) {
        (*it)->StackBefore(successor);
        (*it)->Invalidate();
        successor = *it;
    }
    display::BumpSceneGeneration();
}

// The item sets its own layer number; the list only moves pointers.
void SetItemLayerNumber(EVisualItem* item, int16_t number);

void EVisualLayerList::MoveLayer(int16_t a, int16_t b)
{
    if (a == b)
        return;
    size_t ia = IndexOf(a);
    if (ia >= mLayers.size() || mLayers[ia]->mNumber != a)
        return;
    // The layer leaves the list first, so neither Find(b) nor the search for a successor meets it.
    // Moving 1 to 4 among 1, 3, 5 leaves 3, 5; index 1 then gives 3, 4, 5.
    std::unique_ptr<EVisualLayer> moved = std::move(mLayers[ia]);
    mLayers.erase(mLayers.begin() + static_cast<std::ptrdiff_t>(ia));
    if (EVisualLayer* target = Find(b)) {
        for (EVisualItem* item : moved->mItems) {
            SetItemLayerNumber(item, b);
            target->mItems.push_back(item);
            RestackItem(*target, item);
        }
        return;
    }
    moved->mNumber = b;
    for (EVisualItem* item : moved->mItems)
        SetItemLayerNumber(item, b);
    size_t ib = IndexOf(b);
    mLayers.insert(mLayers.begin() + static_cast<std::ptrdiff_t>(ib), std::move(moved));
    RestackLayer(*mLayers[ib]);
}

EVisualItem* EVisualLayerList::FindItemAt(CPoint16 point)
{
    // The strict pass covers all layers before the loose one starts, so an exact hit low down wins
    // over a near miss higher up.
    for (int16_t loose = 0; loose <= 1; ++loose) {
        for (auto layer = mLayers.rbegin(); layer != mLayers.rend(); ++layer) {
            const auto& items = (*layer)->mItems;
            for (auto it = items.rbegin(); it != items.rend(); ++it) {
                if ((*it)->IsEnabled() && (*it)->IsClickableAt(point, loose))
                    return *it;
            }
        }
    }
    return nullptr;
}

EVisualItem* FindItemAt(CPoint16 point)
{
    EModuleVisuals* visuals = EModuleVisuals::Current();
    return visuals ? visuals->mLayers.FindItemAt(point) : nullptr;
}

void MoveModuleLayer(int16_t a, int16_t b)
{
    if (EModuleVisuals* visuals = EModuleVisuals::Current())
        visuals->mLayers.MoveLayer(a, b);
}
