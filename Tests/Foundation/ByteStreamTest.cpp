// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Foundation/ByteSwap.h"
#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"

namespace {

uint8_t* CopyBlock(const std::vector<uint8_t>& bytes)
{
    auto* block = static_cast<uint8_t*>(std::malloc(bytes.size() ? bytes.size() : 1));
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

TEST(DataWriter, GrowsByDoublingAndDetachGivesBytesWritten)
{
    DataWriter w(0);
    uint16_t a = 0x0201;
    uint32_t b = 0x06050403;
    w.Write(&a, 2);
    w.Write(&b, 4);
    EXPECT_GE(w.Capacity(), 6);
    ASSERT_EQ(w.Size(), 6);
    EXPECT_EQ(0, std::memcmp(w.Data(), "\x01\x02\x03\x04\x05\x06", 6));

    DataWriter eight(8);
    const uint8_t* first = nullptr;
    for (int i = 0; i < 8; ++i) {
        uint8_t v = static_cast<uint8_t>(i);
        eight.Write(&v, 1);
        if (i == 0)
            first = eight.Data();
    }
    EXPECT_EQ(eight.Data(), first) << "filling the initial capacity must not reallocate";
    EXPECT_EQ(eight.Capacity(), 8);

    // A big record written field by field: the block grows a few dozen
    // times, not once a field, and never to more than twice what it holds.
    DataWriter big(8);
    int grown = 0;
    for (int i = 0; i < 200000; ++i) {
        const int32_t before = big.Capacity();
        big.WriteValue<int16_t>(static_cast<int16_t>(i));
        grown += big.Capacity() != before ? 1 : 0;
        ASSERT_LE(big.Capacity(), std::max(2 * big.Size(), 64));
    }
    EXPECT_LE(grown, 20);
    ASSERT_EQ(big.Size(), 400000);
    int16_t last = 0;
    std::memcpy(&last, big.Data() + big.Size() - 2, 2);
    EXPECT_EQ(last, static_cast<int16_t>(199999));
    // One write larger than doubling gives takes what it needs.
    std::vector<uint8_t> large(1000000, 7);
    DataWriter one(0);
    one.Write(large.data(), static_cast<int32_t>(large.size()));
    EXPECT_EQ(one.Size(), 1000000);
    EXPECT_EQ(one.Data()[999999], 7);

    // A writer created with room it never filled: Detach reports the bytes
    // written, not the capacity.
    DataWriter roomy(64);
    roomy.Write(&b, 4);
    int32_t size = -1;
    uint8_t* block = roomy.Detach(size);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(roomy.Size(), 0);
    EXPECT_EQ(roomy.Capacity(), 0);
    std::free(block); // the writer's destructor must free nothing now
}

// A record mixing widths goes through a writer and back through a reader,
// as it is and byte-swapped, as a lab written on the other byte order would.
struct Record {
    int16_t s;
    int32_t l;
    double d;
    uint8_t c;
    int64_t q;
};

void WriteRecord(DataWriter& w, const Record& r)
{
    w.WriteValue(r.s);
    w.WriteValue(r.l);
    w.WriteValue(r.d);
    w.WriteValue(r.c);
    w.WriteValue(r.q);
}

Record ReadRecord(DataReader& r)
{
    Record out{};
    out.s = r.ReadValue<int16_t>();
    out.l = r.ReadValue<int32_t>();
    out.d = r.ReadValue<double>();
    out.c = r.ReadValue<uint8_t>();
    out.q = r.ReadValue<int64_t>();
    return out;
}

TEST(DataStreams, MixedRecordRoundTripsWithAndWithoutSwapping)
{
    const Record in{-1234, 0x01020304, 3.25, 0xAB, -5000000000LL};
    DataWriter w(8);
    WriteRecord(w, in);
    WriteRecord(w, in);
    EXPECT_EQ(w.Size(), 2 * (2 + 4 + 8 + 1 + 8)) << "no padding between fields";

    int32_t size = 0;
    uint8_t* block = w.Detach(size);
    std::vector<uint8_t> bytes(block, block + size);

    DataReader same(block, size, 0);
    same.SetVersion(260);
    EXPECT_EQ(same.GetVersion(), 260);
    for (int i = 0; i < 2; ++i) {
        Record out = ReadRecord(same);
        EXPECT_EQ(out.s, in.s);
        EXPECT_EQ(out.l, in.l);
        EXPECT_EQ(out.d, in.d);
        EXPECT_EQ(out.c, in.c);
        EXPECT_EQ(out.q, in.q);
    }
    EXPECT_FALSE(same.Failed());
    EXPECT_EQ(same.Remaining(), 0);

    // The same record as the other byte order writes it.
    std::vector<uint8_t> swapped;
    auto put = [&](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = n; i-- > 0;)
            swapped.push_back(b[i]);
    };
    put(&in.s, 2);
    put(&in.l, 4);
    put(&in.d, 8);
    put(&in.c, 1);
    put(&in.q, 8);
    DataReader other = DataReader::OverCopy(swapped.data(), static_cast<int32_t>(swapped.size()), 1);
    ASSERT_TRUE(other.NeedsByteSwap());
    Record out = ReadRecord(other);
    EXPECT_EQ(out.s, in.s);
    EXPECT_EQ(out.l, in.l);
    EXPECT_EQ(out.d, in.d);
    EXPECT_EQ(out.c, in.c);
    EXPECT_EQ(out.q, in.q);
}

TEST(DataReader, RawReadAndSwapHelpers)
{
    DataReader r(CopyBlock({0x01, 0x02}), 2, 1);
    int16_t v = 0;
    ASSERT_TRUE(r.Read(&v, 2));
    EXPECT_EQ(v, 513);
    SwapBytes2(&v);
    EXPECT_EQ(v, 258);

    uint8_t four[4] = {1, 2, 3, 4};
    SwapBytes4(four);
    EXPECT_EQ(0, std::memcmp(four, "\x04\x03\x02\x01", 4));
    uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    SwapBytes64(eight);
    EXPECT_EQ(0, std::memcmp(eight, "\x08\x07\x06\x05\x04\x03\x02\x01", 8));
    int16_t s = 0x0102;
    SwapBytes16(&s);
    EXPECT_EQ(s, 0x0201);
}

TEST(DataReader, TruncatedRecordFailsSafelyWithZeros)
{
    // Five bytes of a record that needs 2 + 4: the int32 is cut short.
    DataReader r(CopyBlock({0x10, 0x00, 0xAA, 0xBB, 0xCC}), 5, 0);
    EXPECT_EQ(r.ReadValue<int16_t>(), 0x10);
    EXPECT_FALSE(r.Failed());
    uint32_t l = 0xFFFFFFFF;
    EXPECT_FALSE(r.Read(&l, 4));
    EXPECT_EQ(l, 0u) << "a short read fills with zeros";
    EXPECT_TRUE(r.Failed());
    EXPECT_EQ(r.Remaining(), 3) << "a failed read consumes nothing";
    // The flag stays set even if later reads fit.
    EXPECT_EQ(r.ReadValue<uint8_t>(), 0xAA);
    EXPECT_TRUE(r.Failed());
    // Absurd counts never reach memory outside the block.
    std::vector<uint8_t> big(1 << 16, 0x55);
    EXPECT_FALSE(r.Read(big.data(), static_cast<int32_t>(big.size())));
    EXPECT_EQ(big[0], 0);

    int32_t size = 0;
    uint8_t* block = r.Detach(size);
    EXPECT_EQ(size, 5) << "Detach gives the full size whatever was read";
    std::free(block);

    DataReader empty(nullptr, 10, 0);
    EXPECT_EQ(empty.ReadValue<int32_t>(), 0);
    EXPECT_TRUE(empty.Failed());
}

} // namespace
