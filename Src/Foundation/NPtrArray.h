// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An NArray of object pointers that owns the objects: removing an element
// deletes its object, and emptying or destroying the array deletes them all
// (from index 0 up). Null elements are skipped.
#include "Foundation/NArray.h"

template <typename T>
class NPtrArray : public NArray<T*> {
public:
    NPtrArray(int32_t count, int16_t chunk) : NArray<T*>(count, chunk) {}
    NPtrArray(const NPtrArray&) = delete;
    NPtrArray& operator=(const NPtrArray&) = delete;

    ~NPtrArray() override { DeleteObjects(); }

    void RemoveAt(int32_t index, int16_t shrink) override
    {
        delete this->ElementAt(index);
        NArray<T*>::RemoveAt(index, shrink);
    }

    void FreeBlock() override
    {
        DeleteObjects();
        NArray<T*>::FreeBlock();
    }

private:
    void DeleteObjects()
    {
        for (int32_t i = 0; i < this->GetSize(); ++i) {
            delete this->ElementAt(i);
            this->ElementAt(i) = nullptr;
        }
    }
};
