// The sorted lists the inventory and the layers keep: piles by their key,
// groups by their id, layers by their number, and the taken items by
// address, where finding means this very item.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Foundation/XSortedPtrList.h"
#include "Visual/EVisualLayer.h"
#include "Visual/InventoryGroup.h"
#include "Visual/InventoryItem.h"
#include "Visual/InventoryItemSupply.h"

namespace {

// A pile reduced to its order key: every one is in group 0 with the same size and quantity, so
// only the key can tell two apart. It makes no items, since the lists are only asked about order.
class KeyedSupply : public InventoryItemSupply {
public:
    KeyedSupply(int16_t key) : InventoryItemSupply(0, key, 10, 10, 0, 1) {}
    InventoryItem* CreateItem(CPoint16) override { return nullptr; }
};

template <typename List, typename Key>
std::vector<int16_t> Walk(const List& list, Key key)
{
    std::vector<int16_t> keys;
    // GetNext returns the element at the node and moves the node on, so the loop header has no
    // step of its own.
    for (ZRBNode* at = list.First(); at;)
        keys.push_back(key(list.GetNext(at)));
    return keys;
}

TEST(InventoryLists, PilesGroupsAndLayersComeInTheirOwnOrder)
{
    // The negative key must come before 0, which an unsigned comparison would put last.
    const std::vector<int16_t> added = {5, -2, 9, 0, 3};
    const std::vector<int16_t> sorted = {-2, 0, 3, 5, 9};

    std::vector<std::unique_ptr<KeyedSupply>> supplies;
    // The list holds bare pointers; the vector declared before it owns the piles and so outlives
    // it.
    XSortedPtrList<InventoryItemSupply*> byKey;
    std::vector<std::unique_ptr<InventoryGroup>> groups;
    XSortedPtrList<InventoryGroup*> byId;
    std::vector<std::unique_ptr<EVisualLayer>> layers;
    XSortedPtrList<EVisualLayer*> byNumber;
    for (int16_t k : added) {
        byKey.Add(supplies.emplace_back(std::make_unique<KeyedSupply>(k)).get());
        byId.Add(groups.emplace_back(std::make_unique<InventoryGroup>(nullptr, k, 0)).get());
        byNumber.Add(layers.emplace_back(std::make_unique<EVisualLayer>(k)).get());
    }
    EXPECT_EQ(Walk(byKey, [](InventoryItemSupply* s) { return s->GetOrderKey(); }), sorted);
    EXPECT_EQ(Walk(byId, [](InventoryGroup* g) { return g->GetGroupId(); }), sorted);
    EXPECT_EQ(Walk(byNumber, [](EVisualLayer* l) { return l->GetNumber(); }), sorted);

    // Another object of an equal key finds the stored one.
    KeyedSupply probe(9);
    ZRBNode* found = byKey.Find(&probe);
    ASSERT_NE(found, nullptr);
    // The probe was never added, so the match is by key: 9 was added third, hence index 2.
    EXPECT_EQ(XSortedPtrList<InventoryItemSupply*>::KeyOf(found), supplies[2].get());
    // 4 falls between the stored 3 and 5, and Find must not settle for a neighbour.
    EVisualLayer layer(4);
    EXPECT_EQ(byNumber.Find(&layer), nullptr);
}

TEST(InventoryLists, TakenItemsAreFoundByIdentity)
{
    // All three are built alike, so only their addresses differ.
    InventoryItem a(nullptr), b(nullptr), c(nullptr);
    XSortedByPtrList<InventoryItem*> taken;
    taken.Add(&b);
    taken.Add(&a);
    EXPECT_NE(taken.Find(&a), nullptr);
    EXPECT_EQ(taken.Find(&c), nullptr);
    // Removing an item that was never added must leave the other two in place.
    taken.Remove(&c);
    EXPECT_EQ(taken.GetCount(), 2);
    taken.Remove(&a);
    EXPECT_EQ(taken.Find(&a), nullptr);
    EXPECT_NE(taken.Find(&b), nullptr);
}

} // namespace
