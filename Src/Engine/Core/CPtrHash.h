// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A hash table of integer keys to object pointers with deletion by key
// range; the engine keeps its sprites by id in one. Keys may repeat: a new
// node goes to the front of its chain, so a look-up finds the newest.
// Negative keys are kept in a bucket like any other and reached by
// DeleteAll.
#include <cstdint>

class CPtrHash {
public:
    CPtrHash() = default;
    // Frees the nodes without asking ReleaseValue (a derived table's answer
    // is gone by then): a derived table that must be asked calls DeleteAll
    // in its own destructor.
    virtual ~CPtrHash();
    CPtrHash(const CPtrHash&) = delete;
    CPtrHash& operator=(const CPtrHash&) = delete;

    // Removes every node through ReleaseValue, then frees the buckets.
    virtual void DeleteAll();
    // Asked before a node is removed; 0 keeps the node.
    virtual int ReleaseValue(void* value) = 0;

    // Allocates bucketCount empty buckets (emptying the table first); 0 when
    // the allocation fails or the count is not positive.
    int Init(int32_t bucketCount);
    // 0 when there are no buckets or no node can be allocated.
    int Insert(int32_t key, void* value);
    void* Find(int32_t key) const;
    // Removes the first node of that key; 0 when there is none.
    int DeleteKey(int32_t key);
    // Removes every node whose key lies in [lowest, highest].
    void Delete(int32_t lowest, int32_t highest);

    int32_t GetBucketCount() const { return mBucketCount; }
    bool HasBuckets() const { return mBuckets != nullptr; }

private:
    struct SNode {
        int32_t key;
        void* value;
        SNode* next;
        SNode* prev;
    };

    int32_t BucketOf(int32_t key) const;
    // true when the node was unlinked and freed.
    bool RemoveNode(int32_t bucket, SNode* node);
    void FreeAllNodes();

    SNode** mBuckets = nullptr;
    int32_t mBucketCount = 0;
};
