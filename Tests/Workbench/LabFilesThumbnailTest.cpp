// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of labs in lab containers: the board's snapshot stretched
// to the picker's entry size, stored 24 higher than shown, with the
// indexes that have no stored value replaced by their nearest colour, and
// records of any other size refused.
#include <gtest/gtest.h>

#include <array>

#include "Engine/Core/RscFileFormat.h"
#include "Engine/Display/BitmapRoutines.h"
#include "Engine/Display/CSpriteBits.h"
#include "Engine/Display/SpriteCalls.h"
#include "Engine/Display/ToolboxDrawing.h"
#include "LabBoard.h"
#include "Ruvuzivi/Workbench/LabThumbnail.h"

namespace {

using labtest::Bytes;
namespace code = partrec::code;

// A palette where every entry differs, with a few placed on purpose: 240
// is the colour of 50 exactly, 250 lies between 60 and 70 at the same
// distance, 233 is the colour of display entry 5 (never a stored
// choice) and close to 200.
std::array<uint8_t, 768> TestPalette()
{
    std::array<uint8_t, 768> rgb{};
    auto set = [&](int i, int r, int g, int b) {
        rgb[3 * i] = static_cast<uint8_t>(r);
        rgb[3 * i + 1] = static_cast<uint8_t>(g);
        rgb[3 * i + 2] = static_cast<uint8_t>(b);
    };
    for (int i = 0; i < 256; ++i)
        set(i, i, 255 - i, (i * 7) % 256);
    set(50, 10, 20, 30);
    set(240, 10, 20, 30);
    set(60, 100, 100, 100);
    set(70, 110, 100, 100);
    set(250, 105, 100, 100);
    set(5, 1, 2, 3);
    set(233, 1, 2, 3);
    set(200, 4, 6, 8);
    return rgb;
}

TEST(LabFilesThumbnailLayout, ShownIndexesAreStored24HigherAndThoseAbove231AsTheirNearest)
{
    const std::array<uint8_t, 768> rgb = TestPalette();
    const std::vector<uint8_t> map = labthumb::ShownIndexMap(rgb.data());
    struct Case {
        uint8_t shown;
        uint8_t stored;
    };
    const Case cases[] = {
        {0, 24},       // transparent keeps its place
        {5, 29},       // a display entry below the program's is kept as it is
        {10, 34},      //
        {231, 255},    // the highest that has a stored value
        {240, 50 + 24}, // the same colour lower down
        {250, 60 + 24}, // a tie goes to the lower index
        {233, 200 + 24}, // nearest among the program's entries, not display entry 5
    };
    std::vector<uint8_t> row;
    for (const Case& c : cases)
        row.push_back(c.shown);
    SPixelBlock block{row.data(), static_cast<int32_t>(row.size()), static_cast<int32_t>(row.size()), 1};
    const std::vector<uint8_t> record = labthumb::Encode(block, map);
    ASSERT_EQ(record.size(), 4 + row.size());
    EXPECT_EQ(record[0], row.size());
    EXPECT_EQ(record[1], 0);
    EXPECT_EQ(record[2], 1);
    EXPECT_EQ(record[3], 0);
    for (size_t i = 0; i < row.size(); ++i)
        EXPECT_EQ(record[4 + i], cases[i].stored) << "shown " << int{cases[i].shown};
    // Every shown index gets a stored value, never one that reads back as
    // black by being below the offset.
    for (int i = 0; i < 256; ++i)
        EXPECT_LE(map[static_cast<size_t>(i)], kThumbnailHighestIndex);
}

TEST(LabFilesThumbnailLayout, RowsArePackedWithoutTheBlocksPadding)
{
    // Two rows of 3 in a block padded to 4.
    uint8_t bits[8] = {1, 2, 3, 99, 4, 5, 6, 99};
    std::array<uint8_t, 768> rgb = TestPalette();
    const std::vector<uint8_t> record =
        labthumb::Encode(SPixelBlock{bits, 4, 3, 2}, labthumb::ShownIndexMap(rgb.data()));
    EXPECT_EQ(record, (Bytes{3, 0, 2, 0, 25, 26, 27, 28, 29, 30}));
}

TEST(LabFilesThumbnailLayout, RecordsOfTheWrongSizeAreRefusedAndLowValuesShowBlack)
{
    labthumb::SPixels pixels;
    ASSERT_TRUE(labthumb::Decode(Bytes{2, 0, 1, 0, 0, 23}.data(), 6, true, 10, &pixels));
    EXPECT_EQ(pixels.pixels, (Bytes{10, 10})) << "stored values below 24 show black";
    ASSERT_TRUE(labthumb::Decode(Bytes{3, 0, 1, 0, 24, 100, 255}.data(), 7, true, 10, &pixels));
    EXPECT_EQ(pixels.width, 3);
    EXPECT_EQ(pixels.height, 1);
    EXPECT_EQ(pixels.pixels, (Bytes{0, 76, 231}));
    // The other byte order keeps its size fields big-endian.
    ASSERT_TRUE(labthumb::Decode(Bytes{0, 1, 0, 2, 30, 31}.data(), 6, false, 10, &pixels));
    EXPECT_EQ(pixels.width, 1);
    EXPECT_EQ(pixels.height, 2);

    struct Refused {
        const char* what;
        Bytes record;
    };
    const Refused refused[] = {
        {"empty", {}},
        {"a cut header", {2, 0, 1}},
        {"a header and no pixels", {2, 0, 1, 0}},
        {"a pixel short", {2, 0, 2, 0, 30, 30, 30}},
        {"a pixel too many", {1, 0, 1, 0, 30, 30}},
        {"no width", {0, 0, 1, 0}},
        {"a negative height", {1, 0, 0xFF, 0xFF, 30}},
        {"wider than the screen", {0x81, 0x02, 1, 0}},
    };
    for (const Refused& r : refused) {
        labthumb::SPixels untouched;
        untouched.width = 7;
        EXPECT_FALSE(labthumb::Decode(r.record.data(), r.record.size(), true, 10, &untouched)) << r.what;
        EXPECT_EQ(untouched.width, 7) << r.what;
    }
    // A record that is right in size is still not read past the size given.
    const Bytes longer = {1, 0, 1, 0, 30, 30};
    EXPECT_TRUE(labthumb::Decode(longer.data(), 5, true, 10, &pixels));
}

class LabFilesThumbnailBoard : public labtest::LabBoard {
protected:
    Bytes Pixels(int16_t sprite)
    {
        CSpriteBits bits(sprite);
        Bytes out;
        for (int32_t y = 0; y < bits.Block().height; ++y)
            out.insert(out.end(), bits.Block().Row(y), bits.Block().Row(y) + bits.Block().width);
        return out;
    }
};

TEST_F(LabFilesThumbnailBoard, TheBoardIsStretchedOverTheWholeEntryAndReadsBackAsStored)
{
    labtest::RecordText record;
    record.Add({0, 2});
    record.Part(code::kBTY, 2, 14, 4);
    record.Part(code::kLIT, 1, 6, 12, 0, {0});
    record.Add({0});
    ASSERT_TRUE(Load(record.Build())) << labBoard->GetLoadError();

    const int16_t thumbnail = MakeLabThumbnail(*labBoard);
    ASSERT_GE(thumbnail, 0);
    int16_t width = 0;
    int16_t height = 0;
    GetBitmapSize(thumbnail, &width, &height);
    EXPECT_EQ(width, kLabThumbnailWidth);
    EXPECT_EQ(height, kLabThumbnailHeight);
    const Bytes shown = Pixels(thumbnail);
    // The board is opaque to its edges, and so is every pixel of its
    // picture, the last row and column included.
    for (size_t i = 0; i < shown.size(); ++i)
        ASSERT_NE(shown[i], 0) << "pixel " << i % 144 << ", " << i / 144;

    const Bytes stored = EncodeThumbnail(thumbnail);
    ASSERT_EQ(stored.size(), 4u + 144u * 112u);
    const int16_t back = DecodeThumbnail(stored.data(), stored.size());
    ASSERT_GE(back, 0);
    uint8_t rgb[768];
    int16_t count = 0;
    GetScreenPaletteRGB(rgb, &count);
    const std::vector<uint8_t> map = labthumb::ShownIndexMap(rgb);
    const Bytes read = Pixels(back);
    ASSERT_EQ(read.size(), shown.size());
    for (size_t i = 0; i < shown.size(); ++i)
        ASSERT_EQ(read[i], map[shown[i]]) << "pixel " << i;
    DeleteSprite(back);
    DeleteSprite(thumbnail);

    // A refused record makes no sprite.
    EXPECT_EQ(DecodeThumbnail(stored.data(), stored.size() - 1), -1);
}

} // namespace
