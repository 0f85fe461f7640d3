// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fixed table of nodes addressed by index, with a used chain (newest at
// the head) and a free chain: adding and removing never allocate. The
// static array and the scanning list are built on it.
#include <cstddef>
#include <cstdint>
#include <vector>

class CIndexList {
public:
    CIndexList() = default;
    virtual ~CIndexList() = default;
    CIndexList(const CIndexList&) = delete;
    CIndexList& operator=(const CIndexList&) = delete;

    bool Init(int32_t capacity);
    void FreeAll();
    // The index of the node now holding item, at the head; -1 when full.
    int32_t AddHead(void* item);
    // The index of the node now holding item, right after the used node
    // `after` (-1: at the tail); -1 when full.
    int32_t InsertAfter(void* item, int32_t after);
    void Free(int32_t index);
    int32_t First() const { return mFirst; }
    int32_t Last() const { return mLast; }
    int32_t Next(int32_t index) const;
    int32_t Prev(int32_t index) const;
    int32_t GetCapacity() const { return static_cast<int32_t>(mNodes.size()); }
    bool IsUsed(int32_t index) const { return Valid(index) && mNodes[static_cast<size_t>(index)].item; }

protected:
    void* ItemAt(int32_t index) const { return Valid(index) ? mNodes[static_cast<size_t>(index)].item : nullptr; }
    // Puts another item in a used node, keeping its place in the chain.
    void ReplaceItem(int32_t index, void* item)
    {
        if (IsUsed(index) && item)
            mNodes[static_cast<size_t>(index)].item = item;
    }

private:
    struct SNode {
        void* item = nullptr;
        int32_t next = -1;
        int32_t prev = -1;
    };
    bool Valid(int32_t index) const { return index >= 0 && index < GetCapacity(); }

    std::vector<SNode> mNodes;
    int32_t mFirst = -1;
    int32_t mLast = -1;
    int32_t mFree = -1;
};
