// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "Foundation/NArray.h"
#include "Foundation/NPtrArray.h"
#include "Foundation/Random.h"
#include "Foundation/SPowerRunTimeFrameRate.h"
#include "Foundation/SRunTimeWarmUpRate.h"

namespace {

// Puts a scripted draw behind RandomRange for the life of the object.
class ScriptedDraw {
public:
    // Members are set up in declaration order, so SetRandomDraw receives the lambda before mDraws
    // and mUsed exist. That holds as long as no draw is asked for until the constructor has
    // finished. With an empty script each draw is 0 and is not counted in Used().
    explicit ScriptedDraw(std::vector<int> draws)
        : mPrevious(SetRandomDraw([this] { return mDraws.empty() ? 0 : Next(); })), mDraws(std::move(draws))
    {
    }
    // The installed lambda holds this, so the previous draw must go back before the object dies.
    // Nested objects unwind in reverse order.
    ~ScriptedDraw() { SetRandomDraw(std::move(mPrevious)); }
    size_t Used() const { return mUsed; }

private:
    // The script repeats when it runs out: with {1}, the second draw reads index 1 % 1 = 0 and
    // gives 1 again.
    int Next()
    {
        int d = mDraws[mUsed % mDraws.size()];
        ++mUsed;
        return d;
    }
    RandomDraw mPrevious;
    std::vector<int> mDraws;
    size_t mUsed = 0;
};

std::vector<short> Contents(const NArray<short>& a)
{
    std::vector<short> v;
    for (int32_t i = 0; i < a.GetSize(); ++i)
        v.push_back(a.GetAt(i));
    return v;
}

TEST(NArray, ConstructionAllocatesWholeChunks)
{
    struct Case {
        int32_t count;
        int16_t chunk;
        int16_t chunks;
    };
    // Chunks are the count divided by the chunk size, rounded up: 9 in chunks of 8 need 2, and 100
    // in chunks of 7 need 15 because 14 hold only 98. A count of zero or below gives an empty
    // array.
    for (Case c : {Case{0, 8, 0}, Case{-3, 8, 0}, Case{1, 8, 1}, Case{8, 8, 1}, Case{9, 8, 2}, Case{16, 8, 2},
                   Case{17, 8, 3}, Case{5, 1, 5}, Case{100, 7, 15}}) {
        NArray<short> a(c.count, c.chunk);
        EXPECT_EQ(a.GetChunkCount(), c.chunks) << c.count << "/" << c.chunk;
        EXPECT_EQ(a.GetSize(), c.count > 0 ? c.count : 0);
        EXPECT_EQ(a.GetData() == nullptr, c.chunks == 0);
    }
    // The chunk count is 16 bits wide: more than it can hold is refused
    // rather than wrapped into a block too small.
    EXPECT_THROW((NArray<short>(40000, 1)), std::bad_alloc);
}

TEST(NArray, GrowthAndShrinkRules)
{
    // After each step: (size, chunks), chunk size 4.
    NArray<short> a(0, 4);
    std::vector<std::pair<int32_t, int16_t>> seen;
    for (short i = 0; i < 9; ++i) {
        a.InsertAt(i, i);
        seen.push_back({a.GetSize(), a.GetChunkCount()});
    }
    // The array grows only when an element no longer fits: the fifth and ninth inserts each add a
    // chunk of 4.
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int16_t>>{
                        {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {9, 3}}));
    EXPECT_EQ(Contents(a), (std::vector<short>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

    // Without the flag nothing is given back.
    a.RemoveAt(0, 0);
    a.RemoveAt(0, 0);
    a.RemoveAt(0, 0);
    EXPECT_EQ(a.GetChunkCount(), 3);
    EXPECT_EQ(Contents(a), (std::vector<short>{3, 4, 5, 6, 7, 8}));
    // Spare chunks go back one per flagged removal: 5 left fits 2 chunks,
    // then 4 fits 1 chunk.
    a.RemoveAt(5, 1);
    EXPECT_EQ(a.GetChunkCount(), 2);
    a.RemoveAt(4, 1);
    EXPECT_EQ(a.GetChunkCount(), 1);
    EXPECT_EQ(Contents(a), (std::vector<short>{3, 4, 5, 6}));
    a.RemoveAt(1, 1); // 3 left: 0 chunks cannot hold them
    EXPECT_EQ(a.GetChunkCount(), 1);
    // With 2 and then 1 element left the chunk is still needed; the third removal empties the
    // array and gives the last chunk back.
    a.RemoveAt(0, 1);
    a.RemoveAt(0, 1);
    a.RemoveAt(0, 1);
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.GetChunkCount(), 0);

    // Nine elements take two chunks of 8. The 8 left after the first removal fit one exactly, and
    // the 7 after the second still need it.
    NArray<short> b(9, 8);
    b.RemoveAt(8, 1);
    EXPECT_EQ(b.GetChunkCount(), 1);
    b.RemoveAt(6, 1);
    EXPECT_EQ(b.GetChunkCount(), 1);
}

TEST(NArray, InsertClampsTheIndex)
{
    NArray<short> a(0, 2);
    a.InsertAt(0, 10);
    a.InsertAt(1, 20);
    EXPECT_EQ(a.InsertAt(-1, 5), 0);
    // The array holds 5, 10, 20 here, so index 5 is cut to the size, 3, and the element is
    // appended. The return value is the index really used.
    EXPECT_EQ(a.InsertAt(5, 30), 3);
    EXPECT_EQ(a.InsertAt(2, 15), 2);
    EXPECT_EQ(Contents(a), (std::vector<short>{5, 10, 15, 20, 30}));
    EXPECT_EQ(a.GetChunkCount(), 3);

    a.FreeBlock();
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.GetChunkCount(), 0);
    EXPECT_EQ(a.GetData(), nullptr);
    // A freed array can be filled again: index 7 is cut to 0 and the first chunk is allocated
    // anew.
    EXPECT_EQ(a.InsertAt(7, 1), 0);
    EXPECT_EQ(a.GetChunkCount(), 1);
}

TEST(NArray, CopiesAreIndependentAndKeepTheRecordsWhole)
{
    NArray<SRunTimeWarmUpRate> rates(0, 3);
    for (int i = 0; i < 4; ++i)
        rates.InsertAt(i, SRunTimeWarmUpRate{0.5 * i, 0.1 + i});
    NArray<SRunTimeWarmUpRate> copy(rates);
    EXPECT_EQ(copy.GetSize(), 4);
    EXPECT_EQ(copy.GetChunkCount(), rates.GetChunkCount());
    EXPECT_EQ(copy.GetChunkSize(), 3);
    // Writing to the copy must not reach the source, whose element 2 keeps 0.5 * 2 = 1.0.
    copy.ElementAt(2).mHeatingRate = 99;
    EXPECT_EQ(rates.GetAt(2).mHeatingRate, 1.0);
    EXPECT_EQ(copy.GetAt(3).mCurrentThreshold, 3.1);

    NArray<SPowerRunTimeFrameRate> frames(2, 2);
    frames.ElementAt(0) = {6, 0.25};
    frames.ElementAt(1) = {3, 2.0};
    NArray<SPowerRunTimeFrameRate> framesCopy(frames);
    EXPECT_EQ(framesCopy.GetAt(1).mFrameInterval, 3);
    EXPECT_EQ(framesCopy.GetAt(0).mPowerThreshold, 0.25);

    NArray<double> empty(0, 4);
    NArray<double> emptyCopy(empty);
    EXPECT_EQ(emptyCopy.GetSize(), 0);
    EXPECT_EQ(emptyCopy.GetData(), nullptr);
}

TEST(NArray, ACopyTakesAsManyChunksAsItsSource)
{
    // Spare chunks left by removals without the flag are copied too.
    NArray<short> a(0, 4);
    for (short i = 0; i < 9; ++i)
        a.InsertAt(i, i);
    for (int i = 0; i < 6; ++i)
        a.RemoveAt(0, 0);
    NArray<short> copy(a);
    EXPECT_EQ(copy.GetChunkCount(), 3);
    EXPECT_EQ(Contents(copy), (std::vector<short>{6, 7, 8}));
    // The copy holds 3 elements in 3 chunks of 4, so this insert uses spare room and the chunk
    // count stays.
    copy.InsertAt(3, 9);
    EXPECT_EQ(copy.GetChunkCount(), 3);
    EXPECT_EQ(a.GetSize(), 3);
}

TEST(NArray, ShuffleSwapsEachElementWithItselfOrALaterOne)
{
    NArray<short> a(0, 8);
    for (short i = 0; i < 5; ++i)
        a.InsertAt(i, static_cast<short>(i + 1));
    {
        // Draws modulo the shrinking ranges 5, 4, 3, 2: j = i + draw.
        ScriptedDraw draws({4, 0, 7, 1});
        // An end of -2 runs the shuffle to the last element. Five elements take four draws, since
        // the last one has no later partner.
        a.Shuffle(0, -2);
        EXPECT_EQ(draws.Used(), 4u);
    }
    // i=0 swaps with 4; i=1 keeps; i=2 swaps with 2 + 7 % 3 = 3; i=3 with 4.
    EXPECT_EQ(Contents(a), (std::vector<short>{5, 2, 4, 1, 3}));

    {
        // Elements 1 to 3 take two draws, both 1 from the repeating script: index 1 swaps with 2,
        // then 2 with 3. Elements 0 and 4 keep the 5 and 3 from the first shuffle.
        ScriptedDraw draws({1});
        a.Shuffle(1, 3); // only elements 1 to 3 move
        EXPECT_EQ(draws.Used(), 2u);
    }
    EXPECT_EQ(a.GetAt(0), 5);
    EXPECT_EQ(a.GetAt(4), 3);

    NArray<short> one(1, 4);
    one.ElementAt(0) = 9;
    // The script is in place only to count: a single element must be left alone without using a
    // draw.
    ScriptedDraw none({0});
    one.Shuffle(0, -2);
    EXPECT_EQ(none.Used(), 0u);
    EXPECT_EQ(one.GetAt(0), 9);
}

TEST(NArray, ShuffleOfALongArrayStaysInside)
{
    // Longer than a 16-bit range: every index drawn must stay in the array.
    NArray<int32_t> a(0, 1024);
    // 70000 elements in chunks of 1024 need 69 chunks, so the element count passes 16 bits while
    // the chunk count stays far below its limit.
    const int32_t n = 70000;
    for (int32_t i = 0; i < n; ++i)
        a.InsertAt(i, i);
    SeedRandom(3);
    a.Shuffle(0, -2);
    std::vector<int32_t> v(a.GetData(), a.GetData() + n);
    EXPECT_NE(v[0], 0);
    // Sorting must give back 0 to 69999. An index outside the array or a lost element would leave
    // a value missing or doubled.
    std::sort(v.begin(), v.end());
    std::vector<int32_t> expected(n);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(v, expected);
}

struct Counted {
    explicit Counted(int* deaths) : mDeaths(deaths) {}
    // The count is raised through a pointer, so the int must outlive the object.
    virtual ~Counted() { ++*mDeaths; }
    int* mDeaths;
};

TEST(NPtrArray, OwnsItsObjects)
{
    int deaths = 0;
    {
        NPtrArray<Counted> a(3, 2); // slots start empty
        EXPECT_EQ(a.GetAt(1), nullptr);
        a.ElementAt(0) = new Counted(&deaths);
        a.ElementAt(2) = new Counted(&deaths);
        // Two slots remain after this, which fit one chunk of 2, so the flag gives the second
        // chunk back.
        a.RemoveAt(1, 1); // an empty slot: only the slot goes
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(a.GetSize(), 2);
        EXPECT_EQ(a.GetChunkCount(), 1);
        a.RemoveAt(0, 0);
        EXPECT_EQ(deaths, 1);
        a.InsertAt(0, new Counted(&deaths));
        a.InsertAt(0, nullptr);
        // The array holds null and two objects here, so freeing it deletes two and brings deaths
        // from 1 to 3. The two added below die with the array, making 5.
        a.FreeBlock();
        EXPECT_EQ(deaths, 3);
        EXPECT_EQ(a.GetSize(), 0);
        a.InsertAt(0, new Counted(&deaths));
        a.InsertAt(0, new Counted(&deaths));
    }
    EXPECT_EQ(deaths, 5);

    // Through the base class, removal still deletes.
    NPtrArray<Counted> b(0, 4);
    b.InsertAt(0, new Counted(&deaths));
    NArray<Counted*>& base = b;
    base.RemoveAt(0, 1);
    EXPECT_EQ(deaths, 6);
}

} // namespace
