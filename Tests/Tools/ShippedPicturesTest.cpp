// SPDX-License-Identifier: GPL-3.0-or-later
// Our own pictures as the build wrote them into the data folder: every
// backdrop covers the screen, has no transparent pixel (a sprite is drawn
// transparently after every load, so index 0 would show what lies below)
// and draws only with entries its palette source lists. The lab's parts bin
// and workbench have their button strips, hole markers, board pictures and
// pointers at the sizes their screens lay out.
#include "Engine/Core/CResMgr.h"
#include "Engine/Display/SpotFormat.h"
#include "Engine/Display/SpriteFormat.h"
#include "Platform/Files.h"
#include "Tools/PictureKind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string DataFile(int module)
{
    return std::string(ZARAVI_TEST_DATA_DIR) + "/Zaravi" + std::to_string(module) + ".res";
}

std::optional<std::vector<uint8_t>> ReadShipped(CResMgr& reader, const char* tag, int id)
{
    SResDirEntry* entry = reader.FindEntry(MakeResTag(tag), id);
    if (!entry) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(entry->size);
    if (reader.ReadEntry(bytes.data(), entry) != 1) {
        return std::nullopt;
    }
    return bytes;
}

content::SPaletteSource PaletteSource(const char* name)
{
    const auto text =
        platform::ReadWholeFile(std::string(ZARAVI_TEST_SOURCE_DIR) + "/Content/Palettes/" + name, 1u << 20);
    EXPECT_TRUE(text) << name;
    return text ? content::ParsePaletteSource(*text, name) : content::SPaletteSource{};
}

struct SBackdrop {
    int module;
    const char* palette;
};

class ShippedBackdrop : public ::testing::TestWithParam<SBackdrop> {};

TEST_P(ShippedBackdrop, CoversTheScreenInItsPalette)
{
    const SBackdrop& b = GetParam();
    const std::string file = std::string(ZARAVI_TEST_DATA_DIR) + "/Zaravi" + std::to_string(b.module) + ".res";
    CResMgr reader;
    ASSERT_EQ(reader.Open(file.c_str()), 1) << file;
    SResDirEntry* entry = reader.FindEntry(MakeResTag("SPR"), 1000 * b.module);
    ASSERT_NE(entry, nullptr);
    std::vector<uint8_t> res(entry->size);
    ASSERT_EQ(reader.ReadEntry(res.data(), entry), 1);
    spriteres::SSpriteImage image;
    ASSERT_EQ(spriteres::DecodeSprite(res.data(), res.size(), image), spriteres::SpriteError::None);
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 480);
    EXPECT_LT(static_cast<int8_t>(res[3]), 0) << "stored compressed";

    const auto text = platform::ReadWholeFile(std::string(ZARAVI_TEST_SOURCE_DIR) + "/Content/Palettes/" + b.palette,
                                              1u << 20);
    ASSERT_TRUE(text);
    const content::SPaletteSource palette = content::ParsePaletteSource(*text, b.palette);
    EXPECT_EQ(palette.blackIndex, 10);
    int unlisted = 0;
    for (const uint8_t index : image.pixels) {
        unlisted += !palette.listed[index];
    }
    EXPECT_EQ(unlisted, 0) << "pixels of index 0 or of entries the palette does not list";

    // Its origin is (0, 0), given in the module's hot spots.
    SResDirEntry* spots = reader.FindEntry(MakeResTag("HT#"), 1000 * b.module);
    ASSERT_NE(spots, nullptr);
    std::vector<uint8_t> bytes(spots->size);
    ASSERT_EQ(reader.ReadEntry(bytes.data(), spots), 1);
    bool found = false;
    for (const spriteres::SHotSpot& spot : spriteres::DecodeHotSpots(bytes.data(), bytes.size())) {
        if (spot.spriteId == 1000 * b.module) {
            found = true;
            EXPECT_EQ(spot.x, 0);
            EXPECT_EQ(spot.y, 0);
        }
    }
    EXPECT_TRUE(found);
}

INSTANTIATE_TEST_SUITE_P(Modules, ShippedBackdrop,
                         ::testing::Values(SBackdrop{1, "module1.txt"}, SBackdrop{2, "module2.txt"},
                                           SBackdrop{5, "module5.txt"}),
                         [](const ::testing::TestParamInfo<SBackdrop>& info) {
                             return "Module" + std::to_string(info.param.module);
                         });

TEST(ShippedPalettes, EveryPaletteSourceReads)
{
    for (const char* name : {"base.txt", "module1.txt", "module2.txt", "module5.txt"}) {
        const auto text =
            platform::ReadWholeFile(std::string(ZARAVI_TEST_SOURCE_DIR) + "/Content/Palettes/" + name, 1u << 20);
        ASSERT_TRUE(text) << name;
        const content::SPaletteSource palette = content::ParsePaletteSource(*text, name);
        EXPECT_EQ(palette.blackIndex, 10) << name;
        for (int i = 10; i <= 245; ++i) {
            EXPECT_TRUE(palette.listed[i]) << name << " leaves entry " << i << " out";
        }
        // The lab's fixed colours: white at logical 14, the dark ink at 15.
        EXPECT_EQ(palette.colours[24], (std::array<uint8_t, 3>{255, 255, 255})) << name;
        EXPECT_LT(palette.colours[25][0] + palette.colours[25][1] + palette.colours[25][2], 120) << name;
    }
}

// ------------------------------------------------------------ the parts bin

struct SBinPicture {
    int id;           // local id in its module
    const char* what;
    int cellWidth;
    int cellHeight;
    int rows;         // 3 for a button: up, down, disabled
    int module = 2;
};

class ShippedBinPicture : public ::testing::TestWithParam<SBinPicture> {};

// Each picture is the strip its button or marker is laid out with, drawn
// only in listed entries, and a button's three looks differ from each other
// (a strip with a row left blank or copied shows a button that never seems
// to press or to switch off).
TEST_P(ShippedBinPicture, HasItsCellsInTheLabPalette)
{
    const SBinPicture& p = GetParam();
    CResMgr reader;
    ASSERT_EQ(reader.Open(DataFile(p.module).c_str()), 1);
    const auto res = ReadShipped(reader, "SPR", 1000 * p.module + p.id);
    ASSERT_TRUE(res) << "SPR " << p.id << " missing";
    spriteres::SSpriteImage image;
    ASSERT_EQ(spriteres::DecodeSprite(res->data(), res->size(), image), spriteres::SpriteError::None);
    ASSERT_EQ(image.width, p.cellWidth);
    ASSERT_EQ(image.height, p.cellHeight * p.rows);

    const content::SPaletteSource palette = PaletteSource("module2.txt");
    const int rowBytes = spriteres::RowBytes(image.width);
    auto pixel = [&](int x, int y) { return image.pixels[size_t(y) * size_t(rowBytes) + size_t(x)]; };
    std::vector<std::vector<uint8_t>> cells(size_t(p.rows));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint8_t index = pixel(x, y);
            ASSERT_TRUE(index == 0 || palette.listed[index]) << "entry " << int(index) << " at " << x << ", " << y;
            cells[size_t(y / p.cellHeight)].push_back(index);
        }
    }
    for (size_t a = 0; a < cells.size(); ++a) {
        const size_t opaque = size_t(std::count_if(cells[a].begin(), cells[a].end(), [](uint8_t i) { return i; }));
        EXPECT_GT(opaque, cells[a].size() / 2) << "row " << a << " is mostly empty";
        for (size_t b = a + 1; b < cells.size(); ++b) {
            EXPECT_NE(cells[a], cells[b]) << "rows " << a << " and " << b << " look the same";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lab, ShippedBinPicture,
    ::testing::Values(SBinPicture{11, "Batteries", 79, 25, 3}, SBinPicture{12, "Wires", 79, 24, 3},
                      SBinPicture{13, "Lights", 79, 24, 3}, SBinPicture{14, "Switches", 79, 24, 3},
                      SBinPicture{15, "Auto", 79, 24, 3}, SBinPicture{16, "Fuses", 79, 24, 3},
                      SBinPicture{17, "Action", 79, 24, 3}, SBinPicture{18, "Chips", 79, 24, 3},
                      SBinPicture{19, "ScrollUp", 67, 16, 3}, SBinPicture{20, "ScrollDown", 67, 16, 3},
                      SBinPicture{43, "HoleHighlighted", 9, 9, 1}, SBinPicture{44, "HoleMarked", 9, 9, 1},
                      SBinPicture{45, "HoleConnected", 9, 9, 1}),
    [](const ::testing::TestParamInfo<SBinPicture>& info) {
        return std::string(info.param.what) + std::to_string(info.param.id);
    });

// The workbench's buttons as their buttons cut them: the edit-mode buttons
// and Stop up and down (hidden when disabled), the Real/schematic toggle in
// its two views and disabled; and the floating palette they sit on, which
// is kept in the lab's own file of module 8 and drawn in the lab's palette.
INSTANTIATE_TEST_SUITE_P(
    Workbench, ShippedBinPicture,
    ::testing::Values(SBinPicture{26, "ModeMove", 22, 22, 2}, SBinPicture{40, "ModeTurn", 22, 22, 2},
                      SBinPicture{41, "ModeUse", 22, 22, 2}, SBinPicture{42, "ModeRemove", 22, 22, 2},
                      SBinPicture{31, "Stop", 75, 24, 2}, SBinPicture{29, "RealSchematic", 111, 24, 3},
                      SBinPicture{924, "ModePalette", 100, 33, 1, 8}),
    [](const ::testing::TestParamInfo<SBinPicture>& info) {
        return std::string(info.param.what) + std::to_string(info.param.id);
    });

// The hole markers are painted at the hole's point - (4, 4) and erased as
// their whole rectangle: each is centred on the hole (its middle pixel
// drawn, its outline the same on every side), round (its corners left
// transparent, so the board shows between neighbouring marks), and the
// three differ at the hole itself.
TEST(ShippedHoleMarkers, AreRoundAndCentredOnTheHole)
{
    CResMgr reader;
    ASSERT_EQ(reader.Open(DataFile(2).c_str()), 1);
    std::vector<uint8_t> centres;
    for (const int id : {43, 44, 45}) {
        SCOPED_TRACE(id);
        const auto res = ReadShipped(reader, "SPR", 2000 + id);
        ASSERT_TRUE(res);
        spriteres::SSpriteImage image;
        ASSERT_EQ(spriteres::DecodeSprite(res->data(), res->size(), image), spriteres::SpriteError::None);
        const int rowBytes = spriteres::RowBytes(image.width);
        auto pixel = [&](int x, int y) { return image.pixels[size_t(y) * size_t(rowBytes) + size_t(x)]; };
        EXPECT_NE(pixel(4, 4), 0);
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{8, 0}, std::pair{0, 8}, std::pair{8, 8}}) {
            EXPECT_EQ(pixel(x, y), 0) << x << ", " << y;
        }
        // The ring is the same on every side: a mark that leans shows the
        // hole off its place.
        for (int y = 0; y < 9; ++y) {
            EXPECT_EQ(pixel(0, y) != 0, pixel(8, y) != 0) << "row " << y;
            EXPECT_EQ(pixel(y, 0) != 0, pixel(y, 8) != 0) << "column " << y;
        }
        centres.push_back(pixel(4, 3));
    }
    EXPECT_NE(centres[0], centres[1]);
    EXPECT_NE(centres[1], centres[2]);
    EXPECT_NE(centres[0], centres[2]);
}

// ------------------------------------------------------------ the board of holes

// The board's two pictures (51 real, 52 schematic), hole (r, c) at
// (14 + 15c, 16 + 15r). The board catches a part up to 6 pixels past its
// outer holes, so a picture wider or higher than its holes need would catch
// parts on holes it does not draw: it is 15 x columns + 15 or + 16 wide,
// whichever is even (snapshots of the board are written with even rows),
// and 15 x rows + 19 or + 20 high. Every hole looks the same at its point,
// nothing past the last row or column looks like one, both views have the
// same holes, and the picture is opaque (it is the background of the
// board's snapshots, which have no transparency).
TEST(ShippedBoard, DrawsEveryHoleAtItsPointAndNoMore)
{
    CResMgr reader;
    ASSERT_EQ(reader.Open(DataFile(2).c_str()), 1);
    const content::SPaletteSource palette = PaletteSource("module2.txt");
    std::vector<std::pair<int, int>> sizes;
    for (const int id : {51, 52}) {
        SCOPED_TRACE("SPR " + std::to_string(id));
        const auto res = ReadShipped(reader, "SPR", 2000 + id);
        ASSERT_TRUE(res);
        spriteres::SSpriteImage image;
        ASSERT_EQ(spriteres::DecodeSprite(res->data(), res->size(), image), spriteres::SpriteError::None);
        const int columns = (image.width - 15) / 15;
        const int rows = (image.height - 19) / 15;
        EXPECT_EQ(image.width % 2, 0);
        EXPECT_LE(image.width - 15 * columns, 16);
        EXPECT_LE(image.height - 15 * rows, 20);
        // Room for the guided tour, which reaches column 16 and row 18.
        EXPECT_GE(columns, 17);
        EXPECT_LE(columns, 30);
        EXPECT_GE(rows, 19);
        EXPECT_LE(rows, 22);
        sizes.emplace_back(image.width, image.height);

        const int rowBytes = spriteres::RowBytes(image.width);
        auto pixel = [&](int x, int y) { return image.pixels[size_t(y) * size_t(rowBytes) + size_t(x)]; };
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                ASSERT_TRUE(palette.listed[pixel(x, y)]) << "entry " << int(pixel(x, y)) << " at " << x << ", " << y;
            }
        }
        // A hole: the 3 x 3 pixels round its point.
        auto look = [&](int x, int y) {
            std::vector<uint8_t> block;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const bool inside = x + dx >= 0 && x + dx < image.width && y + dy >= 0 && y + dy < image.height;
                    block.push_back(inside ? pixel(x + dx, y + dy) : 0);
                }
            }
            return block;
        };
        const std::vector<uint8_t> hole = look(14, 16);
        for (int r = 0; r <= rows; ++r) {
            for (int c = 0; c <= columns; ++c) {
                const int x = 14 + 15 * c, y = 16 + 15 * r;
                if (r < rows && c < columns) {
                    EXPECT_EQ(look(x, y), hole) << "hole " << r << ", " << c;
                    // Between the holes lies the board.
                    EXPECT_NE(look(x + 7, y + 7), hole) << "between holes at " << r << ", " << c;
                } else {
                    EXPECT_NE(look(x, y), hole) << "a hole drawn at " << r << ", " << c << " past the last";
                }
            }
        }
    }
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0], sizes[1]) << "the real and the schematic board differ in size";
}

// The lab's pointers of handling parts: each cursor names a 32 x 32 picture
// of its module, and its hot spot is a drawn pixel of it (a hot spot off
// the drawing points somewhere the child cannot see).
TEST(ShippedLabCursors, NameAPictureWithTheHotSpotOnIt)
{
    struct SCursor {
        int id;
        int sprite;
        int hotX;
        int hotY;
    };
    CResMgr reader;
    ASSERT_EQ(reader.Open(DataFile(2).c_str()), 1);
    std::vector<int> sprites;
    for (const SCursor& c : {SCursor{73, 860, 1, 1}, SCursor{74, 861, 1, 1}, SCursor{75, 862, 1, 1},
                             SCursor{76, 863, 16, 16}, SCursor{81, 864, 16, 16}, SCursor{84, 865, 16, 16},
                             SCursor{79, 866, 1, 1}}) {
        SCOPED_TRACE("CUR " + std::to_string(c.id));
        const auto bytes = ReadShipped(reader, "CUR", 2000 + c.id);
        ASSERT_TRUE(bytes);
        SCursorResource cursor;
        ASSERT_TRUE(ParseCursorResource(bytes->data(), bytes->size(), cursor));
        // A local id, read in the module that shows the cursor.
        EXPECT_EQ(cursor.spriteId, c.sprite);
        EXPECT_EQ(cursor.hotX, c.hotX);
        EXPECT_EQ(cursor.hotY, c.hotY);
        const auto res = ReadShipped(reader, "SPR", 2000 + cursor.spriteId);
        ASSERT_TRUE(res) << "SPR " << cursor.spriteId;
        spriteres::SSpriteImage image;
        ASSERT_EQ(spriteres::DecodeSprite(res->data(), res->size(), image), spriteres::SpriteError::None);
        EXPECT_EQ(image.width, kCursorSide);
        EXPECT_EQ(image.height, kCursorSide);
        EXPECT_NE(image.pixels[size_t(cursor.hotY) * size_t(spriteres::RowBytes(image.width)) + size_t(cursor.hotX)], 0);
        sprites.push_back(cursor.spriteId);
    }
    std::sort(sprites.begin(), sprites.end());
    EXPECT_EQ(std::adjacent_find(sprites.begin(), sprites.end()), sprites.end()) << "two cursors share a picture";
}

} // namespace
