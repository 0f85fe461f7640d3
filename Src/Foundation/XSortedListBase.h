// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A red-black tree with a sentinel, independent of the key type. Keys are
// compared and copied only through two virtual operations that the typed
// lists (XSortedList<T>) implement. Equal keys are allowed: each added value
// gets its own node, and ties are placed left or right by RandomBit.
//
// A position is a node pointer handed to callers; null means none.
#include <cstdint>

class XSortedListBase;

// A tree node. The tree deletes nodes through the virtual destructor without
// knowing their key type. Absent children and the root's parent are the
// list's sentinel, never null.
class ZRBNode {
public:
    explicit ZRBNode(ZRBNode* sentinel) : mParent(sentinel), mLeft(sentinel), mRight(sentinel) {}
    virtual ~ZRBNode() = default;
    ZRBNode(const ZRBNode&) = delete;
    ZRBNode& operator=(const ZRBNode&) = delete;

    const ZRBNode* Parent() const { return mParent; }
    const ZRBNode* Left() const { return mLeft; }
    const ZRBNode* Right() const { return mRight; }
    bool IsRed() const { return mRed; }

private:
    friend class XSortedListBase;

    ZRBNode* mParent;
    ZRBNode* mLeft;
    ZRBNode* mRight;
    bool mRed = false;
};

template <typename T>
class ZRedBlackNode : public ZRBNode {
public:
    ZRedBlackNode(const T& key, ZRBNode* sentinel) : ZRBNode(sentinel), mKey(key) {}

    T mKey;
};

class XSortedListBase {
public:
    XSortedListBase();
    virtual ~XSortedListBase();
    XSortedListBase(const XSortedListBase&) = delete;
    XSortedListBase& operator=(const XSortedListBase&) = delete;

    // Links a new node (made with this list's sentinel) into the tree.
    ZRBNode* Insert(ZRBNode* node);
    // Unlinks the node, rebalances and deletes it.
    void RemoveNode(ZRBNode* node);
    void RemoveAll();

    int32_t GetCount() const { return mCount; }
    bool IsEmpty() const { return mCount == 0; }

    // The first / last node in order; null when empty.
    ZRBNode* First() const { return mFirst == mSentinel ? nullptr : mFirst; }
    ZRBNode* Last() const { return mLast == mSentinel ? nullptr : mLast; }

    // The node at the position; the position moves to the in-order successor
    // (predecessor), or null past the end.
    ZRBNode* GetNext(ZRBNode*& position) const;
    ZRBNode* GetPrev(ZRBNode*& position) const;

    // The tree's shape, for code that walks it (and for checking it).
    const ZRBNode* Root() const { return mRoot; }
    const ZRBNode* Sentinel() const { return mSentinel; }

protected:
    // Three-way order of two nodes' keys: below 0, 0 or above 0.
    virtual int CompareNodes(const ZRBNode* a, const ZRBNode* b) const = 0;
    // A new node (with this list's sentinel) holding a copy of the node's key.
    virtual ZRBNode* CopyNode(const ZRBNode* node) const = 0;

    ZRBNode* RootNode() const { return mRoot; }
    ZRBNode* SentinelNode() const { return mSentinel; }
    static ZRBNode* LeftOf(const ZRBNode* node) { return node->mLeft; }
    static ZRBNode* RightOf(const ZRBNode* node) { return node->mRight; }

private:
    void RotateLeft(ZRBNode* x);
    void RotateRight(ZRBNode* x);
    void Transplant(ZRBNode* u, ZRBNode* v);
    void InsertFixup(ZRBNode* z);
    void RemoveFixup(ZRBNode* x);
    ZRBNode* Minimum(ZRBNode* node) const;
    ZRBNode* Maximum(ZRBNode* node) const;
    ZRBNode* Successor(ZRBNode* node) const;
    ZRBNode* Predecessor(ZRBNode* node) const;
    void DeleteSubtree(ZRBNode* node);
    bool Owns(const ZRBNode* node) const;

    int32_t mCount = 0;
    ZRBNode* mRoot;
    ZRBNode* mFirst;
    ZRBNode* mLast;
    ZRBNode* mSentinel;
};
