// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The statics of the current module: a fixed table of 100 slots, newest
// first. Drawing goes oldest to newest, hit tests newest to oldest.
#include <cstdint>
#include <functional>

#include "Engine/Display/CCorStatic.h"
#include "Engine/Display/CIndexList.h"

class CSpriteHash;

class CCorStaticAry : public CIndexList {
public:
    static constexpr int32_t kCapacity = 100;
    using Invalidator = std::function<void(const SRect&)>;

    CCorStaticAry(CSpriteHash& table, Invalidator invalidate);
    ~CCorStaticAry() override;

    CCorStatic* GetItem(int32_t index) const { return static_cast<CCorStatic*>(ItemAt(index)); }
    // Creates, draws and keeps a static; its slot, or -1 when the table is
    // full (then nothing is drawn and nothing kept).
    int32_t Add(COffScreen& page, SPoint anchor, int32_t spriteId, bool keepUnder, bool transparent);
    void Remove(int32_t index, COffScreen* page);
    void DeleteAll();
    void RedrawAll(COffScreen& page, bool refreshUnder);
    bool ClickAt(SPoint point, bool tolerant);
    int32_t FindAt(SPoint point);
    int32_t FindInRect(const SRect& rect);
    int32_t IndexOf(const CCorStatic* item) const { return item ? item->GetSlot() : -1; }
    int32_t Count() const;
    CSpriteHash& GetSpriteTable() { return mTable; }

private:
    void Inval(const SRect& r) { if (mInvalidate && !r.IsEmpty()) mInvalidate(r); }

    CSpriteHash& mTable;
    Invalidator mInvalidate;
};
