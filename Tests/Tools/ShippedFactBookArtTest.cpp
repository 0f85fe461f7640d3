// SPDX-License-Identifier: GPL-3.0-or-later
// The electricity section's pictures as the build wrote them into module 5:
// its palette keeps the entries every section shares, its backdrop leaves
// the places of the page text and the page's picture plain, and every
// button strip, link icon, arrow, rule and the print sheet has the size the
// book lays it out with, drawn only in entries its palette lists.
#include "Engine/Core/CResMgr.h"
#include "Engine/Display/SpriteFormat.h"
#include "Platform/Files.h"
#include "Tools/PictureKind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kModule = 5;
constexpr int kBlack = 10;
constexpr int kWhite = 24;

std::string DataFile()
{
    return std::string(ZARAVI_TEST_DATA_DIR) + "/Zaravi" + std::to_string(kModule) + ".res";
}

content::SPaletteSource PaletteSource(const char* name)
{
    const auto text =
        platform::ReadWholeFile(std::string(ZARAVI_TEST_SOURCE_DIR) + "/Content/Palettes/" + name, 1u << 20);
    EXPECT_TRUE(text) << name;
    return text ? content::ParsePaletteSource(*text, name) : content::SPaletteSource{};
}

const content::SPaletteSource& Electricity()
{
    static const content::SPaletteSource palette = PaletteSource("electricity.txt");
    return palette;
}

struct SPicture {
    std::vector<uint8_t> res;
    spriteres::SSpriteImage image;
    uint8_t At(int x, int y) const
    {
        return image.pixels[size_t(y) * size_t(spriteres::RowBytes(image.width)) + size_t(x)];
    }
};

std::optional<SPicture> LoadPicture(int id)
{
    CResMgr reader;
    if (reader.Open(DataFile().c_str()) != 1) {
        return std::nullopt;
    }
    SResDirEntry* entry = reader.FindEntry(MakeResTag("SPR"), id);
    if (!entry) {
        return std::nullopt;
    }
    SPicture p;
    p.res.resize(entry->size);
    if (reader.ReadEntry(p.res.data(), entry) != 1 ||
        spriteres::DecodeSprite(p.res.data(), p.res.size(), p.image) != spriteres::SpriteError::None) {
        return std::nullopt;
    }
    return p;
}

int Brightness(const std::array<uint8_t, 3>& c)
{
    return (c[0] * 3 + c[1] * 6 + c[2]) / 10;
}

TEST(ElectricityPalette, SharesTheCommonEntriesAndListsEveryOther)
{
    const content::SPaletteSource& own = Electricity();
    const content::SPaletteSource shared = PaletteSource("module5.txt");
    EXPECT_EQ(own.blackIndex, kBlack);
    for (int i = 10; i <= 245; ++i) {
        EXPECT_TRUE(own.listed[size_t(i)]) << "entry " << i << " left out";
    }
    // Black, the logical colours, the wire ramps and the greys: the text
    // colours and the engine's colour codes look the same in every section.
    for (int i = 10; i <= 65; ++i) {
        EXPECT_EQ(own.colours[size_t(i)], shared.colours[size_t(i)]) << "entry " << i;
    }
    // The page scroll bar's thumb: a face that stands out from its track
    // (41) and below its highlight (44), over a darker shadow.
    const int track = Brightness(own.colours[41]);
    const int highlight = Brightness(own.colours[44]);
    const int face = Brightness(own.colours[171]);
    const int shadow = Brightness(own.colours[200]);
    EXPECT_GT(face, track + 60);
    EXPECT_LT(face, highlight);
    EXPECT_LT(shadow, face - 60);

    CResMgr reader;
    ASSERT_EQ(reader.Open(DataFile().c_str()), 1);
    EXPECT_NE(reader.FindEntry(MakeResTag("PAL"), 5700), nullptr);
}

// The backdrop covers the screen without a transparent pixel, and the
// places where the page's title and text and its picture go are light
// paper, so the dark text and the pictures stand out on them.
TEST(ElectricityBackdrop, CoversTheScreenAndLeavesThePagePlain)
{
    const auto p = LoadPicture(5700);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->image.width, 640);
    ASSERT_EQ(p->image.height, 480);
    EXPECT_LT(static_cast<int8_t>(p->res[3]), 0) << "stored compressed";
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            ASSERT_TRUE(Electricity().listed[p->At(x, y)]) << x << ", " << y;
        }
    }
    struct SPlace {
        const char* what;
        int left, top, right, bottom;
    };
    for (const SPlace& place : {SPlace{"page text", 60, 53, 270, 385}, SPlace{"page picture", 345, 21, 615, 306},
                                SPlace{"Print and Contents", 144, 8, 244, 45}}) {
        for (int y = place.top; y < place.bottom; ++y) {
            for (int x = place.left; x < place.right; ++x) {
                const uint8_t index = p->At(x, y);
                ASSERT_GT(Brightness(Electricity().colours[index]), 200) << place.what << " at " << x << ", " << y;
            }
        }
    }
}

struct SStrip {
    int id;
    const char* what;
    int cellWidth;
    int cellHeight;
    int rows;
    int columns;
};

class ElectricityStrip : public ::testing::TestWithParam<SStrip> {};

// Each strip has the cells its button or arrow is laid out with, drawn in
// listed entries; every cell is mostly drawn, and within a column the rows
// (up, pressed, greyed) differ, or the button would never seem to press or
// to switch off.
TEST_P(ElectricityStrip, HasItsCellsInTheSectionPalette)
{
    const SStrip& s = GetParam();
    const auto p = LoadPicture(s.id);
    ASSERT_TRUE(p) << "SPR " << s.id << " missing";
    ASSERT_EQ(p->image.width, s.cellWidth * s.columns);
    ASSERT_EQ(p->image.height, s.cellHeight * s.rows);
    std::vector<std::vector<uint8_t>> cells(size_t(s.rows * s.columns));
    for (int y = 0; y < p->image.height; ++y) {
        for (int x = 0; x < p->image.width; ++x) {
            const uint8_t index = p->At(x, y);
            ASSERT_TRUE(index == 0 || Electricity().listed[index]) << "entry " << int(index) << " at " << x << ", " << y;
            cells[size_t((y / s.cellHeight) * s.columns + x / s.cellWidth)].push_back(index);
        }
    }
    for (int c = 0; c < s.columns; ++c) {
        for (int a = 0; a < s.rows; ++a) {
            const auto& cell = cells[size_t(a * s.columns + c)];
            const size_t opaque = size_t(std::count_if(cell.begin(), cell.end(), [](uint8_t i) { return i != 0; }));
            EXPECT_GT(opaque, cell.size() * 3 / 4) << "row " << a << " column " << c << " is mostly empty";
            for (int b = a + 1; b < s.rows; ++b) {
                EXPECT_NE(cell, cells[size_t(b * s.columns + c)]) << "column " << c << ": rows " << a << " and " << b;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, ElectricityStrip,
    ::testing::Values(SStrip{5710, "Back", 40, 38, 3, 1}, SStrip{5712, "Previous", 23, 19, 3, 1},
                      SStrip{5713, "Next", 22, 19, 3, 1}, SStrip{5716, "Print", 48, 37, 3, 1},
                      SStrip{5720, "Contents", 48, 37, 3, 1}, SStrip{5721, "Exit", 70, 38, 2, 5},
                      SStrip{5117, "PageUp", 21, 15, 3, 1}, SStrip{5118, "PageDown", 21, 15, 3, 1},
                      SStrip{5717, "ListUp", 21, 15, 3, 1}, SStrip{5718, "ListDown", 21, 15, 3, 1}),
    [](const ::testing::TestParamInfo<SStrip>& info) {
        return std::string(info.param.what) + std::to_string(info.param.id);
    });

// The exit's column for the electricity lab is its own picture, not a copy
// of the plain exit.
TEST(ElectricityExit, ShowsTheWayBackToTheLab)
{
    const auto p = LoadPicture(5721);
    ASSERT_TRUE(p);
    auto column = [&](int c) {
        std::vector<uint8_t> cell;
        for (int y = 0; y < 38; ++y) {
            for (int x = 0; x < 70; ++x) {
                cell.push_back(p->At(c * 70 + x, y));
            }
        }
        return cell;
    };
    EXPECT_NE(column(4), column(1));
    EXPECT_NE(column(4), column(3));
    EXPECT_NE(column(4), column(2));
}

// A link's picture stands in a 14-pixel text line with a drop of 3, so it
// is at most 16 x 11; each page has a picture of its own, and so have the
// three sound links (224 to 226, after page 23's 223).
TEST(ElectricityLinks, EveryPageHasASmallPictureOfItsOwn)
{
    std::set<std::string> seen;
    for (int page = 2; page <= 26; ++page) {
        const auto p = LoadPicture(5200 + page);
        ASSERT_TRUE(p) << "picture " << 5200 + page;
        EXPECT_LE(p->image.width, 16) << "page " << page;
        EXPECT_LE(p->image.height, 11) << "page " << page;
        const size_t opaque = size_t(std::count_if(p->image.pixels.begin(), p->image.pixels.end(),
                                                   [](uint8_t i) { return i != 0; }));
        EXPECT_GT(opaque, 30u) << "page " << page << " is nearly empty";
        for (const uint8_t index : p->image.pixels) {
            ASSERT_TRUE(index == 0 || Electricity().listed[index]) << "page " << page;
        }
        EXPECT_TRUE(seen.insert(std::string(p->image.pixels.begin(), p->image.pixels.end())).second) << "page " << page << " repeats another page's picture";
    }
}

// Each page has its own picture for the right-hand page, within the room
// there (270 x 285 from (345, 21), down to the panel) and drawn from its
// top left corner.
TEST(ElectricityPagePictures, EveryPageHasOneThatFitsTheRightPage)
{
    CResMgr reader;
    ASSERT_EQ(reader.Open(DataFile().c_str()), 1);
    SResDirEntry* spots = reader.FindEntry(MakeResTag("HT#"), 1000 * kModule);
    ASSERT_NE(spots, nullptr);
    std::vector<uint8_t> bytes(spots->size);
    ASSERT_EQ(reader.ReadEntry(bytes.data(), spots), 1);
    const std::vector<spriteres::SHotSpot> origins = spriteres::DecodeHotSpots(bytes.data(), bytes.size());

    std::set<std::string> seen;
    for (int page = 1; page <= 23; ++page) {
        const int id = 5300 + page;
        const auto p = LoadPicture(id);
        ASSERT_TRUE(p) << "page " << page;
        EXPECT_LE(p->image.width, 270) << "page " << page;
        EXPECT_LE(p->image.height, 285) << "page " << page;
        size_t opaque = 0;
        for (const uint8_t index : p->image.pixels) {
            ASSERT_TRUE(index == 0 || Electricity().listed[index]) << "page " << page;
            opaque += index != 0;
        }
        EXPECT_GT(opaque, size_t(p->image.width * p->image.height) / 2) << "page " << page;
        EXPECT_TRUE(seen.insert(std::string(p->image.pixels.begin(), p->image.pixels.end())).second)
            << "page " << page << " repeats another page's picture";
        for (const spriteres::SHotSpot& spot : origins) {
            if (spot.spriteId == id) {
                EXPECT_EQ(spot.x, 0) << "page " << page;
                EXPECT_EQ(spot.y, 0) << "page " << page;
            }
        }
    }
}

// The rule lies between the title's box (down to y 81) and the text (from
// y 85), as wide as the text and its scroll bar.
TEST(ElectricityRule, FitsBetweenTitleAndText)
{
    const auto p = LoadPicture(5075);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->image.width, 210);
    EXPECT_LE(p->image.height, 4);
    int drawn = 0;
    for (int x = 0; x < p->image.width; ++x) {
        drawn += p->At(x, p->image.height / 2) != 0;
    }
    EXPECT_GT(drawn, 200);
}

// The printed sheet: opaque white paper, with the place of the page's
// picture left white, so the picture prints over clean paper, and the
// place of the text white too.
TEST(ElectricityPrintSheet, IsWhitePaperWhereThePagePrints)
{
    const auto p = LoadPicture(5065);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->image.width, 640);
    ASSERT_EQ(p->image.height, 480);
    int black = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const uint8_t index = p->At(x, y);
            ASSERT_NE(index, 0) << x << ", " << y;
            black += index == kBlack;
            const bool text = x >= 12 && x < 291 && y >= 12 && y < 458;
            const bool picture = x >= 345 && x < 615 && y >= 21 && y < 306;
            if (text || picture) {
                ASSERT_EQ(index, kWhite) << x << ", " << y;
            }
        }
    }
    EXPECT_EQ(black, 0);
}

} // namespace
