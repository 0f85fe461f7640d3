// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A lab board on the running engine with the shipped module 2: the parts
// bin loaded with the free-build list and one open board where the lab
// puts it, the lab port pointing at it. Board records are built field by
// field in either byte order.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Foundation/DataWriter.h"
#include "Ruvuzivi/Parts/CircuitFloater.h"
#include "Ruvuzivi/Parts/PartTypes.h"
#include "Ruvuzivi/Parts/Records/BoardRecords.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Tests/Parts/PartsEngine.h"

namespace labtest {

using Bytes = std::vector<uint8_t>;

// A board record: its header, then 16-bit fields (and 64-bit ones, for
// the parts that save a number), written in either byte order.
class RecordText {
public:
    explicit RecordText(int16_t version = boardrec::kVersion, uint32_t tag = boardrec::kTag,
                        int16_t magic = boardrec::kMagic)
        : mVersion(version), mTag(tag), mMagic(magic)
    {
    }
    RecordText& Add(std::initializer_list<int16_t> fields)
    {
        for (const int16_t field : fields)
            mFields.push_back({field, 0, false});
        return *this;
    }
    RecordText& AddDouble(double value)
    {
        mFields.push_back({0, value, true});
        return *this;
    }
    // A part entry: its type index in BTP 101, variant, then {row, column,
    // angle, selection} and the extra fields.
    RecordText& Part(int32_t code, int16_t variant, int16_t row, int16_t column, int16_t angle = 0,
                     std::initializer_list<int16_t> extra = {})
    {
        Add({PartTypeIndexOf(code), variant, row, column, angle, 0});
        return Add(extra);
    }
    Bytes Build(bool bigEndian = false) const
    {
        Bytes out;
        auto put = [&](const void* data, size_t size) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            if (bigEndian)
                for (size_t i = size; i-- > 0;)
                    out.push_back(bytes[i]);
            else
                out.insert(out.end(), bytes, bytes + size);
        };
        put(&mMagic, 2);
        put(&mVersion, 2);
        put(&mTag, 4);
        for (const Field& field : mFields) {
            if (field.isDouble)
                put(&field.real, 8);
            else
                put(&field.value, 2);
        }
        return out;
    }

private:
    struct Field {
        int16_t value;
        double real;
        bool isDouble;
    };
    int16_t mVersion;
    uint32_t mTag;
    int16_t mMagic;
    std::vector<Field> mFields;
};

class LabBoard : public partstest::PartsEngine {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PartsEngine::SetUp());
        bin = new CircuitPartInventory(partstest::gLab->root, 0);
        ASSERT_TRUE(bin->LoadList(100, 1));
        labBoard = std::make_unique<CircuitBoard>(partstest::gLab->root, 1, CPoint16(168, 3), 51, 52, 100,
                                                  CPoint16(15, 15), CPoint16(14, 16), 0, 0);
        lab.board = labBoard.get();
    }
    void TearDown() override
    {
        lab.board = nullptr;
        labBoard.reset();
        Settle();
        delete bin;
        PartsEngine::TearDown();
    }

    // What the board's record is now.
    Bytes Saved()
    {
        std::unique_ptr<DataWriter> slot;
        labBoard->SaveState(slot);
        return Bytes(slot->Data(), slot->Data() + slot->Size());
    }
    bool Load(const Bytes& record)
    {
        const bool taken = labBoard->Load(record.data(), static_cast<int32_t>(record.size()), 1, 0, 1);
        Settle();
        return taken;
    }
    // The parts given back to the bin during the event go now.
    void Settle() { GetCurrentModule()->RunDeferredDisposals(); }
    int16_t Quantity(int32_t code, int16_t variant)
    {
        CircuitPartSupply* supply = bin->FindSupply({code, variant}, 0);
        return supply ? supply->GetQuantity() : int16_t{-99};
    }
    static Bytes EmptyRecord() { return RecordText().Add({0, 0, 0}).Build(); }

    CircuitPartInventory* bin = nullptr;
    std::unique_ptr<CircuitBoard> labBoard;
};

} // namespace labtest
