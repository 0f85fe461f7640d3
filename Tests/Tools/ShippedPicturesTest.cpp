// Our own pictures as the build wrote them into the data folder: every
// backdrop covers the screen, has no transparent pixel (a sprite is drawn
// transparently after every load, so index 0 would show what lies below)
// and draws only with entries its palette source lists.
#include "Engine/Core/CResMgr.h"
#include "Engine/Display/SpriteFormat.h"
#include "Platform/Files.h"
#include "Tools/PictureKind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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

} // namespace
