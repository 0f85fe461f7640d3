// SPDX-License-Identifier: GPL-3.0-or-later
// The pointer hash: newest first under one key, range deletion through the
// release answer, and keys of any sign.
#include "Engine/Core/CPtrHash.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Exercises the pointer hash through a subclass whose release hook records each value it is handed
// and returns a settable answer. A test can therefore see which entries a deletion asked about and
// decide whether they go. Each test builds its own table, and insertions are expected to succeed
// once Init has given it buckets. The values are addresses inside one static array, used for
// identity and not for content.
class Table : public CPtrHash {
public:
    int answer = 1;
    std::vector<void*> released;
    // Deleting here, while the derived part still exists, lets the virtual call reach this
    // ReleaseValue; from the base destructor it would no longer do so.
    ~Table() override { DeleteAll(); }
    int ReleaseValue(void* value) override
    {
        released.push_back(value);
        return answer;
    }
};

int values[10];

TEST(MemPtrHash, NewestFirstUnderOneKey)
{
    Table t;
    EXPECT_EQ(t.Insert(1, &values[0]), 0) << "no buckets yet";
    EXPECT_EQ(t.Find(1), nullptr);
    ASSERT_EQ(t.Init(100), 1);
    EXPECT_EQ(t.Insert(5, &values[1]), 1);
    EXPECT_EQ(t.Insert(5, &values[2]), 1);
    EXPECT_EQ(t.Insert(105, &values[3]), 1); // same bucket, other key
    EXPECT_EQ(t.Find(5), &values[2]);
    EXPECT_EQ(t.Find(105), &values[3]);
    EXPECT_EQ(t.DeleteKey(5), 1);
    EXPECT_EQ(t.released, std::vector<void*>{&values[2]});
    EXPECT_EQ(t.Find(5), &values[1]);
    EXPECT_EQ(t.DeleteKey(6), 0);
    EXPECT_EQ(t.Find(105), &values[3]);
}

TEST(MemPtrHash, RangeDeletionAsksFirst)
{
    Table t;
    ASSERT_EQ(t.Init(7), 1);
    for (int k = 0; k < 10; ++k) {
        t.Insert(1000 + k, &values[k]);
    }
    t.answer = 0;
    // Both ends belong to the range: 1002 to 1005 asks about four entries.
    t.Delete(1002, 1005);
    EXPECT_EQ(t.released.size(), 4u);
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(t.Find(1000 + k), &values[k]) << "kept by its release answer";
    }
    t.answer = 1;
    t.released.clear();
    t.Delete(1002, 1005);
    EXPECT_EQ(t.released.size(), 4u);
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(t.Find(1000 + k) != nullptr, k < 2 || k > 5) << k;
    }
    t.DeleteAll();
    EXPECT_FALSE(t.HasBuckets());
    EXPECT_EQ(t.Find(1000), nullptr);
    // The list was cleared before the second range deletion, so it holds those 4 values plus the 6
    // that DeleteAll released.
    EXPECT_EQ(t.released.size(), 10u);
}

TEST(MemPtrHash, NegativeKeysStayInsideTheTable)
{
    Table t;
    ASSERT_EQ(t.Init(100), 1);
    // -2147483647 - 1 is the smallest int; it has no positive counterpart, so a bucket index made
    // by negating the key would overflow.
    for (int key : {-1, -100, -2147483647 - 1, 7, -7}) {
        EXPECT_EQ(t.Insert(key, &values[0]), 1) << key;
        EXPECT_EQ(t.Find(key), &values[0]) << key;
    }
    EXPECT_EQ(t.Find(-2), nullptr);
    t.DeleteAll(); // reaches the negative keys as well
    EXPECT_EQ(t.released.size(), 5u);
    EXPECT_EQ(t.Init(0), 0);
    EXPECT_EQ(t.Init(-3), 0);
}

} // namespace
