// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The checked handle for an object that a table names by an id (sprites,
// spots, statics, text objects, sound channels): the id and the table's
// lookup, asked again each time the object is wanted, so that code holding
// it across a tick, a wait or a modal loop finds out when the table has
// dropped it (null) instead of keeping a pointer into it. See EWeakRef.h
// for objects with one owner and no id.
//
// The lookup must answer null for an id that is gone; an id the table
// gives out again later designates the table's new object, as every id
// of the engine does.
template <typename T, typename Id>
class EIdRef {
public:
    using Lookup = T* (*)(Id id);

    EIdRef() = default;
    EIdRef(Id id, Lookup lookup) : mId(id), mLookup(lookup) {}

    // The table's object for the id now, or null.
    T* Get() const { return mLookup ? mLookup(mId) : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }
    Id GetId() const { return mId; }

private:
    Id mId{};
    Lookup mLookup = nullptr;
};
