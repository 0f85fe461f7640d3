// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/CircuitPartInventory.h"

#include <memory>
#include <vector>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/EResourceHolder.h"
#include "Engine/Core/ResourceCalls.h"
#include "Foundation/DataReader.h"
#include "Platform/Trace.h"
#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Parts/CircuitFloater.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Visual/InventoryItem.h"
#include "Visual/SelectActiveGroupButton.h"

namespace {

// Runs the parts bin beside the board: it turns an inventory list into supplies, sorts them under
// category buttons and scrolls through them. LoadList clears the old content, adds a supply for
// each usable entry and then enables the buttons whose groups have content. Work on supplies and
// items goes through small visitor classes that search, switch pictures or centre the piles. Parts
// and floaters read from board records are drawn from a matching pile, or from a temporary supply
// that is gone once the object is placed. The scroll buttons are refreshed after changes of
// content, group or layout.
CircuitPartInventory* gInstance = nullptr;

// The command an inventory drops.
constexpr int16_t kCmdIgnored = 102;

// The layout beside the board.
const CRect16 kWindow(76, 73, 177, 249);
// Narrower than the window but with the same middle, x 126 in whole numbers, so centred piles fall
// inside it.
const CRect16 kClipArea(93, 73, 159, 249);
constexpr int16_t kScrollStep = 20;
constexpr int16_t kScrollStepDelay = 6;
constexpr int16_t kHideEmptySupplies = 1;
constexpr CPoint16 kUpButtonAt(92, 57);
constexpr CPoint16 kDownButtonAt(92, 250);
constexpr int16_t kUpImage = 19;
constexpr int16_t kDownImage = 20;
constexpr int16_t kArrowWidth = 67;
constexpr int16_t kArrowHeight = 16;
constexpr int16_t kButtonLayer = 5;
constexpr int32_t kRepeatDelay = 5;
constexpr int32_t kRepeatInterval = 5;
constexpr int16_t kCategoryImage = 11;
constexpr int16_t kCategoryWidth = 79;
constexpr int16_t kCategoryX = 5;
// Indexed by category, which is also the group id of the supplies shown under that button.
constexpr int16_t kCategoryY[kCategoryCount] = {59, 84, 108, 132, 156, 180, 204, 228};
// The category buttons' slide up before a clear.
constexpr int16_t kSlideStep = 9;
constexpr int16_t kSlideSteps = 2;
constexpr uint32_t kSlideWait = 6;

// Finds the first part supply with a matching signature and stops the walk there; found stays null
// when there is none. With onlyNonEmpty set, an empty pile is passed over and the search goes on.
class CircuitPartSupplyLocater : public EIterator<InventoryItemSupply*> {
public:
    CircuitPartSupplyLocater(const SCircuitPartSignature& signature, int16_t onlyNonEmpty)
        : mSignature(signature), mOnlyNonEmpty(onlyNonEmpty)
    {
    }
    void Visit(InventoryItemSupply* supply) override
    {
        auto* parts = dynamic_cast<CircuitPartSupply*>(supply);
        if (parts && parts->GetSignature().Matches(mSignature) && !(mOnlyNonEmpty && parts->IsEmpty())) {
            found = parts;
            Stop();
        }
    }
    CircuitPartSupply* found = nullptr;

private:
    SCircuitPartSignature mSignature;
    int16_t mOnlyNonEmpty;
};

// Part piles and floater piles share one list, so the cast sorts out the floater piles before ids
// are compared.
class CircuitFloaterSupplyLocater : public EIterator<InventoryItemSupply*> {
public:
    explicit CircuitFloaterSupplyLocater(int16_t id) : mId(id) {}
    void Visit(InventoryItemSupply* supply) override
    {
        auto* floaters = dynamic_cast<CircuitFloaterSupply*>(supply);
        if (floaters && floaters->GetId() == mId) {
            found = floaters;
            Stop();
        }
    }
    CircuitFloaterSupply* found = nullptr;

private:
    int16_t mId;
};

// Sets the flag that supplies hand to the parts they make later; floater piles have no schematic
// form and fail the cast.
class SupplySchematicFlagUpdater : public EIterator<InventoryItemSupply*> {
public:
    explicit SupplySchematicFlagUpdater(int16_t flag) : mFlag(flag) {}
    void Visit(InventoryItemSupply* supply) override
    {
        if (auto* parts = dynamic_cast<CircuitPartSupply*>(supply))
            parts->SetSchematicFlag(mFlag);
    }

private:
    int16_t mFlag;
};

// Switches parts that already exist, which a change of the supply's flag alone would not redraw.
class CircuitBinPartImageUpdater : public EIterator<InventoryItem*> {
public:
    explicit CircuitBinPartImageUpdater(int16_t flag) : mFlag(flag) {}
    void Visit(InventoryItem* item) override
    {
        if (CircuitBinPart* part = GetBinPart(item)) {
            if (mFlag)
                part->ShowSchematic();
            else
                part->ShowReal();
        }
    }

private:
    int16_t mFlag;
};

// Every supply across the middle of the window: laid out from the window's
// left edge, the piles would lie partly outside the clip area, which hides
// their parts.
class SupplyCentrer : public EIterator<InventoryItemSupply*> {
public:
    explicit SupplyCentrer(const CRect16& window) : mWindow(window) {}
    void Visit(InventoryItemSupply* supply) override
    {
        // For the window from 76 to 177 and a pile 67 wide this gives (253 - 67) / 2 = 93, the
        // left edge of the clip area. Only x changes; the vertical layout is kept.
        const int16_t left = static_cast<int16_t>((mWindow.left + mWindow.right - supply->GetWidth()) / 2);
        supply->MoveTo(CPoint16(left, supply->GetCorner().y));
    }

private:
    CRect16 mWindow;
};

} // namespace

CircuitPartInventory::CircuitPartInventory(EDirector* owner, int16_t schematicFlag)
    : VerticalInventory(owner, kWindow, kClipArea, kScrollStep, kScrollStepDelay, kHideEmptySupplies),
      mSchematicFlag(schematicFlag), mScrollSound(this),
      mUp(this, kUpButtonAt, kUpImage, kArrowWidth, kArrowHeight, 0, kButtonLayer, kRepeatDelay, kRepeatInterval),
      mDown(this, kDownButtonAt, kDownImage, kArrowWidth, kArrowHeight, 0, kButtonLayer, kRepeatDelay,
            kRepeatInterval),
      mCategories(this)
{
    // The first button is one pixel higher than the others so that the column has no gaps: 59 + 25
    // = 84, then 84 + 24 = 108 and so on.
    for (int16_t i = 0; i < kCategoryCount; ++i) {
        // The index i serves as picture offset, help offset and button id at once, so the order of
        // the categories must agree in all of them.
        auto* button = new SelectActiveGroupButton(&mCategories, CPoint16(kCategoryX, kCategoryY[i]),
                                                   static_cast<int16_t>(kCategoryImage + i), kCategoryWidth,
                                                   static_cast<int16_t>(i == 0 ? 25 : 24), 0, kButtonLayer, 1,
                                                   kSoundCategoryClick, this, i);
        button->SetHelpIndex(static_cast<int16_t>(kCategoryHelpIndex + i));
        button->SetBounds(kScreenRect);
        mCategories.AddButton(i, button, 0);
    }
    // The inventory built last is the one GetInstance returns.
    gInstance = this;
    UpdateScrollButtons();
}

CircuitPartInventory::~CircuitPartInventory()
{
    // A newer inventory may have taken the place already, and then it must stay.
    if (gInstance == this)
        gInstance = nullptr;
}

CircuitPartInventory* CircuitPartInventory::GetInstance() { return gInstance; }

bool CircuitPartInventory::LoadList(int16_t listId, int16_t)
{
    // The old supplies go before the new list is read, so a list that fails to load leaves the bin
    // empty rather than showing the previous one.
    Clear();
    std::vector<partrec::SInventoryEntry> entries;
    // Stays false both when the resource cannot be loaded and when its content does not parse.
    bool loaded = false;
    {
        EResourceRef list;
        if (list.Load(partrec::kInventoryTag, listId))
            loaded = partrec::ParseInventory(static_cast<const uint8_t*>(list.mData),
                                             GetResourceSize(partrec::kInventoryTag, listId),
                                             entries) == partrec::RecordError::None;
    }
    if (!loaded) {
        platform::Trace("%s(%d): the inventory list INV %d is missing or damaged\n", __FILE__, __LINE__, listId);
        // Entries parsed before an error are dropped, so a damaged list adds nothing.
        // SelectCategories still runs and disables the buttons.
        entries.clear();
    }
    for (const partrec::SInventoryEntry& entry : entries)
        AddEntry(entry);
    SelectCategories();
    return loaded;
}

void CircuitPartInventory::AddEntry(const partrec::SInventoryEntry& entry)
{
    // For a floater entry the variant is the id of its definition.
    if (entry.code == partrec::code::kFLT) {
        if (CircuitFloaterSupply* supply = CreateFloaterSupply(entry.variant)) {
            AddSupply(supply);
            CentreSupplies();
        }
        return;
    }
    // A null supply is skipped, so one unusable entry does not keep the rest of the list out.
    if (CircuitPartSupply* supply = CreateSupply(entry, mSchematicFlag)) {
        AddSupply(supply);
        CentreSupplies();
    }
}

void CircuitPartInventory::CentreSupplies()
{
    // Covers the supplies of all groups, not just the active one, so a pile is already in place
    // when its category is chosen.
    SupplyCentrer centrer(GetWindow());
    ForEachSupply(centrer, kAllGroups);
}

void CircuitPartInventory::SelectCategories()
{
    // Ends as the lowest category with content: with groups 2 and 5 filled it is 2, and with none
    // it stays kNoCategory.
    int16_t first = kNoCategory;
    for (int16_t i = 0; i < kCategoryCount; ++i) {
        if (HasGroup(i)) {
            mCategories.EnableButton(i);
            if (first == kNoCategory)
                first = i;
        } else {
            mCategories.DisableButton(i);
        }
    }
    mCategories.SetDefaultCategory(first);
    // Buttons already on screen keep their selection; only hidden ones get the first filled
    // category chosen before they appear.
    if (!mCategories.IsShown()) {
        // Shown with the bin at the next update: no wait for its drawing.
        if (first != kNoCategory)
            mCategories.Select(first, 0);
        mCategories.ShowAll();
    }
    UpdateScrollButtons();
}

void CircuitPartInventory::Clear()
{
    if (mCategories.IsShown()) {
        // The inventory can be deleted during Wait, so the weak reference is tested after each
        // step and the method leaves without touching a member.
        const EWeakRef<EDirector> self(this);
        for (int16_t i = 0; i < kSlideSteps; ++i) {
            // Two steps of 9 move the buttons up by 18, the same distance they are moved back once
            // hidden.
            mCategories.MoveBy(CPoint16(0, -kSlideStep));
            Wait(kSlideWait);
            if (!self.Get())
                return;
        }
        mCategories.HideAll();
        // Hidden, they go back to their places, so the next list shows them
        // where they belong.
        mCategories.MoveBy(CPoint16(0, kSlideStep * kSlideSteps));
        // The selection is kept as the default before ClearSelection forgets it; SelectCategories
        // replaces that default with the first filled category.
        if (mCategories.HasSelection())
            mCategories.SetDefaultCategory(mCategories.GetSelectedId());
        mCategories.ClearSelection();
    }
    VerticalInventory::Clear();
    UpdateScrollButtons();
}

void CircuitPartInventory::ShowSchematic()
{
    // A repeated request ends here, which saves a walk over items and supplies.
    if (mSchematicFlag == 1)
        return;
    mSchematicFlag = 1;
    CircuitBinPartImageUpdater images(1);
    // Existing items are switched first, then the supplies, so parts made afterwards match those
    // already shown.
    ForEachItem(images, kVisitTopItem, kAllGroups);
    SupplySchematicFlagUpdater supplies(1);
    ForEachSupply(supplies, kAllGroups);
}

void CircuitPartInventory::ShowReal()
{
    if (mSchematicFlag == 0)
        return;
    mSchematicFlag = 0;
    CircuitBinPartImageUpdater images(0);
    // The same two walks as in ShowSchematic, with the flag at 0.
    ForEachItem(images, kVisitTopItem, kAllGroups);
    SupplySchematicFlagUpdater supplies(0);
    ForEachSupply(supplies, kAllGroups);
}

CircuitPartSupply* CircuitPartInventory::FindSupply(const SCircuitPartSignature& signature, int16_t onlyNonEmpty)
{
    // The search covers all groups, so a supply is found even when its category is not the active
    // one. The result is null when nothing matches.
    CircuitPartSupplyLocater locater(signature, onlyNonEmpty);
    ForEachSupply(locater, kAllGroups);
    return locater.found;
}

CircuitPartSupply* CircuitPartInventory::BringSupplyToFront(const SCircuitPartSignature& signature)
{
    // Only a pile that still has something to offer is brought forward; an empty one gives null
    // and leaves category and scroll position alone.
    CircuitPartSupply* supply = FindSupply(signature, 1);
    if (!supply)
        return nullptr;
    const int16_t active = GetActiveCategory();
    // The category changes only when one is active and it is not the supply's own. This has to
    // come before the scroll, which needs the supply's group in view.
    if (active != kNoCategory && supply->GetGroupId() != active)
        mCategories.Select(supply->GetGroupId(), 1);
    ScrollToSupply(supply, 1);
    return supply;
}

int16_t CircuitPartInventory::GetActiveCategory() const
{
    // A negative group means that none is active and becomes kNoCategory, the value that callers
    // compare with.
    const int16_t group = GetActiveGroup();
    return group >= 0 ? group : kNoCategory;
}

CircuitBinPart* CircuitPartInventory::CreatePartFromRecord(CircuitBoardPort* board, DataReader* reader,
                                                           const SCircuitPartSignature& signature, int16_t fromBin,
                                                           int16_t keepOutOfBin)
{
    if (fromBin)
        if (CircuitPartSupply* supply = FindSupply(signature, 0))
            return supply->PlacePartFromRecord(board, reader, fromBin, keepOutOfBin);
    // The part stays on the board without an item; the supply that made it
    // goes at once.
    const std::unique_ptr<CircuitPartSupply> temporary(
        CreateSupply(partrec::SInventoryEntry{signature.mCode, signature.mVariant, 1},
                     mSchematicFlag));
    // No supply could be made for this code and variant, and the rest of the record has not been
    // read.
    if (!temporary)
        return nullptr;
    // The flag is passed as 0 even if the caller asked for the bin, because this supply is deleted
    // on return and must not be left owning the part.
    return temporary->PlacePartFromRecord(board, reader, 0, keepOutOfBin);
}

bool CircuitPartInventory::CreateFloaterFromRecord(CircuitBoardPort* board, DataReader* reader, int16_t fromBin)
{
    // Only the id is read here, to choose the supply; position and angle stay in the reader for
    // whoever builds or skips the floater.
    const int16_t id = reader->ReadValue<int16_t>();
    if (reader->Failed())
        return false;
    if (fromBin) {
        CircuitFloaterSupplyLocater locater(id);
        ForEachSupply(locater, kAllGroups);
        // Once a pile with this id exists its answer is final, and a refused record is not tried
        // again with a temporary supply.
        if (locater.found)
            return locater.found->CreateFloaterFromRecord(board, reader, fromBin) != nullptr;
    }
    // The floater stays on the board without an item; the supply that made
    // it goes at once.
    const std::unique_ptr<CircuitFloaterSupply> temporary(CreateFloaterSupply(id));
    if (!temporary) {
        // A decoration this module does not have: its place is read and it
        // is left out, the rest of the board is whole without it.
        boardrec::SFloaterRecord skipped;
        // The place is read only to move past it, so the next record starts at the right byte. A
        // record cut short here still counts as a failure.
        if (!boardrec::ReadFloaterPlace(*reader, skipped))
            return false;
        platform::Trace("%s(%d): floater %d has no definition and is left out\n", __FILE__, __LINE__, id);
        return true;
    }
    // As with parts, 0 keeps the floater from being tied to a supply that is about to be deleted.
    return temporary->CreateFloaterFromRecord(board, reader, 0) != nullptr;
}

void CircuitPartInventory::Command(int16_t code, intptr_t parameter)
{
    if (code == kCmdIgnored)
        return;
    VerticalInventory::Command(code, parameter);
}

void CircuitPartInventory::Scrolled(int16_t)
{
    UpdateScrollButtons();
    // Scrolling repeats while a button is held, so a sound still playing is left to run instead of
    // being started again at each step.
    if (!mScrollSound.IsPlaying())
        mScrollSound.Play(kSoundBinScroll, 0);
}

void CircuitPartInventory::ActiveGroupChanging(int16_t) {}

void CircuitPartInventory::ActiveGroupChanged(int16_t)
{
    // The piles are centred again before the buttons are set, since another group can differ in
    // what there is to scroll.
    CentreSupplies();
    UpdateScrollButtons();
}

void CircuitPartInventory::LayoutChanged()
{
    CentreSupplies();
    UpdateScrollButtons();
}

void CircuitPartInventory::UpScrollReleased()
{
    // On release the button is set by whether the bin can still move that way, so it ends up
    // disabled at the top. The sound stops in either case.
    if (CanScrollUp())
        mUp.EnableButton();
    else
        mUp.DisableButton();
    mScrollSound.StopSound();
}

void CircuitPartInventory::DownScrollReleased()
{
    // The mirror of UpScrollReleased, for the bottom end of the bin.
    if (CanScrollDown())
        mDown.EnableButton();
    else
        mDown.DisableButton();
    mScrollSound.StopSound();
}

void CircuitPartInventory::UpdateScrollButtons()
{
    // Each direction is judged by itself: a bin that fits its window disables both buttons, and
    // one scrolled partway enables both.
    if (CanScrollUp())
        mUp.EnableButton();
    else
        mUp.DisableButton();
    if (CanScrollDown())
        mDown.EnableButton();
    else
        mDown.DisableButton();
}
