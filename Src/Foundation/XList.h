// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's general-purpose sequence: a circular doubly linked list of
// values held by value in their owner. The tail is the head's prev, so there
// is no tail pointer to keep in step. Positions are node handles; a null
// position means "none" (before the first, after the last, not found), and a
// position stays valid until its own node is removed.
//
// The list owns its nodes only. A list of pointers never deletes what they
// point to, except through DeleteAll.
#include <cassert>
#include <cstdint>
#include <type_traits>

template <typename T>
class XList;

template <typename T>
class XListNode {
    friend class XList<T>;

    explicit XListNode(const T& item) : mData(item) {}

    XListNode* mNext = nullptr;
    XListNode* mPrev = nullptr;
    T mData;
#ifndef NDEBUG
    // Lets debug builds catch a position handed to the wrong list.
    const XList<T>* mOwner = nullptr;
#endif
};

template <typename T>
class XList {
public:
    using Position = XListNode<T>*;

    XList() = default;
    XList(const XList& other)
    {
        Position p = other.mHead;
        for (int32_t i = 0; i < other.mCount; ++i, p = p->mNext)
            AddTail(p->mData);
    }
    XList& operator=(const XList&) = delete;

    // Frees the nodes; the items' destructors run, pointed-to objects stay.
    ~XList() { RemoveAll(); }

    // Forgets every node without freeing any (for storage the owner has
    // already taken care of).
    void Init()
    {
        mCount = 0;
        mHead = nullptr;
    }

    int32_t GetCount() const { return mCount; }
    bool IsEmpty() const { return mCount == 0; }

    Position GetHeadPosition() const { return FindIndex(0); }
    Position GetTailPosition() const { return FindIndex(mCount - 1); }

    // The item at the position; the position moves on to the next node, or
    // to null after the tail.
    T& GetNext(Position& position) const
    {
        AssertMine(position);
        Position node = position;
        position = node->mNext == mHead ? nullptr : node->mNext;
        return node->mData;
    }

    // The item at the position; the position moves back to the previous
    // node, or to null after the head.
    T& GetPrev(Position& position) const
    {
        AssertMine(position);
        Position node = position;
        position = node == mHead ? nullptr : node->mPrev;
        return node->mData;
    }

    T& GetAt(Position position) const
    {
        AssertMine(position);
        return position->mData;
    }

    T& GetHead() const
    {
        assert(mHead && "GetHead of an empty list");
        return mHead->mData;
    }
    T& GetTail() const
    {
        assert(mHead && "GetTail of an empty list");
        return mHead->mPrev->mData;
    }

    // The node of the zero-based index, walking from the nearer end; null
    // when the index is outside 0 to count - 1.
    Position FindIndex(int32_t index) const
    {
        if (index < 0 || index >= mCount)
            return nullptr;
        Position p;
        if (index <= (mCount - 1) - index) {
            p = mHead;
            for (int32_t i = 0; i < index; ++i)
                p = p->mNext;
        } else {
            p = mHead->mPrev;
            for (int32_t i = mCount - 1; i > index; --i)
                p = p->mPrev;
        }
        return p;
    }

    Position Find(const T& item) const { return FindFrom(item, nullptr); }

    // The first node after `start` (or from the head, when start is null)
    // whose item equals the given one; null when the walk passes the tail.
    Position FindFrom(const T& item, Position start) const
    {
        Position p;
        if (start) {
            AssertMine(start);
            p = start->mNext == mHead ? nullptr : start->mNext;
        } else {
            p = mHead;
        }
        while (p) {
            if (p->mData == item)
                return p;
            p = p->mNext == mHead ? nullptr : p->mNext;
        }
        return nullptr;
    }

    // A null position on a non-empty list means the head.
    Position InsertBefore(Position position, const T& item)
    {
        if (!position && mHead)
            position = mHead;
        Position node = MakeNode(item);
        if (position) {
            AssertMine(position);
            node->mNext = position;
            node->mPrev = position->mPrev;
            position->mPrev = node;
            node->mPrev->mNext = node;
            if (position == mHead)
                mHead = node;
        } else {
            node->mNext = node->mPrev = node;
            mHead = node;
        }
        ++mCount;
        return node;
    }

    // A null position on a non-empty list means the tail.
    Position InsertAfter(Position position, const T& item)
    {
        if (!position && mHead)
            position = mHead->mPrev;
        Position node = MakeNode(item);
        if (position) {
            AssertMine(position);
            node->mNext = position->mNext;
            node->mPrev = position;
            position->mNext = node;
            node->mNext->mPrev = node;
        } else {
            node->mNext = node->mPrev = node;
            mHead = node;
        }
        ++mCount;
        return node;
    }

    Position AddHead(const T& item) { return InsertBefore(nullptr, item); }
    Position AddTail(const T& item) { return InsertAfter(nullptr, item); }

    // Unlinks and frees the node; the caller's position becomes null.
    void RemoveAt(Position& position)
    {
        AssertMine(position);
        Position node = position;
        node->mPrev->mNext = node->mNext;
        node->mNext->mPrev = node->mPrev;
        if (node == mHead)
            mHead = mCount == 1 ? nullptr : node->mNext;
        delete node;
        --mCount;
        position = nullptr;
    }

    T RemoveHead()
    {
        assert(mHead && "RemoveHead of an empty list");
        Position node = mHead;
        T item = node->mData;
        RemoveAt(node);
        return item;
    }

    T RemoveTail()
    {
        assert(mHead && "RemoveTail of an empty list");
        Position node = mHead->mPrev;
        T item = node->mData;
        RemoveAt(node);
        return item;
    }

    void RemoveAll()
    {
        Position p = mHead;
        if (p) {
            do {
                Position next = p->mNext;
                delete p;
                p = next;
            } while (p != mHead);
        }
        mCount = 0;
        mHead = nullptr;
    }

    // For lists of owned objects: empties the list from the tail towards the
    // head, deleting each object that is not null through its own
    // (virtual) destructor.
    void DeleteAll()
    {
        static_assert(std::is_pointer_v<T>, "DeleteAll is for lists of object pointers");
        while (mHead) {
            T item = RemoveTail();
            if (item)
                delete item;
        }
    }

    // The same for a list of visual items, which are deleted through the
    // visual item's own destructor.
    void DeleteAllVisualItems() { DeleteAll(); }

private:
    Position MakeNode(const T& item)
    {
        // new frees the node again when copying the item throws, so the
        // list is unchanged on failure.
        Position node = new XListNode<T>(item);
#ifndef NDEBUG
        node->mOwner = this;
#endif
        return node;
    }

    void AssertMine([[maybe_unused]] Position position) const
    {
        assert(position && "null list position");
#ifndef NDEBUG
        assert(position->mOwner == this && "position from another list");
#endif
    }

    int32_t mCount = 0;
    Position mHead = nullptr;
};
