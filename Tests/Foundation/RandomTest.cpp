// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Foundation/Random.h"

namespace {

// Pins the exact output of the random bit register, the ranged draws, the integer square root and
// the integer arctangent. The register is one global state, so this fixture saves it before a test
// and puts it back afterwards. The range test instead swaps in its own draw function and restores
// the old one before seeding.
class RandomBitState : public ::testing::Test {
protected:
    void SetUp() override { mSaved = GetRandomBitState(); }
    void TearDown() override { SetRandomBitState(mSaved); }
    uint32_t mSaved = 0;
};

TEST_F(RandomBitState, ShiftRegisterSteps)
{
    // The bit returned is bit 17 of the old state: 0x20000 gives 1, while 1 gives 0 and merely
    // doubles.
    struct Case {
        uint32_t from;
        int16_t bit;
        uint32_t to;
    } cases[] = {
        {0x20000, 1, 0x40027},
        {1, 0, 2},
        {0x80000000u, 0, 1}, // the shifted state became 0
    };
    for (const Case& c : cases) {
        SetRandomBitState(c.from);
        EXPECT_EQ(RandomBit(), c.bit) << std::hex << c.from;
        EXPECT_EQ(GetRandomBitState(), c.to) << std::hex << c.from;
    }
}

TEST_F(RandomBitState, SeedingFromTicks)
{
    SeedRandomFromTicks(1);
    EXPECT_EQ(GetRandomBitState(), 256u);
    SeedRandomFromTicks(0);
    EXPECT_EQ(GetRandomBitState(), 1u);
    // The rotation spans 31 bits: 30 + 8 - 31 = 7. The shifted term below is 0, leaving 0x80.
    SeedRandomFromTicks(0x40000000u); // bit 30 rotates round to bit 7
    EXPECT_EQ(GetRandomBitState(), 0x80u | (0x40000000u << 8 & 0x7FFFFFFFu));
}

TEST_F(RandomBitState, ProducesBothBitsFromAnySeed)
{
    SetRandomBitState(1);
    int ones = 0;
    for (int i = 0; i < 4096; ++i)
        ones += RandomBit();
    EXPECT_GT(ones, 1024);
    EXPECT_LT(ones, 3072);
}

TEST(RandomRange, UsesTheInjectedDraw)
{
    int draws = 0;
    RandomDraw old = SetRandomDraw([&] {
        ++draws;
        return 17;
    });
    EXPECT_EQ(RandomRange(0), 0);
    EXPECT_EQ(draws, 0) << "a range of 0 draws nothing";
    // 17 mod 5 is 2. Both bounds are inclusive, so 10 to 13 has four values and gives 10 + 17 mod
    // 4 = 11.
    EXPECT_EQ(RandomRange(5), 2);
    EXPECT_EQ(RandomInRange(5, 5), 5);
    EXPECT_EQ(RandomInRange(10, 13), 11);
    EXPECT_EQ(draws, 3);
    // The lambda refers to a local counter, so it must not stay installed after this test.
    SetRandomDraw(old);

    SeedRandom(42);
    for (int i = 0; i < 1000; ++i) {
        int16_t v = RandomInRange(-3, 3);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 3);
    }
}

TEST(ISqrt, ReturnsForEveryValueAsTheIterationRounds)
{
    EXPECT_EQ(ISqrt(-9), 3);
    EXPECT_EQ(ISqrt(0), 0);
    EXPECT_EQ(ISqrt(1), 1);
    EXPECT_EQ(ISqrt(2), 1);
    EXPECT_EQ(ISqrt(6), 3);
    EXPECT_EQ(ISqrt(12), 4);
    EXPECT_EQ(ISqrt(32767), 181);
    EXPECT_EQ(ISqrt(-32768), 181);
    for (int n = 1; n <= 32767; ++n) {
        int r = ISqrt(static_cast<int16_t>(n));
        int k = static_cast<int>(std::sqrt(static_cast<double>(n)));
        // At n = k(k + 1) the result goes up although k is nearer: 6 gives 3, not 2. Only n = 2
        // stays at 1.
        bool pronic = k * (k + 1) == n && k >= 2;
        int nearest = (n - k * k <= (k + 1) * (k + 1) - n) ? k : k + 1;
        ASSERT_EQ(r, pronic ? k + 1 : nearest) << n;
        ASSERT_EQ(ISqrt(static_cast<int16_t>(-n)), r);
    }
}

TEST(IntAtan2, EightSectors)
{
    // Angles are in thousandths of a radian, and coarse: {1, 10} expects 1571 where the true angle
    // is about 1471.
    struct Case {
        int32_t x, y, expected;
    } cases[] = {
        {10, 0, 0},     {-10, 0, 3142},  {0, 0, 0},       {0, 10, 1571},   {0, -10, -1571},
        {1, 10, 1571},  {1, -10, -1570}, {10, 10, 785},   {10, -10, -785}, {-10, 10, 2356},
        {-10, -10, -2356}, {10, 1, 0},   {-10, 1, 3141},  {-10, -1, -3141},
        {INT32_MIN, 1, 3141}, // magnitudes never overflow
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntAtan2(c.x, c.y), c.expected) << c.x << "," << c.y;
}

} // namespace
