// SPDX-License-Identifier: GPL-3.0-or-later
#include "Foundation/XSortedListBase.h"

#include <cassert>

#include "Foundation/Random.h"

// Keeps nodes in key order in a red-black tree, so that adding, removing and stepping take time
// proportional to the tree's height. Insert descends by CompareNodes, links a red leaf and lets
// InsertFixup recolour and rotate; RemoveNode splices a node out and calls RemoveFixup when a
// black one was lost. One black sentinel per list stands for each absent child and for the root's
// parent, so links are followed without null tests. Both operations keep mFirst and mLast current,
// and GetNext and GetPrev turn the sentinel into null for callers.
XSortedListBase::XSortedListBase()
{
    mSentinel = new ZRBNode(nullptr);
    mSentinel->mParent = mSentinel->mLeft = mSentinel->mRight = mSentinel;
    mSentinel->mRed = false;
    mRoot = mFirst = mLast = mSentinel;
}

XSortedListBase::~XSortedListBase()
{
    // The sentinel goes last, because DeleteSubtree recognises the end of a branch by it.
    DeleteSubtree(mRoot);
    delete mSentinel;
}

void XSortedListBase::DeleteSubtree(ZRBNode* node)
{
    // Children before parents. The depth is the tree's height, which the
    // colouring keeps logarithmic.
    if (node == mSentinel)
        return;
    DeleteSubtree(node->mLeft);
    DeleteSubtree(node->mRight);
    delete node;
}

void XSortedListBase::RemoveAll()
{
    // The sentinel survives, so the emptied list can be filled again; positions still held by
    // callers dangle.
    DeleteSubtree(mRoot);
    mRoot = mFirst = mLast = mSentinel;
    mSentinel->mParent = mSentinel;
    mCount = 0;
}

// The tree owns z from here on and deletes it in RemoveNode, RemoveAll or the destructor.
ZRBNode* XSortedListBase::Insert(ZRBNode* z)
{
    assert(z && z->mLeft == mSentinel && z->mRight == mSentinel && "node not made for this list");

    // y trails one step behind x and ends as the parent-to-be, or as the sentinel when the tree is
    // empty.
    ZRBNode* y = mSentinel;
    for (ZRBNode* x = mRoot; x != mSentinel;) {
        y = x;
        int c = CompareNodes(z, x);
        if (c < 0)
            x = x->mLeft;
        else if (c > 0)
            x = x->mRight;
        else
            x = RandomBit() == 1 ? x->mLeft : x->mRight;
    }

    z->mParent = y;
    z->mLeft = z->mRight = mSentinel;
    if (y == mSentinel) {
        mRoot = mFirst = mLast = z;
    } else if (CompareNodes(z, y) <= 0 && y->mLeft == mSentinel) {
        // A node equal to a leaf always goes to the leaf's left.
        y->mLeft = z;
        // The first node has no left child, so a new minimum can only arrive as its left child;
        // the last node mirrors this.
        if (y == mFirst)
            mFirst = z;
    } else {
        assert(y->mRight == mSentinel && "inconsistent key order");
        y->mRight = z;
        if (y == mLast)
            mLast = z;
    }

    // A red leaf leaves the number of black nodes on every path unchanged, so the only rule it can
    // break is that a red node has no red parent.
    z->mRed = true;
    InsertFixup(z);
    ++mCount;
    return z;
}

void XSortedListBase::InsertFixup(ZRBNode* z)
{
    // A red parent is never the root, which is black, so the grandparent is a real node.
    while (z != mRoot && z->mParent->mRed) {
        ZRBNode* parent = z->mParent;
        ZRBNode* grand = parent->mParent;
        if (parent == grand->mLeft) {
            ZRBNode* uncle = grand->mRight;
            // With a red uncle, recolouring is enough here, but the grandparent turns red and may
            // now clash with its own parent, so the loop goes on from there.
            if (uncle->mRed) {
                parent->mRed = false;
                uncle->mRed = false;
                grand->mRed = true;
                z = grand;
            } else {
                if (z == parent->mRight) {
                    z = parent;
                    RotateLeft(z);
                    parent = z->mParent;
                }
                parent->mRed = false;
                grand->mRed = true;
                RotateRight(grand);
            }
        } else {
            ZRBNode* uncle = grand->mLeft;
            if (uncle->mRed) {
                parent->mRed = false;
                uncle->mRed = false;
                grand->mRed = true;
                z = grand;
            } else {
                // An inner child is first turned into an outer one. Adding 10, 30, 20 makes 20 the
                // left child of red 30: rotating 30 puts 20 above it, then 20 turns black, 10 red,
                // and rotating 10 leaves 20 on top of 10 and 30.
                if (z == parent->mLeft) {
                    z = parent;
                    RotateRight(z);
                    parent = z->mParent;
                }
                parent->mRed = false;
                grand->mRed = true;
                RotateLeft(grand);
            }
        }
    }
    // Recolouring may have reddened the root; blackening it adds one black node to every path
    // alike.
    mRoot->mRed = false;
}

void XSortedListBase::RotateLeft(ZRBNode* x)
{
    ZRBNode* y = x->mRight;
    x->mRight = y->mLeft;
    // The sentinel's parent must not be overwritten: Owns stops at another list's sentinel only
    // because that is its own parent.
    if (y->mLeft != mSentinel)
        y->mLeft->mParent = x;
    y->mParent = x->mParent;
    if (x->mParent == mSentinel)
        mRoot = y;
    else if (x == x->mParent->mLeft)
        x->mParent->mLeft = y;
    else
        x->mParent->mRight = y;
    y->mLeft = x;
    x->mParent = y;
}

void XSortedListBase::RotateRight(ZRBNode* x)
{
    ZRBNode* y = x->mLeft;
    x->mLeft = y->mRight;
    if (y->mRight != mSentinel)
        y->mRight->mParent = x;
    y->mParent = x->mParent;
    if (x->mParent == mSentinel)
        mRoot = y;
    else if (x == x->mParent->mRight)
        x->mParent->mRight = y;
    else
        x->mParent->mLeft = y;
    y->mRight = x;
    x->mParent = y;
}

void XSortedListBase::Transplant(ZRBNode* u, ZRBNode* v)
{
    if (u->mParent == mSentinel)
        mRoot = v;
    else if (u == u->mParent->mLeft)
        u->mParent->mLeft = v;
    else
        u->mParent->mRight = v;
    // Set even when v is the sentinel, so that rebalancing can climb from it.
    v->mParent = u->mParent;
}

void XSortedListBase::RemoveNode(ZRBNode* z)
{
    assert(z && z != mSentinel && "no node to remove");
    // This must run before any relinking, as it climbs the parent links.
    assert(Owns(z) && "node of another list");

    // The cached ends move to the neighbours in order; rotations never
    // change the order, so these are the new ends whatever the shape.
    if (z == mFirst)
        mFirst = mCount == 1 ? mSentinel : Successor(z);
    if (z == mLast)
        mLast = mCount == 1 ? mSentinel : Predecessor(z);

    ZRBNode* y = z;
    bool removedRed = y->mRed;
    ZRBNode* x;
    if (z->mLeft == mSentinel) {
        x = z->mRight;
        Transplant(z, z->mRight);
    } else if (z->mRight == mSentinel) {
        x = z->mLeft;
        Transplant(z, z->mLeft);
    } else {
        // With two children, the successor node itself is moved into z's place instead of having
        // its key copied, so positions held on other nodes stay valid.
        y = Minimum(z->mRight);
        removedRed = y->mRed;
        x = y->mRight;
        if (y->mParent == z) {
            // x may be the sentinel, whose parent link means nothing until set here; RemoveFixup
            // climbs from it.
            x->mParent = y;
        } else {
            Transplant(y, y->mRight);
            y->mRight = z->mRight;
            y->mRight->mParent = y;
        }
        Transplant(z, y);
        y->mLeft = z->mLeft;
        y->mLeft->mParent = y;
        // y takes over z's colour, so the colour really lost is the one y had in its old place,
        // saved in removedRed.
        y->mRed = z->mRed;
    }

    if (!removedRed)
        RemoveFixup(x);

    // The sentinel is shared by every absent child; put it back as it was.
    mSentinel->mParent = mSentinel->mLeft = mSentinel->mRight = mSentinel;
    mSentinel->mRed = false;

    delete z;
    --mCount;
}

// Paths through x are one black node short. The loop moves the shortage up or settles it by
// rotation; a red x ends it by simply turning black.
void XSortedListBase::RemoveFixup(ZRBNode* x)
{
    while (x != mRoot && !x->mRed) {
        ZRBNode* parent = x->mParent;
        if (x == parent->mLeft) {
            // The sibling is a real node, since its side holds at least one black node more than
            // x's.
            ZRBNode* w = parent->mRight;
            // Rotating a red sibling up gives x a black sibling, which the cases below require.
            if (w->mRed) {
                w->mRed = false;
                parent->mRed = true;
                RotateLeft(parent);
                w = parent->mRight;
            }
            // Reddening the sibling shortens its side as well, so the shortage moves up to the
            // parent.
            if (!w->mLeft->mRed && !w->mRight->mRed) {
                w->mRed = true;
                x = parent;
            } else {
                // The far nephew must be red for the final rotation, so a red near nephew is
                // rotated into that place first.
                if (!w->mRight->mRed) {
                    w->mLeft->mRed = false;
                    w->mRed = true;
                    RotateRight(w);
                    w = parent->mRight;
                }
                w->mRed = parent->mRed;
                parent->mRed = false;
                w->mRight->mRed = false;
                RotateLeft(parent);
                // The shortage is settled; setting x to the root ends the loop.
                x = mRoot;
            }
        } else {
            ZRBNode* w = parent->mLeft;
            if (w->mRed) {
                w->mRed = false;
                parent->mRed = true;
                RotateRight(parent);
                w = parent->mLeft;
            }
            if (!w->mRight->mRed && !w->mLeft->mRed) {
                w->mRed = true;
                x = parent;
            } else {
                if (!w->mLeft->mRed) {
                    w->mRight->mRed = false;
                    w->mRed = true;
                    RotateLeft(w);
                    w = parent->mLeft;
                }
                w->mRed = parent->mRed;
                parent->mRed = false;
                w->mLeft->mRed = false;
                RotateRight(parent);
                x = mRoot;
            }
        }
    }
    x->mRed = false;
}

ZRBNode* XSortedListBase::Minimum(ZRBNode* node) const
{
    while (node->mLeft != mSentinel)
        node = node->mLeft;
    return node;
}

ZRBNode* XSortedListBase::Maximum(ZRBNode* node) const
{
    while (node->mRight != mSentinel)
        node = node->mRight;
    return node;
}

ZRBNode* XSortedListBase::Successor(ZRBNode* node) const
{
    if (node->mRight != mSentinel)
        return Minimum(node->mRight);
    // Without a right subtree, the successor is the first ancestor reached from its left side.
    // With 20 above 10 and 30, 10 gives 20, while 30 climbs past 20 and gives the sentinel.
    ZRBNode* p = node->mParent;
    while (p != mSentinel && node == p->mRight) {
        node = p;
        p = p->mParent;
    }
    return p;
}

ZRBNode* XSortedListBase::Predecessor(ZRBNode* node) const
{
    if (node->mLeft != mSentinel)
        return Maximum(node->mLeft);
    ZRBNode* p = node->mParent;
    while (p != mSentinel && node == p->mLeft) {
        node = p;
        p = p->mParent;
    }
    return p;
}

ZRBNode* XSortedListBase::GetNext(ZRBNode*& position) const
{
    assert(position && position != mSentinel && "no position");
    assert(Owns(position) && "position of another list");
    ZRBNode* node = position;
    // The position moves on before the node is returned, so a caller may remove the returned node
    // and continue the walk.
    ZRBNode* next = Successor(node);
    position = next == mSentinel ? nullptr : next;
    return node;
}

ZRBNode* XSortedListBase::GetPrev(ZRBNode*& position) const
{
    assert(position && position != mSentinel && "no position");
    assert(Owns(position) && "position of another list");
    ZRBNode* node = position;
    ZRBNode* prev = Predecessor(node);
    position = prev == mSentinel ? nullptr : prev;
    return node;
}

bool XSortedListBase::Owns(const ZRBNode* node) const
{
    // Climbing to the top takes the tree's height, so debug checks stay cheap.
    // Another list's node ends at that list's sentinel, which is its own parent.
    for (;;) {
        const ZRBNode* parent = node->mParent;
        // A node made with this sentinel but not linked also has it as parent; the comparison with
        // mRoot tells the two apart.
        if (parent == mSentinel)
            return node == mRoot;
        if (parent == nullptr || parent == node)
            return false;
        node = parent;
    }
}
