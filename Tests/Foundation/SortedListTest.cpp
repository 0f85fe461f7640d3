// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <vector>

#include "Foundation/CircuitBoardPosition.h"
#include "Foundation/ENetWorkNode.h"
#include "Foundation/Random.h"
#include "Foundation/SCircuitPartSignature.h"
#include "Foundation/XSortedList.h"
#include "Foundation/XSortedPtrList.h"

namespace {

// Keeps the tie-breaking bits the same from run to run.
class FixedRandomBit {
public:
    // The old state is read in the initializer list, before the body overwrites it. Swapping the
    // two would save the new state instead.
    explicit FixedRandomBit(uint32_t state) : mPrevious(GetRandomBitState()) { SetRandomBitState(state); }
    // Restoring on scope exit also covers the early returns that a failed ASSERT makes.
    ~FixedRandomBit() { SetRandomBitState(mPrevious); }

private:
    uint32_t mPrevious;
};

// Verifies every red-black property and the cached ends; returns the keys in
// order.
template <typename T>
std::vector<T> CheckTree(const XSortedList<T>& list)
{
    // The sentinel stands in for missing children and for the root's parent. It has to stay black
    // and linked to itself, or the checks below would misjudge leaves.
    const ZRBNode* nil = list.Sentinel();
    EXPECT_FALSE(nil->IsRed());
    EXPECT_EQ(nil->Left(), nil);
    EXPECT_EQ(nil->Right(), nil);
    EXPECT_EQ(nil->Parent(), nil);
    const ZRBNode* root = list.Root();
    EXPECT_FALSE(root->IsRed()) << "red root";
    if (root != nil) {
        EXPECT_EQ(root->Parent(), nil);
    }

    // Filled by the in-order walk, so the position in this vector is the position in the list.
    // EXPECT is used throughout because ASSERT needs a function returning void.
    std::vector<T> keys;
    int32_t count = 0;
    bool ok = true;
    // Returns the black height below node.
    auto visit = [&](auto& self, const ZRBNode* node) -> int {
        // An empty subtree counts as height 1, so a lone black root comes out as 2.
        if (node == nil)
            return 1;
        ++count;
        // The sentinel is exempt from the parent check because many nodes share it while its own
        // parent is itself. It is black, so it cannot trip the red check.
        for (const ZRBNode* child : {node->Left(), node->Right()}) {
            if (child != nil && child->Parent() != node)
                ok = false, ADD_FAILURE() << "broken parent link";
            if (node->IsRed() && child->IsRed())
                ok = false, ADD_FAILURE() << "red node with a red child";
        }
        // The key is pushed between the two recursive calls, which is what makes the result sorted
        // for a correct tree.
        int left = self(self, node->Left());
        keys.push_back(XSortedList<T>::KeyOf(node));
        int right = self(self, node->Right());
        if (left != right)
            ok = false, ADD_FAILURE() << "unequal black heights";
        // Only black nodes add to the height. After a mismatch the left height is passed up, so
        // the walk still completes and returns all keys.
        return left + (node->IsRed() ? 0 : 1);
    };
    visit(visit, root);
    EXPECT_EQ(count, list.GetCount());
    // Equal neighbours compare as 0 and are allowed, since the list keeps duplicates.
    for (size_t i = 1; i < keys.size(); ++i)
        if (list.Compare(keys[i], keys[i - 1]) < 0)
            ok = false, ADD_FAILURE() << "keys out of order at " << i;

    const ZRBNode* first = root;
    const ZRBNode* last = root;
    while (first != nil && first->Left() != nil)
        first = first->Left();
    while (last != nil && last->Right() != nil)
        last = last->Right();
    // Inside the tree the end of a path is the sentinel, but the public ends of an empty list are
    // null, hence the translation.
    EXPECT_EQ(list.First(), first == nil ? nullptr : first);
    EXPECT_EQ(list.Last(), last == nil ? nullptr : last);
    EXPECT_TRUE(ok);
    return keys;
}

TEST(XSortedList, RandomAddsAndRemovesMatchAMultiset)
{
    // With the tie bits and the generator both seeded, a failing step number can be reproduced.
    FixedRandomBit bits(0x1234);
    std::mt19937 rng(5);
    XSortedList<int> list;
    std::multiset<int> model;
    for (int step = 0; step < 4000; ++step) {
        int op = static_cast<int>(rng() % 10);
        int key = static_cast<int>(rng() % 60); // many equal keys
        // Half of the steps add. An empty model also forces an add, so the modulo by its size
        // further down never divides by zero.
        if (op < 5 || model.empty()) {
            ZRBNode* node = list.Add(key);
            ASSERT_EQ(XSortedList<int>::KeyOf(node), key);
            model.insert(key);
        } else if (op < 8) {
            // The key may be absent. The model then stays as it is, and the comparison after the
            // step demands the same of the list.
            list.Remove(key);
            if (auto it = model.find(key); it != model.end())
                model.erase(it);
        } else {
            // Remove the node at a random place in order.
            size_t index = rng() % model.size();
            ZRBNode* p = list.First();
            for (size_t i = 0; i < index; ++i)
                list.GetNext(p);
            // The key is read before the node is removed, because p must not be used afterwards.
            int k = XSortedList<int>::KeyOf(p);
            list.RemoveNode(p);
            // Erasing by iterator drops one copy; erasing by value would drop all equal keys and
            // break the match with the list.
            model.erase(model.find(k));
        }
        std::vector<int> keys = CheckTree(list);
        ASSERT_EQ(keys, std::vector<int>(model.begin(), model.end())) << "step " << step;
        ASSERT_EQ(list.Contains(key), model.count(key) > 0);
        // Failures inside CheckTree do not stop the caller, so this ends the run at the first bad
        // step instead of repeating the report thousands of times.
        if (::testing::Test::HasFailure())
            return;
    }
    // Walking backwards gives the same keys reversed.
    std::vector<int> backwards;
    // GetPrevItem returns the key at p and moves p back, setting it to null after the first node,
    // which ends the loop.
    for (ZRBNode* p = list.Last(); p;)
        backwards.push_back(list.GetPrevItem(p));
    EXPECT_EQ(backwards, std::vector<int>(model.rbegin(), model.rend()));
    list.RemoveAll();
    CheckTree(list);
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Last(), nullptr);
    // A cleared list must be usable again, with its root and both ends rebuilt from nothing.
    list.Add(3);
    EXPECT_EQ(CheckTree(list), std::vector<int>{3});
}

TEST(XSortedList, SmallCases)
{
    XSortedList<CircuitBoardPosition> holes;
    holes.Add({0, 1});
    holes.Add({0, 2});
    holes.Add({0, 3});
    // Adding in rising order would leave a chain of three; rebalancing lifts the middle key to the
    // root.
    EXPECT_EQ(XSortedList<CircuitBoardPosition>::KeyOf(holes.Root()), CircuitBoardPosition(0, 2));
    EXPECT_EQ(CheckTree(holes),
              (std::vector<CircuitBoardPosition>{{0, 1}, {0, 2}, {0, 3}}));
    EXPECT_FALSE(holes.Contains({-1, -1}));
    EXPECT_EQ(holes.Find({-5, 0}), nullptr);

    // Stepping from the last node still yields its key and only then leaves p null.
    ZRBNode* p = holes.Last();
    EXPECT_EQ(holes.GetNextItem(p), CircuitBoardPosition(0, 3));
    EXPECT_EQ(p, nullptr);

    holes.RemoveNode(holes.First());
    EXPECT_EQ(XSortedList<CircuitBoardPosition>::KeyOf(holes.First()), CircuitBoardPosition(0, 2));

    XSortedList<int> same;
    for (int i = 0; i < 3; ++i)
        same.Add(4);
    EXPECT_EQ(same.GetCount(), 3);
    for (int i = 0; i < 3; ++i)
        same.Remove(4);
    EXPECT_EQ(same.GetCount(), 0);
    // Removing from an empty list is a no-op: the count must not go negative, and the root is the
    // sentinel, not null.
    same.Remove(4);
    EXPECT_EQ(same.GetCount(), 0);
    EXPECT_EQ(same.Root(), same.Sentinel());
}

TEST(XSortedList, EqualKeysGoWhereTheRandomBitSends)
{
    // A register of 1 gives seventeen 0 bits in a row; one with bit 17 set
    // gives a 1 first, then 0 bits.
    const uint32_t zeros = 1, oneThenZeros = 0x20000;
    XSortedList<int> list;
    // Each call restarts the register, so the bits one add consumes do not shift those of the
    // next.
    auto add = [&](uint32_t state) {
        FixedRandomBit bits(state);
        return list.Add(5);
    };
    ZRBNode* a = add(zeros);
    ZRBNode* b = add(zeros);        // 0: right of a, but a leaf's equal goes to its left
    ZRBNode* c = add(zeros);        // 0: right of a, whose left is taken
    ZRBNode* d = add(oneThenZeros); // 1: left to b, then 0: b is a leaf, so its left
    ZRBNode* e = add(zeros);        // 0, 0: right to c, then c's left
    std::vector<ZRBNode*> order;
    for (ZRBNode* p = list.First(); p;)
        order.push_back(list.GetNext(p));
    EXPECT_EQ(order, (std::vector<ZRBNode*>{d, b, a, e, c}));
    // When d goes in below b, both b and c are red, so recolouring is enough and no rotation
    // displaces a.
    EXPECT_EQ(list.Root(), a);
    CheckTree(list);
}

TEST(XSortedList, SignatureMembershipFindsEveryMatch)
{
    // A variant of -1 matches each variant of its code, so matching is not transitive: {A, 2} and
    // {A, 5} both match {A, -1} but not each other. A search must cope with that whatever shape
    // the tree has.
    const int32_t A = MakePartCode("BTY"), B = MakePartCode("LIT"), C = MakePartCode("RES");
    std::vector<SCircuitPartSignature> stored{{A, -1}, {A, 2}, {A, 5}, {B, 3}, {A, 0}};
    std::vector<SCircuitPartSignature> queries{{A, -1}, {A, 2}, {A, 3}, {A, 7}, {B, -1},
                                               {B, 3},  {B, 4}, {C, -1}, {C, 2}};
    // next_permutation reaches all orders only when it starts from the sorted one. Five distinct
    // entries give 5! = 120.
    std::sort(stored.begin(), stored.end(), [](auto& x, auto& y) { return x.IsLess(y); });
    int orders = 0;
    do {
        // Seed 1 begins with 0 bits, while 0x2AAAA begins by alternating 1 and 0, so ties are sent
        // down different sides.
        for (uint32_t seed : {1u, 0x2AAAAu}) {
            FixedRandomBit bits(seed);
            // The last value of drop equals the size and so leaves out nothing. That makes six
            // lists for each order and seed.
            for (size_t drop = 0; drop <= stored.size(); ++drop) {
                // Every order of adding, with and without each stored entry.
                XSortedList<SCircuitPartSignature> list;
                std::vector<SCircuitPartSignature> in;
                for (size_t i = 0; i < stored.size(); ++i)
                    if (i != drop) {
                        list.Add(stored[i]);
                        in.push_back(stored[i]);
                    }
                auto keys = CheckTree(list);
                ASSERT_TRUE(std::is_sorted(keys.begin(), keys.end(), [](auto& x, auto& y) { return x.IsLess(y); }));
                for (auto q : queries) {
                    // A linear scan is the reference. For example, {A, 7} is matched only by {A,
                    // -1}, so the answer turns false when that entry is dropped.
                    bool expected = std::any_of(in.begin(), in.end(), [&](auto& s) { return s.Matches(q); });
                    ZRBNode* found = list.Find(q);
                    ASSERT_EQ(found != nullptr, expected) << q.mCode << "/" << q.mVariant;
                    if (found) {
                        // Several entries can match one query, so the node is only required to
                        // match, not to be a particular one.
                        ASSERT_TRUE(XSortedList<SCircuitPartSignature>::KeyOf(found).Matches(q));
                    }
                }
            }
        }
        ++orders;
    } while (std::next_permutation(stored.begin(), stored.end(), [](auto& x, auto& y) { return x.IsLess(y); }));
    EXPECT_EQ(orders, 120);

    // Remove takes out a matching entry, and only one.
    XSortedList<SCircuitPartSignature> list;
    list.Add({A, 2});
    list.Add({A, -1});
    // {A, 7} is not stored itself. It matches {A, -1} but not {A, 2}, so the latter remains.
    list.Remove({A, 7});
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(XSortedList<SCircuitPartSignature>::KeyOf(list.First()), SCircuitPartSignature(A, 2));
}

TEST(XSortedPtrList, NodesInKeyOrderFoundByEqualObjects)
{
    std::vector<ENetWorkNode*> nodes;
    // The small integers serve only as key values; the test never dereferences these pointers.
    for (uintptr_t k : {40u, 10u, 30u, 20u})
        nodes.push_back(new ENetWorkNode(reinterpret_cast<void*>(k)));
    {
        XSortedPtrList<ENetWorkNode*> list;
        EXPECT_TRUE(list.IsEmpty());
        for (ENetWorkNode* n : nodes)
            list.Add(n);
        std::vector<uintptr_t> keys;
        for (ZRBNode* p = list.First(); p;)
            keys.push_back(reinterpret_cast<uintptr_t>(list.GetNext(p)->GetKey()));
        EXPECT_EQ(keys, (std::vector<uintptr_t>{10, 20, 30, 40}));

        // A separate object with an equal key must lead to the stored one, nodes[2], so lookup
        // goes by key and not by address.
        ENetWorkNode probe(reinterpret_cast<void*>(30));
        ZRBNode* found = list.Find(&probe);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(list.KeyOf(found), nodes[2]);

        ENetWorkNode absent(reinterpret_cast<void*>(25));
        list.Remove(&absent);
        EXPECT_EQ(list.GetCount(), 4);

        // Removing while iterating: keep the position, step, then remove.
        for (ZRBNode* p = list.First(); p;) {
            ZRBNode* here = p;
            ENetWorkNode* n = list.GetNext(p);
            // nodes[0] has key 40 and comes last in order, so the three before it are removed
            // during the walk.
            if (n != nodes[0])
                list.RemoveAt(here);
        }
        EXPECT_EQ(list.GetCount(), 1);
        list.Remove(nodes[0]);
        EXPECT_TRUE(list.IsEmpty());
        // One entry is left in on purpose, so the list is destroyed while it still holds a
        // pointer.
        list.Add(nodes[1]);
    } // the list goes, the nodes stay
    // The list does not own its objects. They are still readable here, and the test has to delete
    // them itself.
    for (ENetWorkNode* n : nodes) {
        EXPECT_FALSE(n->IsInNetWork());
        delete n;
    }
}

TEST(XSortedByPtrList, AddressOrderActsOnExactlyThePointer)
{
    // All cells hold 0, so only their addresses can tell them apart, and array elements have
    // rising addresses.
    int cells[4] = {};
    XSortedByPtrList<int*> list;
    for (int i : {2, 0, 3, 1})
        list.Add(&cells[i]);
    std::vector<int*> order;
    for (ZRBNode* p = list.Last(); p;)
        order.push_back(list.GetPrev(p));
    EXPECT_EQ(order, (std::vector<int*>{&cells[3], &cells[2], &cells[1], &cells[0]}));
    EXPECT_EQ(list.KeyOf(list.Find(&cells[1])), &cells[1]);
    list.Remove(&cells[1]);
    EXPECT_EQ(list.Find(&cells[1]), nullptr);
    EXPECT_EQ(list.GetCount(), 3);
}

#ifndef NDEBUG
// Compiled only without NDEBUG, since the message comes from a check expected in debug builds.
TEST(XSortedListDeathTest, NodeOfAnotherList)
{
    XSortedList<int> a, b;
    ZRBNode* node = a.Add(1);
    // Both lists hold the key 1, so the check has to recognise the node's owner rather than its
    // key.
    b.Add(1);
    EXPECT_DEATH(b.RemoveNode(node), "another list");
}
#endif

} // namespace
