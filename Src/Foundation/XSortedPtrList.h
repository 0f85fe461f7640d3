// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sorted lists of object pointers that never own the objects.
//
// XSortedByPtrList<T> keeps pointers in address order: a set with fast
// membership tests, whose Find and Remove act on exactly the given pointer.
// XSortedPtrList<T> keeps them in the order of the objects themselves, by a
// less and an equal test the pointed-to class offers (KeyLess / KeyEqual, or
// IsLess / IsEqual). Those must form a strict weak order that does not change
// while the object is listed; Find and Remove select by that order, so of
// two objects that compare equal either may be found.
#include <cstdint>
#include <type_traits>

#include "Foundation/XSortedList.h"

template <typename T>
class XSortedByPtrList {
    static_assert(std::is_pointer_v<T>, "sorted pointer lists hold pointers");

public:
    XSortedByPtrList() : mList(new XSortedList<void*>) {}
    virtual ~XSortedByPtrList() { delete mList; }
    XSortedByPtrList(const XSortedByPtrList&) = delete;
    XSortedByPtrList& operator=(const XSortedByPtrList&) = delete;

    ZRBNode* Add(T item) { return mList->Add(ToVoid(item)); }
    void Remove(T item) { mList->Remove(ToVoid(item)); }
    void RemoveAt(ZRBNode* position) { mList->RemoveNode(position); }
    ZRBNode* Find(T item) const { return mList->Find(ToVoid(item)); }

    bool IsEmpty() const { return mList->GetCount() == 0; }
    int32_t GetCount() const { return mList->GetCount(); }
    ZRBNode* First() const { return mList->First(); }
    ZRBNode* Last() const { return mList->Last(); }

    // The stored pointer; the position moves to the successor (predecessor),
    // or null at the end.
    T GetNext(ZRBNode*& position) const { return FromVoid(mList->GetNextItem(position)); }
    T GetPrev(ZRBNode*& position) const { return FromVoid(mList->GetPrevItem(position)); }
    static T KeyOf(const ZRBNode* position) { return FromVoid(XSortedList<void*>::KeyOf(position)); }

protected:
    explicit XSortedByPtrList(XSortedList<void*>* inner) : mList(inner) {}

    static void* ToVoid(T item) { return const_cast<void*>(static_cast<const void*>(item)); }
    static T FromVoid(void* item) { return static_cast<T>(item); }

private:
    XSortedList<void*>* mList;
};

// The inner list of an XSortedPtrList: orders the stored pointers by the
// objects' own tests.
template <typename T>
class ZSortedPtrListHelper : public XSortedList<void*> {
public:
    int Compare(void* const& a, void* const& b) const override
    {
        T x = static_cast<T>(a), y = static_cast<T>(b);
        if (Less(x, y))
            return -1;
        return Equal(x, y) ? 0 : 1;
    }

private:
    static bool Less(T a, T b)
    {
        if constexpr (requires { a->KeyLess(b); })
            return a->KeyLess(b);
        else if constexpr (requires { a->IsLess(b); })
            return a->IsLess(b);
        else
            return a->IsLess(*b);
    }
    static bool Equal(T a, T b)
    {
        if constexpr (requires { a->KeyEqual(b); })
            return a->KeyEqual(b);
        else if constexpr (requires { a->IsEqual(b); })
            return a->IsEqual(b);
        else
            return a->IsEqual(*b);
    }
};

template <typename T>
class XSortedPtrList : public XSortedByPtrList<T> {
public:
    XSortedPtrList() : XSortedByPtrList<T>(new ZSortedPtrListHelper<T>) {}
};
