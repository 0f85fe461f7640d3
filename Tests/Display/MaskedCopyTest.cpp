// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
// The masked transparent copy of a row against the one-pixel-at-a-time
// loop: every width, both alignments, every share of transparent pixels,
// nothing written outside the row, and overlapping rows of one buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Engine/Display/MaskedCopy.h"

namespace {

using RowCopy = void (*)(uint8_t*, const uint8_t*, size_t);

// The wide forms leave to the first one the rows whose destination starts
// inside their source.
struct Form {
    const char* name;
    RowCopy copy;
    bool destinationInsideSource;
};

const Form kForms[] = {
    {"the copy the program uses", &pixelops::CopyRowTransparent, true},
    {"64-bit words", &pixelops::CopyRowTransparentWords, false},
#if defined(__GNUC__)
    {"vectors", &pixelops::CopyRowTransparentVectors, false},
#endif
};

// Pixels with the given chance (in percent) of being 0; the rest 1 to 255,
// in runs as sprites have them when `runs` is set, else each drawn alone.
std::vector<uint8_t> Pixels(std::mt19937& random, size_t count, int zeroPercent, bool runs)
{
    std::uniform_int_distribution<int> percent(0, 99), colour(1, 255), runLength(1, 40);
    std::vector<uint8_t> p(count);
    for (size_t i = 0; i < count;) {
        const bool zero = percent(random) < zeroPercent;
        const size_t n = runs ? static_cast<size_t>(runLength(random)) : 1;
        for (size_t k = 0; k < n && i < count; ++k, ++i)
            p[i] = zero ? 0 : static_cast<uint8_t>(colour(random));
    }
    return p;
}

TEST(MaskedCopyTest, EveryFormGivesTheByteLoopsRowAndTouchesNothingElse)
{
    std::mt19937 random(61);
    constexpr size_t kWidest = 700; // past a whole screen row of 640
    constexpr size_t kRoom = kWidest + 100; // each buffer: guard bytes around the row at any offset
    const int zeroPercents[] = {0, 1, 10, 25, 50, 75, 90, 99, 100};
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        for (const int zeroPercent : zeroPercents)
            for (const bool runs : {false, true})
                for (int trial = 0; trial < 60; ++trial) {
                    // Widths around every block size, then any up to 700.
                    const size_t width = trial < 40 ? static_cast<size_t>(trial)
                                                    : std::uniform_int_distribution<size_t>(40, kWidest)(random);
                    const size_t fromAt = std::uniform_int_distribution<size_t>(0, 63)(random);
                    const size_t toAt = std::uniform_int_distribution<size_t>(0, 63)(random);
                    const std::vector<uint8_t> from = Pixels(random, kRoom, zeroPercent, runs);
                    const std::vector<uint8_t> start = Pixels(random, kRoom, 20, false);
                    std::vector<uint8_t> want = start, got = start;
                    pixelops::CopyRowTransparentBytewise(want.data() + toAt, from.data() + fromAt, width);
                    form.copy(got.data() + toAt, from.data() + fromAt, width);
                    ASSERT_EQ(got, want) << "width " << width << ", source at " << fromAt << ", destination at "
                                         << toAt << ", " << zeroPercent << "% zero" << (runs ? " in runs" : "");
                }
    }
}

// Within one buffer the byte loop reads what it has just written where the
// destination starts inside the source; every offset either way.
TEST(MaskedCopyTest, OverlappingRowsOfOneBufferGiveTheByteLoopsResult)
{
    std::mt19937 random(67);
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        for (const int zeroPercent : {0, 30, 70})
            for (int shift = -70; shift <= 70; ++shift)
                for (const size_t width : {size_t{1}, size_t{15}, size_t{16}, size_t{33}, size_t{64}, size_t{100}}) {
                    if (!form.destinationInsideSource && shift > 0 && static_cast<size_t>(shift) < width)
                        continue;
                    std::vector<uint8_t> want = Pixels(random, 300, zeroPercent, false);
                    std::vector<uint8_t> got = want;
                    const size_t fromAt = 100, toAt = static_cast<size_t>(100 + shift);
                    pixelops::CopyRowTransparentBytewise(want.data() + toAt, want.data() + fromAt, width);
                    form.copy(got.data() + toAt, got.data() + fromAt, width);
                    ASSERT_EQ(got, want) << "shift " << shift << ", width " << width << ", " << zeroPercent
                                         << "% zero";
                }
    }
}

// The mapped form writes table entries; index 0 is never looked up, so a
// wrong entry 0 shows if it were.
TEST(MaskedCopyTest, MappedRowWritesTableEntriesAndSkipsIndexZero)
{
    uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(255 - i);
    table[0] = 0x77;
    const std::vector<uint8_t> from = {0, 1, 2, 0, 0, 254, 255, 0};
    std::vector<uint8_t> to(10, 0xAA);
    pixelops::CopyRowTransparentMapped(to.data() + 1, from.data(), from.size(), table);
    EXPECT_EQ(to, (std::vector<uint8_t>{0xAA, 0xAA, 254, 253, 0xAA, 0xAA, 1, 0, 0xAA, 0xAA}));
}

} // namespace
