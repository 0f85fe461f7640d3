// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Values of type T kept in sorted order on the red-black tree of
// XSortedListBase. Compare is a three-way order on two keys; equal keys each
// get their own node.
#include <cstdint>

#include "Foundation/CircuitBoardPosition.h"
#include "Foundation/SCircuitPartSignature.h"
#include "Foundation/XSortedListBase.h"

// The order a list uses for its keys: -1, 0 or 1. Keys are ordered by < and
// ==; pointers by their unsigned address; part signatures by code, then
// variant, exactly (a variant of "any" is matched by Find, not by the order,
// so that the tree stays a consistent order).
template <typename T>
struct XSortedOrder {
    static int Compare(const T& a, const T& b)
    {
        if (a < b)
            return -1;
        return a == b ? 0 : 1;
    }
};

template <>
struct XSortedOrder<void*> {
    static int Compare(void* a, void* b)
    {
        auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
        if (x < y)
            return -1;
        return x == y ? 0 : 1;
    }
};

template <>
struct XSortedOrder<SCircuitPartSignature> {
    static int Compare(const SCircuitPartSignature& a, const SCircuitPartSignature& b)
    {
        if (a.IsLess(b))
            return -1;
        return a == b ? 0 : 1;
    }
};

template <typename T>
class XSortedList : public XSortedListBase {
public:
    using Node = ZRedBlackNode<T>;

    XSortedList() = default;

    virtual int Compare(const T& a, const T& b) const { return XSortedOrder<T>::Compare(a, b); }

    // A new node holding a copy of the key.
    ZRBNode* Add(const T& key) { return Insert(new Node(key, SentinelNode())); }

    // A node whose key compares equal, or null. With equal keys in the list,
    // the one met first on the way down is returned.
    ZRBNode* Find(const T& key) const
    {
        return Descend([&](const T& stored) { return Compare(key, stored); });
    }

    bool Contains(const T& key) const { return Find(key) != nullptr; }

    // Removes the node Find gives; nothing when there is none.
    void Remove(const T& key)
    {
        if (ZRBNode* node = Find(key))
            RemoveNode(node);
    }

    T& GetNextItem(ZRBNode*& position) const { return KeyOf(GetNext(position)); }
    T& GetPrevItem(ZRBNode*& position) const { return KeyOf(GetPrev(position)); }

    static T& KeyOf(ZRBNode* node) { return static_cast<Node*>(node)->mKey; }
    static const T& KeyOf(const ZRBNode* node) { return static_cast<const Node*>(node)->mKey; }

protected:
    // The first node on the way down from the root whose stored key the
    // three-way test (the wanted key against the stored one) finds equal,
    // or null.
    template <typename Test>
    ZRBNode* Descend(Test test) const
    {
        ZRBNode* nil = SentinelNode();
        for (ZRBNode* x = RootNode(); x != nil;) {
            int c = test(KeyOf(x));
            if (c < 0)
                x = LeftOf(x);
            else if (c > 0)
                x = RightOf(x);
            else
                return x;
        }
        return nullptr;
    }

    int CompareNodes(const ZRBNode* a, const ZRBNode* b) const override { return Compare(KeyOf(a), KeyOf(b)); }
    ZRBNode* CopyNode(const ZRBNode* node) const override { return new Node(KeyOf(node), SentinelNode()); }
};

// Membership of a signature means a stored signature that Matches it: the
// same code, and the same variant or "any" on either side. Matching is not an
// order, so it is looked up as exact keys: a key of "any" finds any stored
// variant of its code, a real variant finds itself or a stored "any".
template <>
ZRBNode* XSortedList<SCircuitPartSignature>::Find(const SCircuitPartSignature& key) const;
