// SPDX-License-Identifier: GPL-3.0-or-later
// Memory items: most-recently-used order, purging and the reserve kept by
// the allocator, with an allocator that tests can make refuse.
#include "Engine/Core/CMemChunkList.h"
#include "Engine/Core/CResItem.h"
#include "Engine/Core/SResDirEntry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// A sprite-like item: a block it can lose and load again.
class Item : public CResItem {
public:
    explicit Item(int32_t id, int32_t purgeable = 1) : CResItem(id) { SetPurgeable(purgeable); Alloc(16); }
    ~Item() override { std::free(mData); }
    void* GetData() override { return mData; }
    void SetData(void* data) override { mData = data; }
    ResTag GetResourceTag() const override { return restag::kSPR; }
    bool Load() override { return Alloc(16); }
    bool Loaded() const { return mData != nullptr; }

private:
    void* mData = nullptr;
};

// Gives memory only while a budget lasts; blocks given back refill it.
class BudgetAllocator : public CMemAllocator {
public:
    size_t budget = 0;
    int requests = 0;
    void* Allocate(uint32_t, size_t size) override
    {
        ++requests;
        if (size > budget) {
            return nullptr;
        }
        budget -= size;
        void* p = std::malloc(size + sizeof(size_t));
        *static_cast<size_t*>(p) = size;
        return static_cast<size_t*>(p) + 1;
    }
    void Free(void* block) override
    {
        size_t* p = static_cast<size_t*>(block) - 1;
        budget += *p;
        std::free(p);
    }
};

struct MemList : ::testing::Test {
    CMemChunkList list;
    BudgetAllocator allocator;
    std::vector<std::unique_ptr<Item>> items;

    void SetUp() override { list.SetAllocator(&allocator); }
    // Lists n items, item 0 used least recently.
    void Fill(int n, int firstId = 1000)
    {
        for (int i = 0; i < n; ++i) {
            items.push_back(std::make_unique<Item>(firstId + i));
            list.Touch(items.back().get());
        }
    }
    int LoadedCount() const
    {
        int n = 0;
        for (const auto& item : items) {
            n += item->Loaded() ? 1 : 0;
        }
        return n;
    }
};

TEST_F(MemList, TouchAndMoveToHeadKeepMostRecentFirst)
{
    Item a(1), b(2), c(3), stranger(4);
    list.Touch(&a);
    list.Touch(&b);
    list.Touch(&c);
    list.Touch(&a); // listed once, now at the head
    EXPECT_EQ(list.Items(), (std::vector<CMemChunk*>{&a, &c, &b}));
    list.MoveToHead(&b);
    list.MoveToHead(&stranger); // not listed: stays out
    EXPECT_EQ(list.Items(), (std::vector<CMemChunk*>{&b, &a, &c}));
    EXPECT_FALSE(list.Find(&stranger));
    list.RemoveAt(*list.Find(&a));
    list.Remove(&stranger);
    EXPECT_EQ(list.Items(), (std::vector<CMemChunk*>{&b, &c}));
    list.Remove(&b);
    list.Remove(&c);
}

TEST_F(MemList, TooManyItemsArePurgedInBatchesOfAHundred)
{
    allocator.budget = 100u << 20;
    Fill(600);
    void* block = list.Allocate(0, 1000);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(list.GetCount(), 400); // 600 -> 500 -> 400
    EXPECT_EQ(LoadedCount(), 400);
    // The least recently used went first.
    EXPECT_FALSE(items[199]->Loaded());
    EXPECT_TRUE(items[200]->Loaded());
    list.FreeBlock(block);
}

TEST_F(MemList, PurgeCountsWithoutReserve)
{
    struct Case {
        int listed;
        int expectedAfterOnePass;
    };
    // With no memory at all each pass frees n / 2 items, and a count of 3
    // or less frees exactly one.
    for (const Case c : {Case{7, 6}, Case{8, 4}, Case{2, 1}, Case{1, 0}, Case{250, 150}}) {
        CMemChunkList local;
        BudgetAllocator none;
        local.SetAllocator(&none);
        std::vector<std::unique_ptr<Item>> own;
        for (int i = 0; i < c.listed; ++i) {
            own.push_back(std::make_unique<Item>(i));
            local.Touch(own.back().get());
        }
        const int16_t n = local.GetCount();
        EXPECT_EQ(local.Purge(n >= 200 ? 100 : static_cast<int16_t>(n / 2)), 1);
        EXPECT_EQ(local.GetCount(), c.expectedAfterOnePass) << c.listed;
        // And the allocator goes on until the list is empty, then fails.
        EXPECT_EQ(local.Allocate(0, 10), nullptr);
        EXPECT_EQ(local.GetCount(), 0);
    }
}

TEST_F(MemList, ReserveDecidesWhenToPurge)
{
    Fill(10);
    // Room for the block but never for the reserve as well (the items' own
    // memory does not come from this allocator): every item is purged, then
    // the last plain attempt succeeds.
    allocator.budget = 5000;
    void* block = list.Allocate(0, 4000);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(list.GetCount(), 0);
    list.FreeBlock(block);

    // Room for both: nothing is purged.
    Fill(10, 2000);
    allocator.budget = CMemChunkList::kReserveBytes + 4000;
    block = list.Allocate(0, 4000);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(list.GetCount(), 10);
    EXPECT_EQ(allocator.budget, CMemChunkList::kReserveBytes); // the reserve was given back
    list.FreeBlock(block);
    EXPECT_TRUE(list.CanAllocate(4000));
    EXPECT_FALSE(list.CanAllocate(CMemChunkList::kReserveBytes + 8000));
}

TEST_F(MemList, EmptyListAndNoMemoryGivesNull)
{
    allocator.budget = 0;
    EXPECT_EQ(list.Allocate(0, 1), nullptr);
    EXPECT_EQ(allocator.requests, 3); // block, reserve, last plain attempt
    EXPECT_EQ(list.Purge(100), 0);
}

TEST_F(MemList, SmallPurgesFreeOneAndHeldItemsStayListed)
{
    Fill(3);
    EXPECT_EQ(list.Purge(3), 1);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_FALSE(items[0]->Loaded());

    // A held item at the tail keeps its memory and its place in the list;
    // the purge frees the next one instead.
    items[1]->SetPurgeable(0);
    EXPECT_EQ(list.Purge(1), 1);
    EXPECT_TRUE(items[1]->Loaded());
    EXPECT_FALSE(items[2]->Loaded());
    EXPECT_EQ(list.Items(), std::vector<CMemChunk*>{items[1].get()});
    // Nothing purgeable left: nothing to purge, and Allocate does not spin.
    EXPECT_EQ(list.Purge(10), 0);
    allocator.budget = 100;
    void* block = list.Allocate(0, 10);
    EXPECT_NE(block, nullptr);
    list.FreeBlock(block);
    EXPECT_EQ(list.GetCount(), 1);
    list.Remove(items[1].get());
}

TEST_F(MemList, RangePurgeFreesOnlyPurgeableItemsInRange)
{
    Fill(6, 2000); // ids 2000..2005
    items[2]->SetPurgeable(0);
    EXPECT_EQ(list.PurgeRange(2001, 2003), 1);
    EXPECT_TRUE(items[0]->Loaded());
    EXPECT_FALSE(items[1]->Loaded());
    EXPECT_TRUE(items[2]->Loaded()); // held
    EXPECT_FALSE(items[3]->Loaded());
    EXPECT_TRUE(items[4]->Loaded());
    // The items it skipped are still counted.
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.PurgeRange(-32768, 32767), 1);
    EXPECT_EQ(list.GetCount(), 1);
    list.Remove(items[2].get());
}

// Every way an item leaves the list (purge from the tail, range purge,
// removal by position or by item) also takes it out of the list's index: a
// later move to the head leaves it out, a touch lists it once, and a
// second removal does nothing.
TEST_F(MemList, ItemsThatLeaveByAnyWayAreNotFoundAgain)
{
    Fill(8, 3000); // ids 3000..3007, item 0 least recently used
    EXPECT_EQ(list.Purge(1), 1);                 // item 0
    EXPECT_EQ(list.PurgeRange(3002, 3003), 1);   // items 2 and 3
    list.RemoveAt(*list.Find(items[5].get()));   // item 5
    list.Remove(items[6].get());                 // item 6
    list.Remove(items[6].get());
    for (int gone : {0, 2, 3, 5, 6}) {
        list.MoveToHead(items[static_cast<size_t>(gone)].get());
        EXPECT_FALSE(list.Find(items[static_cast<size_t>(gone)].get())) << gone;
    }
    EXPECT_EQ(list.Items(), (std::vector<CMemChunk*>{items[7].get(), items[4].get(), items[1].get()}));
    // Back in: listed once, at the head, and found where it stands.
    list.Touch(items[2].get());
    list.Touch(items[2].get());
    list.MoveToHead(items[1].get());
    EXPECT_EQ(list.Items(),
              (std::vector<CMemChunk*>{items[1].get(), items[2].get(), items[7].get(), items[4].get()}));
    ASSERT_TRUE(list.Find(items[4].get()));
    EXPECT_EQ(**list.Find(items[4].get()), items[4].get());
    // The tail purge now frees item 4, which the moves left last.
    EXPECT_EQ(list.Purge(1), 1);
    EXPECT_FALSE(items[4]->Loaded());
    EXPECT_FALSE(list.Find(items[4].get()));
    EXPECT_EQ(list.GetCount(), 3);
    for (int listed : {1, 2, 7})
        list.Remove(items[static_cast<size_t>(listed)].get());
    EXPECT_EQ(list.GetCount(), 0);
}

// A resource item that leaves its flags and binding to its bases, so the
// checks below see what the bases themselves set up.
class BareItem : public CResItem {
public:
    explicit BareItem(int32_t id) : CResItem(id) {}
    ~BareItem() override { std::free(mData); }
    void* GetData() override { return mData; }
    void SetData(void* data) override { mData = data; }
    ResTag GetResourceTag() const override { return MakeResTag("SPT"); }
    bool Load() override { return Alloc(8); }

private:
    void* mData = nullptr;
};

// A plain memory item whose flag comes only from the base's constructor.
class PlainChunk : public CMemChunk {
public:
    explicit PlainChunk(int32_t purgeable) : CMemChunk(purgeable) { Alloc(8); }
    ~PlainChunk() override { std::free(mData); }
    void* GetData() override { return mData; }
    void SetData(void* data) override { mData = data; }

private:
    void* mData = nullptr;
};

TEST(MemChunk, ResourceItemsStartHeldAndUnbound)
{
    BareItem item(2005);
    EXPECT_EQ(item.IsPurgeable(), 0) << "a resource item is held until its owner says otherwise";
    EXPECT_EQ(item.GetDirEntry(), nullptr);
    EXPECT_EQ(item.GetResourceId(), 2005);
    ASSERT_TRUE(item.Load());

    // Held as built, a purge takes it off the list but leaves its memory.
    CMemChunkList list;
    list.Touch(&item);
    EXPECT_EQ(list.Purge(1), 0);
    EXPECT_NE(item.GetData(), nullptr);
    item.SetPurgeable(1);
    EXPECT_EQ(item.IsPurgeable(), 1);
    EXPECT_EQ(list.Purge(1), 1);
    EXPECT_EQ(item.GetData(), nullptr);
    EXPECT_EQ(list.GetCount(), 0);

    // Binding keeps the entry it was given.
    SResDirEntry entry;
    item.SetDirEntry(&entry);
    EXPECT_EQ(item.GetDirEntry(), &entry);
}

TEST(MemChunk, ConstructorArgumentSetsThePurgeableFlag)
{
    PlainChunk loose(1), held(0);
    EXPECT_EQ(loose.IsPurgeable(), 1);
    EXPECT_EQ(held.IsPurgeable(), 0);
    CMemChunkList list;
    list.Touch(&held);
    list.Touch(&loose);
    // The tail is the held item: the purge passes it and frees the other.
    EXPECT_EQ(list.Purge(1), 1);
    EXPECT_NE(held.GetData(), nullptr);
    EXPECT_EQ(loose.GetData(), nullptr);
    list.Remove(&held);
    EXPECT_EQ(held.Release(), 1);
    EXPECT_EQ(held.GetData(), nullptr);
}

TEST(MemChunk, RangePurgeGoesByEachItemsOwnId)
{
    // An item is found by the id it carries now, not the one it was built
    // with: the range purge must ask each item for its id.
    BareItem a(3001), b(3002);
    a.SetPurgeable(1);
    b.SetPurgeable(1);
    ASSERT_TRUE(a.Load());
    ASSERT_TRUE(b.Load());
    b.SetResourceId(4002);
    EXPECT_EQ(b.GetResourceId(), 4002);
    CMemChunkList list;
    list.Touch(&a);
    list.Touch(&b);
    EXPECT_EQ(list.PurgeRange(3000, 3999), 1);
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_NE(b.GetData(), nullptr);
    EXPECT_EQ(list.PurgeRange(4002, 4002), 1);
    EXPECT_EQ(b.GetData(), nullptr);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(MemChunk, TheProgramListIsOneObjectThatKeepsItsItems)
{
    BareItem item(1005);
    TheMemChunkList().Touch(&item);
    // What one caller listed, every other caller finds.
    ASSERT_TRUE(TheMemChunkList().Find(&item).has_value());
    EXPECT_EQ(TheMemChunkList().Items().front(), &item);
    TheMemChunkList().Remove(&item);
    EXPECT_FALSE(TheMemChunkList().Find(&item).has_value());
}

// What frees its blocks from the destructor of a static object made before
// the list was first asked for memory (the program's application objects,
// whose display context frees its sprites at the program's end) frees them
// through a heap that is still there. In a fresh copy of the test program,
// so that the list is first asked here; with the sanitizers, a call on a
// heap already gone ends that copy with an error.
TEST(MemChunkDeathTest, BlocksFreedAtTheProgramsEndGoThroughALiveHeap)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct SHolder {
                void* block = nullptr;
                ~SHolder() { TheMemChunkList().FreeBlock(block); }
            };
            static SHolder holder;
            holder.block = TheMemChunkList().Allocate(0, 64);
            std::exit(holder.block ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
