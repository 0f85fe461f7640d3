// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/CPtrHash.h"

#include "Platform/Trace.h"

#include <limits>
#include <new>

// Maps 32-bit keys to pointers through buckets of doubly linked nodes. Init must succeed before
// anything can be inserted, and a null mBuckets marks the unusable state that the other methods
// check for. Deleting by key or range passes each value to ReleaseValue, which may refuse and keep
// the node, whereas FreeAllNodes, used by this destructor, drops nodes without asking.
CPtrHash::~CPtrHash()
{
    FreeAllNodes();
}

void CPtrHash::FreeAllNodes()
{
    if (!mBuckets) {
        return;
    }
    for (int32_t b = 0; b < mBucketCount; ++b) {
        for (SNode* node = mBuckets[b]; node;) {
            SNode* next = node->next;
            delete node;
            node = next;
        }
    }
    delete[] mBuckets;
    mBuckets = nullptr;
}

int32_t CPtrHash::BucketOf(int32_t key) const
{
    // The remainder keeps the key's sign; fold it into the table.
    const int32_t r = key % mBucketCount;
    // With 10 buckets, key -3 leaves remainder -3 and lands in bucket 7.
    return r < 0 ? r + mBucketCount : r;
}

int CPtrHash::Init(int32_t bucketCount)
{
    if (bucketCount <= 0) {
        return 0;
    }
    // Allocated before the old table is touched, so a failure leaves that table as it was; the
    // trailing () nulls every bucket.
    SNode** buckets = new (std::nothrow) SNode*[static_cast<size_t>(bucketCount)]();
    if (!buckets) {
        return 0;
    }
    if (mBuckets) {
        DeleteAll();
        FreeAllNodes(); // nodes whose release kept them
    }
    mBuckets = buckets;
    mBucketCount = bucketCount;
    return 1;
}

int CPtrHash::Insert(int32_t key, void* value)
{
    if (!mBuckets) {
        return 0;
    }
    SNode* node = new (std::nothrow) SNode{key, value, nullptr, nullptr};
    if (!node) {
        return 0;
    }
    // New nodes go to the front without a search for duplicates, so Find and DeleteKey meet the
    // newest entry of a key first.
    SNode*& head = mBuckets[BucketOf(key)];
    node->next = head;
    if (head) {
        head->prev = node;
    }
    head = node;
    return 1;
}

void* CPtrHash::Find(int32_t key) const
{
    if (!mBuckets) {
        return nullptr;
    }
    for (SNode* node = mBuckets[BucketOf(key)]; node; node = node->next) {
        if (node->key == key) {
            return node->value;
        }
    }
    return nullptr;
}

bool CPtrHash::RemoveNode(int32_t bucket, SNode* node)
{
    // Asked before any unlinking, so a refusal leaves the chain intact.
    if (!ReleaseValue(node->value)) {
        return false;
    }
    if (node->prev) {
        node->prev->next = node->next;
    } else {
        mBuckets[bucket] = node->next;
    }
    if (node->next) {
        node->next->prev = node->prev;
    }
    delete node;
    return true;
}

int CPtrHash::DeleteKey(int32_t key)
{
    if (!mBuckets) {
        return 0;
    }
    const int32_t bucket = BucketOf(key);
    for (SNode* node = mBuckets[bucket]; node; node = node->next) {
        if (node->key == key) {
            RemoveNode(bucket, node);
            // Reports that the key was found, even if ReleaseValue refused and the node stayed.
            return 1;
        }
    }
    return 0;
}

void CPtrHash::Delete(int32_t lowest, int32_t highest)
{
    if (!mBuckets) {
        return;
    }
    int handled = 0;
    for (int32_t b = 0; b < mBucketCount; ++b) {
        for (SNode* node = mBuckets[b]; node;) {
            // Read beforehand, since RemoveNode may delete the node.
            SNode* next = node->next;
            if (node->key >= lowest && node->key <= highest) {
                RemoveNode(b, node);
                ++handled;
            }
            node = next;
        }
    }
    platform::Trace("CPtrHash::Delete %i items\n", handled);
}

void CPtrHash::DeleteAll()
{
    if (!mBuckets) {
        return;
    }
    // Every key, negative ones included, so that no node is left behind.
    Delete(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    // This also frees the bucket array, so Insert fails until Init is called again.
    FreeAllNodes();
}
