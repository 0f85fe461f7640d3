// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <list>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Foundation/CircuitBoardPosition.h"
#include "Foundation/EIterator.h"
#include "Foundation/XList.h"

namespace {

using IntList = XList<int>;

// Checks the ring through the public operations: walking forwards from the
// head and backwards from the tail meets count nodes each way, in mirror
// order, and FindIndex names the same nodes.
void ExpectRing(const IntList& list, const std::list<int>& model)
{
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(list.GetCount(), static_cast<int32_t>(model.size()));
    EXPECT_EQ(list.IsEmpty(), model.empty());
    std::vector<IntList::Position> forward, backward;
    std::vector<int> items;
    // GetNext returns the item at p and then moves p on, so the position has to be recorded first.
    // Past the tail p becomes null and the loop ends.
    for (auto p = list.GetHeadPosition(); p;) {
        forward.push_back(p);
        items.push_back(list.GetNext(p));
        // A ring whose walk never reached null would loop forever; this limit ends the helper as
        // soon as the walk is longer than the model.
        ASSERT_LE(forward.size(), model.size());
    }
    for (auto p = list.GetTailPosition(); p;) {
        backward.push_back(p);
        list.GetPrev(p);
        ASSERT_LE(backward.size(), model.size());
    }
    EXPECT_EQ(items, std::vector<int>(model.begin(), model.end()));
    std::vector<IntList::Position> mirrored(backward.rbegin(), backward.rend());
    EXPECT_EQ(forward, mirrored);
    for (size_t i = 0; i < forward.size(); ++i)
        EXPECT_EQ(list.FindIndex(static_cast<int32_t>(i)), forward[i]);
    EXPECT_EQ(list.FindIndex(-1), nullptr);
    EXPECT_EQ(list.FindIndex(list.GetCount()), nullptr);
    // GetHead and GetTail need at least one node, so an empty list skips them.
    if (!model.empty()) {
        EXPECT_EQ(list.GetHead(), model.front());
        EXPECT_EQ(list.GetTail(), model.back());
    }
}

TEST(XList, RandomInsertsAndRemovesKeepTheRing)
{
    std::mt19937 rng(11);
    IntList list;
    std::list<int> model;
    // Each entry pairs a list position with the model's iterator for the same item. Iterators of
    // std::list survive changes elsewhere in the list, and the positions are held to the same
    // rule.
    std::vector<std::pair<IntList::Position, std::list<int>::iterator>> nodes;
    for (int step = 0; step < 3000; ++step) {
        // Operations 0 to 3 insert, 4 and 5 remove. Two inserts to one removal let the list grow
        // to roughly 1000 nodes in 3000 steps. On an empty list, operations 2 to 5 do nothing.
        int op = static_cast<int>(rng() % 6);
        int value = step;
        size_t k = nodes.empty() ? 0 : rng() % nodes.size();
        if (op == 0) {
            nodes.push_back({list.AddHead(value), model.insert(model.begin(), value)});
        } else if (op == 1) {
            nodes.push_back({list.AddTail(value), model.insert(model.end(), value)});
        } else if (op == 2 && !nodes.empty()) {
            auto [p, it] = nodes[k];
            nodes.push_back({list.InsertBefore(p, value), model.insert(it, value)});
        } else if (op == 3 && !nodes.empty()) {
            auto [p, it] = nodes[k];
            nodes.push_back({list.InsertAfter(p, value), model.insert(std::next(it), value)});
        } else if (!nodes.empty()) {
            // The binding copies the pair, so RemoveAt sets only this local p to null. The entry
            // in nodes would still name the removed node and must be erased as well.
            auto [p, it] = nodes[k];
            list.RemoveAt(p);
            EXPECT_EQ(p, nullptr);
            model.erase(it);
            nodes.erase(nodes.begin() + static_cast<long>(k));
        }
        // The full check walks the whole list, so it runs every 50 steps, but at every step while
        // fewer than 4 nodes are left, where head and tail change most.
        if (step % 50 == 0 || list.GetCount() < 4)
            ExpectRing(list, model);
        // Positions of untouched nodes stay valid.
        if (!nodes.empty()) {
            auto [p, it] = nodes[rng() % nodes.size()];
            ASSERT_EQ(list.GetAt(p), *it);
        }
    }
    ExpectRing(list, model);
    list.RemoveAll();
    ExpectRing(list, {});
    list.AddTail(1);
    ExpectRing(list, {1});
}

TEST(XList, HeadTailAndNullPositions)
{
    IntList list;
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_EQ(list.GetTailPosition(), nullptr);
    EXPECT_EQ(list.FindIndex(0), nullptr);
    // A single node is head and tail at once. Adding 2 in front then moves only the head.
    auto a = list.AddHead(1);
    EXPECT_EQ(list.GetHeadPosition(), a);
    EXPECT_EQ(list.GetTailPosition(), a);
    auto b = list.AddHead(2);
    EXPECT_EQ(list.GetHeadPosition(), b);
    EXPECT_EQ(list.GetTailPosition(), a);
    list.InsertBefore(nullptr, 3); // null means the head
    list.InsertAfter(nullptr, 4);  // null means the tail
    ExpectRing(list, {3, 2, 1, 4});
    EXPECT_EQ(list.RemoveHead(), 3);
    EXPECT_EQ(list.RemoveTail(), 4);
    ExpectRing(list, {2, 1});
    auto head = list.GetHeadPosition();
    list.RemoveAt(head);
    ExpectRing(list, {1});
    // RemoveAt set head to null, so the position must be fetched again before the next removal.
    head = list.GetHeadPosition();
    list.RemoveAt(head);
    ExpectRing(list, {});
}

TEST(XList, RemovingTheNodeJustReturnedWhileIterating)
{
    IntList list;
    for (int i = 0; i < 8; ++i)
        list.AddTail(i);
    std::vector<int> seen;
    for (auto p = list.GetHeadPosition(); p;) {
        auto here = p;
        // GetNext has already moved p past the node in here, so removing that node cannot break
        // the walk. For the tail, 7, p is null by then and the loop ends.
        int v = list.GetNext(p);
        seen.push_back(v);
        if (v % 2 == 0 || v == 7)
            list.RemoveAt(here);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    ExpectRing(list, {1, 3, 5});

    // Backwards, removing every node, the head last.
    seen.clear();
    for (auto p = list.GetTailPosition(); p;) {
        auto here = p;
        seen.push_back(list.GetPrev(p));
        list.RemoveAt(here);
    }
    EXPECT_EQ(seen, (std::vector<int>{5, 3, 1}));
    ExpectRing(list, {});
}

TEST(XList, FindFromStartsAfterThePosition)
{
    IntList list;
    for (int v : {4, 7, 4, 9, 4})
        list.AddTail(v);
    auto first = list.Find(4);
    EXPECT_EQ(first, list.FindIndex(0));
    // The search begins after the given position, so passing each hit back finds the next one: the
    // 4s at index 0, 2 and 4, and then null.
    auto second = list.FindFrom(4, first);
    EXPECT_EQ(second, list.FindIndex(2));
    EXPECT_EQ(list.FindFrom(4, second), list.FindIndex(4));
    EXPECT_EQ(list.FindFrom(4, list.FindIndex(4)), nullptr);
    EXPECT_EQ(list.Find(8), nullptr);
    list.GetAt(list.Find(9)) = 8; // items change through the reference
    EXPECT_EQ(list.Find(8), list.FindIndex(3));
}

TEST(XList, CopyAndValueItems)
{
    XList<CircuitBoardPosition> holes;
    holes.AddTail({1, 2});
    holes.AddTail({3, 4});
    XList<CircuitBoardPosition> copy(holes);
    // The copy has nodes of its own, so changing its head leaves the source's head at (1, 2).
    copy.GetHead().Set(9, 9);
    EXPECT_EQ(holes.GetHead(), CircuitBoardPosition(1, 2));
    EXPECT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy.GetTail(), CircuitBoardPosition(3, 4));
    EXPECT_NE(copy.Find({3, 4}), nullptr);
    EXPECT_EQ(copy.Find({1, 2}), nullptr);
}

// An item whose copy can be made to fail.
struct Fragile {
    explicit Fragile(int v) : mValue(v) {}
    Fragile(const Fragile& other) : mValue(other.mValue)
    {
        // Only copying fails. Building a Fragile from an int still works, so the exceptions below
        // come from the list copying the item into itself. The switch is shared by all objects and
        // must be turned off again.
        if (sFail)
            throw std::runtime_error("copy failed");
    }
    bool operator==(const Fragile& other) const { return mValue == other.mValue; }
    int mValue;
    static inline bool sFail = false;
};

TEST(XList, AFailedInsertLeavesTheListAsItWas)
{
    XList<Fragile> list;
    list.AddTail(Fragile(1));
    auto tail = list.AddTail(Fragile(2));
    Fragile::sFail = true;
    EXPECT_THROW(list.AddHead(Fragile(0)), std::runtime_error);
    EXPECT_THROW(list.InsertAfter(tail, Fragile(3)), std::runtime_error);
    Fragile::sFail = false;
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetHead().mValue, 1);
    EXPECT_EQ(list.GetTail().mValue, 2);
    // The backward walk follows the links the failed inserts might have disturbed: it must meet 2,
    // then 1, then null.
    auto p = list.GetTailPosition();
    EXPECT_EQ(list.GetPrev(p).mValue, 2);
    EXPECT_EQ(list.GetPrev(p).mValue, 1);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(list.GetHeadPosition(), list.FindIndex(0));
}

struct Counted {
    Counted(std::vector<int>* log, int id) : mLog(log), mId(id) {}
    virtual ~Counted() { mLog->push_back(mId); }
    std::vector<int>* mLog;
    int mId;
};

TEST(XList, DeleteAllDeletesFromTheTailAndSkipsNulls)
{
    std::vector<int> log;
    XList<Counted*> list;
    list.AddTail(new Counted(&log, 1));
    list.AddTail(nullptr);
    list.AddTail(new Counted(&log, 3));
    // The objects are deleted from the tail, so 3 is logged before 1, and the null between them is
    // passed over.
    list.DeleteAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(log, (std::vector<int>{3, 1}));

    // Removing or destroying never deletes the objects.
    Counted kept(&log, 7);
    {
        XList<Counted*> other;
        other.AddTail(&kept);
        other.RemoveAll();
        other.AddTail(&kept);
    }
    // kept is still alive here, so only the two earlier deletions are logged. It adds its 7 when
    // the test ends, before log itself is destroyed.
    EXPECT_EQ(log.size(), 2u);
}

TEST(EIterator, StopAfterTheFirstVisit)
{
    struct First : EIterator<int> {
        std::vector<int> seen;
        void Visit(int v) override
        {
            seen.push_back(v);
            Stop();
        }
    } first;
    EXPECT_EQ(first.IsStopped(), 0);
    for (int v : {1, 2, 3}) {
        first.Visit(v);
        // Stop only sets a flag. The code that drives the visitor must look at it after each
        // visit, or the loop would go on to 2 and 3.
        if (first.IsStopped())
            break;
    }
    EXPECT_EQ(first.seen, std::vector<int>{1});
    EXPECT_EQ(first.IsStopped(), 1);
}

#ifndef NDEBUG
TEST(XListDeathTest, PositionsOfAnotherListAndEmptyHeads)
{
    IntList a, b;
    auto p = a.AddTail(1);
    b.AddTail(2);
    // EXPECT_DEATH runs its statement in a child process, so a and b are unchanged here and p can
    // be used again in the next check.
    EXPECT_DEATH(b.RemoveAt(p), "another list");
    EXPECT_DEATH(b.InsertAfter(p, 3), "another list");
    IntList empty;
    EXPECT_DEATH(empty.GetHead(), "empty list");
    EXPECT_DEATH(empty.RemoveTail(), "empty list");
}
#endif

} // namespace
