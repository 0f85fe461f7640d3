// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lab's parts bin beside the board: one group of part supplies per
// category, eight category buttons, two scroll arrows and a scroll sound.
// It loads inventory lists, switches every part lying in it between the
// real and the schematic picture, finds supplies for the guided tour and
// places the parts lab data names.
#include <cstdint>

#include "Foundation/SCircuitPartSignature.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Visual/ERadioButtonGroup.h"
#include "Visual/ESoundPlayer.h"
#include "Visual/Inventory.h"
#include "Visual/ScrollInventoryButtons.h"

class CircuitBinPart;
class CircuitBoardPort;
class CircuitPartSupply;
class DataReader;

// The bin's sounds and help texts.
inline constexpr int16_t kSoundBinScroll = 969;
inline constexpr int16_t kSoundCategoryClick = 976;
inline constexpr int16_t kCategoryHelpIndex = 23;
// The bin's categories.
inline constexpr int16_t kCategoryCount = 8;
inline constexpr int16_t kNoCategory = -1;

// The eight category buttons; the default category is the first that
// holds supplies (kNoCategory when none does).
class InventoryButtonGroup : public ERadioButtonGroup<EFilmStripUpDownButton*> {
public:
    explicit InventoryButtonGroup(EDirector* owner) : ERadioButtonGroup(owner) {}
    int16_t GetDefaultCategory() const { return mDefaultCategory; }
    void SetDefaultCategory(int16_t category) { mDefaultCategory = category; }

private:
    int16_t mDefaultCategory = 0;
};

class CircuitPartInventory : public VerticalInventory {
public:
    // Registers itself as the instance.
    CircuitPartInventory(EDirector* owner, int16_t schematicFlag);
    ~CircuitPartInventory() override;
    CircuitPartInventory(const CircuitPartInventory&) = delete;
    CircuitPartInventory& operator=(const CircuitPartInventory&) = delete;

    // The bin while the lab runs, else null.
    static CircuitPartInventory* GetInstance();

    // Empties the bin and fills it with the supplies of inventory list
    // `listId`; the first category that holds supplies is shown. The
    // category asked for is not used. False when the list is missing or
    // damaged (the bin is left empty).
    bool LoadList(int16_t listId, int16_t category);
    // A supply for the entry, filed in its category's group; an entry
    // without one is skipped.
    void AddEntry(const partrec::SInventoryEntry& entry);

    // Every part lying in the bin and every supply switch to the view; twice
    // the same view switches once.
    void ShowSchematic();
    void ShowReal();
    int16_t GetSchematicFlag() const { return mSchematicFlag; }

    // The first part supply whose signature matches (and, with the flag,
    // whose pile is not empty); null when none does.
    CircuitPartSupply* FindSupply(const SCircuitPartSignature& signature, int16_t onlyNonEmpty);
    // The supply's category is shown (when another one is) and the bin
    // scrolls to it when it is out of view.
    CircuitPartSupply* BringSupplyToFront(const SCircuitPartSignature& signature);
    int16_t GetActiveCategory() const;
    bool HasNoActiveCategory() const { return GetActiveCategory() == kNoCategory; }

    // A part of lab data, after its signature: from its supply in the bin
    // when fromBin is set and the bin has one, else from a temporary supply
    // of its kind, with no bin item. Null when no supply can be made for
    // the kind (the caller must stop reading: the record's length is the
    // kind's) or the record is damaged.
    CircuitBinPart* CreatePartFromRecord(CircuitBoardPort* board, DataReader* reader,
                                         const SCircuitPartSignature& signature, int16_t fromBin,
                                         int16_t keepOutOfBin);
    // A floater of lab data (its id, then its place): from its pile in the
    // bin when fromBin is set and the bin has one (counted against it),
    // else from a temporary supply, with no bin item. An id without a
    // definition is read and left out (true). False for a record cut short
    // or a floater that cannot be made (the caller refuses the data).
    bool CreateFloaterFromRecord(CircuitBoardPort* board, DataReader* reader, int16_t fromBin);

    // 102 is dropped; the rest goes to the inventory.
    void Command(int16_t code, intptr_t parameter) override;
    void Scrolled(int16_t delta) override;
    void ActiveGroupChanging(int16_t oldGroupId) override;
    void ActiveGroupChanged(int16_t newGroupId) override;
    void LayoutChanged() override;
    void UpScrollReleased() override;
    void DownScrollReleased() override;
    // Shown category buttons slide up and hide first; the selected one
    // becomes the default.
    void Clear() override;

    InventoryButtonGroup& GetCategoryButtons() { return mCategories; }
    ScrollInventoryUpButton& GetUpButton() { return mUp; }
    ScrollInventoryDownButton& GetDownButton() { return mDown; }
    ESoundPlayer& GetScrollSound() { return mScrollSound; }

private:
    void SelectCategories();
    void UpdateScrollButtons();
    void CentreSupplies();

    int16_t mSchematicFlag;
    ESoundPlayer mScrollSound;
    ScrollInventoryUpButton mUp;
    ScrollInventoryDownButton mDown;
    InventoryButtonGroup mCategories;
};
