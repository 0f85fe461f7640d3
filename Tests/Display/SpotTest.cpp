// SPDX-License-Identifier: GPL-3.0-or-later
// Hot spots: the 'SPT' and 'SP#' layouts, hit tests with masks (exclusive
// right and bottom, mask rows padded to words, short masks), groups, the
// click rule, highlight frames on the window and pictures aligned in a
// spot, which a spot takes away only while they are its own.
#include <gtest/gtest.h>

#include "Engine/Display/CSpotList.h"
#include "Engine/Display/SpotCalls.h"
#include "Engine/Display/SpotFormat.h"
#include "Engine/Display/SpriteCalls.h"
#include "Platform/Window.h"
#include "SpriteFixture.h"
#include "Support/EngineFixture.h"
#include "Support/PlainApp.h"

namespace {

using displaytest::Pixels;

std::vector<uint8_t> SpotBytes(int16_t l, int16_t t, int16_t r, int16_t b, std::vector<uint8_t> mask = {})
{
    std::vector<uint8_t> out;
    for (int16_t v : {l, t, r, b}) {
        out.push_back(static_cast<uint8_t>(v & 0xFF));
        out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    out.insert(out.end(), mask.begin(), mask.end());
    return out;
}

TEST(SpotFormat, MaskRowsArePaddedToWholeWords)
{
    const struct {
        int width;
        int rowBytes;
    } cases[] = {{1, 2}, {8, 2}, {9, 2}, {16, 2}, {17, 4}, {24, 4}, {25, 4}, {33, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(SpotMaskRowBytes(c.width), c.rowBytes) << c.width;
}

TEST(SpotFormat, DamagedResourcesAreRefusedAndShortMasksZeroFilled)
{
    SSpotResource spot;
    EXPECT_FALSE(ParseSpotResource(nullptr, 0, spot));
    const std::vector<uint8_t> seven(7, 0);
    EXPECT_FALSE(ParseSpotResource(seven.data(), seven.size(), spot));
    // A mask over an area with no width, or far beyond any screen.
    const auto inverted = SpotBytes(10, 10, 5, 20, {0xFF});
    EXPECT_FALSE(ParseSpotResource(inverted.data(), inverted.size(), spot));
    const auto huge = SpotBytes(0, 0, 30000, 2, {0xFF});
    EXPECT_FALSE(ParseSpotResource(huge.data(), huge.size(), spot));
    // No mask: exactly 8 bytes.
    const auto plain = SpotBytes(1, 2, 3, 4);
    ASSERT_TRUE(ParseSpotResource(plain.data(), plain.size(), spot));
    EXPECT_FALSE(spot.hasMask);
    // A 10 x 3 mask given only one byte: the rest is zero, not undefined.
    const auto shortMask = SpotBytes(0, 0, 9, 2, {0xAB});
    ASSERT_TRUE(ParseSpotResource(shortMask.data(), shortMask.size(), spot));
    ASSERT_EQ(spot.mask.size(), 6u);
    EXPECT_EQ(spot.mask, (std::vector<uint8_t>{0xAB, 0, 0, 0, 0, 0}));
}

TEST(SpotFormat, GroupCountComesFromTheSizeAndCursorsFromSixBytes)
{
    // The leading int16 says 99; the size says three ids.
    const std::vector<uint8_t> group = {99, 0, 1, 0, 2, 0, 0x34, 0x12};
    EXPECT_EQ(ParseSpotGroup(group.data(), group.size()), (std::vector<int16_t>{1, 2, 0x1234}));
    const std::vector<uint8_t> odd = {0, 0, 5, 0, 6}; // the odd byte is no id
    EXPECT_EQ(ParseSpotGroup(odd.data(), odd.size()), (std::vector<int16_t>{5}));
    EXPECT_TRUE(ParseSpotGroup(group.data(), 1).empty());
    EXPECT_EQ(WriteSpotGroup({7, 8}), (std::vector<uint8_t>{2, 0, 7, 0, 8, 0}));

    SCursorResource cursor;
    const std::vector<uint8_t> bytes = {0x6E, 0, 3, 0, 4, 0};
    ASSERT_TRUE(ParseCursorResource(bytes.data(), bytes.size(), cursor));
    EXPECT_EQ(cursor.spriteId, 110);
    EXPECT_EQ(cursor.hotX, 3);
    EXPECT_EQ(cursor.hotY, 4);
    EXPECT_FALSE(ParseCursorResource(bytes.data(), 5, cursor));
    EXPECT_EQ(WriteCursorResource(cursor), bytes);
}

int16_t gClicked = -1;
int gClicks = 0;
void RecordClick(int16_t id)
{
    gClicked = id;
    ++gClicks;
}
void DeleteMyself(int16_t id)
{
    RecordClick(id);
    DeleteSpot(id);
    DeleteSpot(1103); // another spot, later in the list
}

class Spots : public displaytest::SpriteFixture {
protected:
    void SetUp() override
    {
        gClicked = -1;
        gClicks = 0;
        resfile::CResFileWriter writer;
        // 1100: left 10, top 20, right 19, bottom 29; the mask's first row
        // all ones, the second row only its first pixel, the rest 0.
        std::vector<uint8_t> mask(2 * 10, 0);
        mask[0] = 0xFF;
        mask[1] = 0xC0;
        mask[2] = 0x80;
        writer.Add(restag::kSPT, 1100, SpotBytes(10, 20, 19, 29, mask));
        // 1101: a plain rectangle 100..150 x 100..120 (exclusive).
        writer.Add(restag::kSPT, 1101, SpotBytes(100, 100, 150, 120));
        // 1102: under 1101's right part.
        writer.Add(restag::kSPT, 1102, SpotBytes(140, 100, 200, 120));
        writer.Add(restag::kSPT, 1103, SpotBytes(300, 300, 310, 310));
        // 1104: a mask of only one byte for a 17-pixel-wide spot.
        writer.Add(restag::kSPT, 1104, SpotBytes(400, 0, 416, 3, {0xFF}));
        // A group of 8 bytes: three ids whatever its leading int16 says.
        writer.Add(restag::kSPG, 1000, {0x10, 0x27, 0x4C, 0x04, 0x4D, 0x04, 0x4E, 0x04});
        // 1103, 1104 and 1105, which does not exist.
        writer.Add(restag::kSPG, 1001, {0, 0, 0x4F, 0x04, 0x50, 0x04, 0x51, 0x04});
        writer.Add(restag::kSPR, 1010, spriteres::EncodeSprite(10, 6, Pixels(10, 6, [](int, int) { return 77; }), true));
        Open(writer);
        spots = display.GetSpotList();
        ASSERT_NE(spots, nullptr);
    }
    CSpotList* spots = nullptr;
};

TEST_F(Spots, MaskedSpotHitsOnlyItsOneBitsInsideExclusiveEdges)
{
    ASSERT_TRUE(spots->LoadGroupIds({100}, 1000));
    CSpot* spot = spots->Find(1100);
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->GetRect(), (SRect{10, 20, 19, 29}));
    EXPECT_TRUE(spot->HitTest({18, 20}));
    EXPECT_FALSE(spot->HitTest({19, 20})); // the file's last column is outside
    EXPECT_TRUE(spot->HitTest({10, 20}));
    EXPECT_FALSE(spot->HitTest({9, 20}));
    // Row 1: only its first pixel; the padding byte of row 0 is not row 1.
    EXPECT_TRUE(spot->HitTest({10, 21}));
    EXPECT_FALSE(spot->HitTest({11, 21}));
    EXPECT_FALSE(spot->HitTest({10, 22}));
    EXPECT_FALSE(spot->HitTest({10, 29})); // the last row is outside
    EXPECT_EQ(FindSpotAt(CPoint16(18, 20)), 100);
    EXPECT_EQ(FindSpotAt(CPoint16(19, 20)), 0);
}

TEST_F(Spots, AShortMaskIsZeroFilled)
{
    ASSERT_TRUE(spots->LoadGroupIds({104}, 1000));
    CSpot* spot = spots->Find(1104);
    ASSERT_NE(spot, nullptr);
    EXPECT_TRUE(spot->HitTest({407, 0}));
    EXPECT_FALSE(spot->HitTest({408, 0}));
    EXPECT_FALSE(spot->HitTest({400, 1}));
    EXPECT_FALSE(spot->HitTest({415, 2}));
}

TEST_F(Spots, AGroupLoadsTheIdsItsSizeGivesAndSkipsMissingSpots)
{
    EXPECT_TRUE(spots->LoadGroup(1000));
    EXPECT_EQ(spots->Count(), 3u);
    EXPECT_FALSE(spots->LoadGroup(1999)); // no such group
    EXPECT_TRUE(spots->LoadGroup(1001)); // the missing 1105 is skipped
    EXPECT_EQ(spots->Count(), 5u);
    EXPECT_TRUE(spots->UnloadGroup(1000));
    EXPECT_EQ(spots->Count(), 2u);
    EXPECT_EQ(spots->Find(1101), nullptr);
    EXPECT_NE(spots->Find(1103), nullptr);
}

TEST_F(Spots, ClicksGoHeadFirstAndADisabledSpotDeclines)
{
    spots->LoadGroup(1000);
    SetClickAction(101, &RecordClick);
    SetClickAction(102, &RecordClick);
    // Where 1101 and 1102 overlap the one added first takes the click.
    EXPECT_TRUE(spots->ClickAt({145, 110}));
    EXPECT_EQ(gClicked, 101);
    // Disabled, 1101 declines and the click goes on to 1102.
    SetSpotEnabled(101, 0);
    EXPECT_TRUE(spots->ClickAt({145, 110}));
    EXPECT_EQ(gClicked, 102);
    EXPECT_FALSE(spots->ClickAt({120, 110}));
    // A spot without action declines too: the click goes on to the
    // tolerant animation and static passes.
    EXPECT_FALSE(spots->ClickAt({12, 20}));
    EXPECT_EQ(gClicks, 2);
    // An unknown spot: the setters do nothing, the getters answer 0.
    SetClickAction(555, &RecordClick);
    EXPECT_EQ(GetClickAction(555), nullptr);
    EXPECT_EQ(GetSpotLeft(555), 0);
    EXPECT_EQ(GetSpotSound(555), 0);
}

TEST_F(Spots, AClickActionMayDeleteSpotsDuringTheWalk)
{
    spots->LoadGroup(1000);
    spots->LoadGroup(1001);
    SetClickAction(101, &DeleteMyself);
    EXPECT_TRUE(spots->ClickAt({120, 110}));
    EXPECT_EQ(gClicked, 101);
    EXPECT_EQ(spots->Find(1101), nullptr);
    EXPECT_EQ(spots->Find(1103), nullptr);
    EXPECT_EQ(spots->Count(), 3u);
    EXPECT_EQ(FindSpotAt(CPoint16(120, 110)), 0);
}

TEST_F(Spots, NewSpotsTakeTheirRectangleAsGivenAndAnswerTheGetters)
{
    CRect16 r(50, 60, 70, 90);
    NewSpot(7, &r);
    CRect16 out;
    GetSpotRect(7, &out);
    EXPECT_EQ(out, r);
    int16_t x = 0, y = 0;
    GetSpotOrigin(7, &x, &y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 60);
    EXPECT_EQ(GetSpotTop(7), 60);
    EXPECT_EQ(FindSpotAt(CPoint16(69, 89)), 7);
    EXPECT_EQ(FindSpotAt(CPoint16(70, 89)), 0);
    SetSpotSound(-42, 7);
    EXPECT_EQ(GetSpotSound(7), -42);
    SetSpotID(7, 8);
    EXPECT_EQ(FindSpotAt(CPoint16(60, 70)), 8);
    DeleteSpot(8);
    EXPECT_EQ(FindSpotAt(CPoint16(60, 70)), 0);
}

TEST_F(Spots, PicturesAlignInTheSpotAndLeaveWithTheirGroup)
{
    CRect16 r(100, 200, 140, 230); // 40 x 30
    NewSpot(9, &r);
    const struct {
        int32_t bits;
        SPoint anchor;
    } cases[] = {
        {0x000, {100 + 20 - 5, 200 + 15 - 3}},
        {0x101, {140 - 10, 230 - 6}},
        {0x202, {100, 200}},
        {0x301, {130, 224}}, // right wins over left
        {0x003, {115, 224}}, // bottom wins over top
    };
    CCorStaticAry* statics = display.GetStaticArray();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        SetSpotAlignment(9, c.bits);
        ShowSpriteInSpot(10, 9);
        CSpot* spot = spots->Find(1009);
        ASSERT_NE(spot, nullptr);
        ASSERT_GE(spot->GetShownStatic(), 0);
        CCorStatic* shown = statics->GetItem(spot->GetShownStatic());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetX(), c.anchor.x);
        EXPECT_EQ(shown->GetY(), c.anchor.y);
        EXPECT_EQ(statics->Count(), 1); // the last picture went first
    }
    // Sprite id 2 only takes the picture away.
    ShowSpriteInSpot(2, 9);
    EXPECT_EQ(statics->Count(), 0);
    // A group's pictures go with DetachSpotGroupSprites, in slot 0 too.
    spots->LoadGroup(1000);
    ShowSpriteInSpot(10, 101);
    ASSERT_EQ(spots->Find(1101)->GetShownStatic(), 0);
    DetachSpotGroupSprites(0);
    EXPECT_EQ(spots->Find(1101)->GetShownStatic(), -1);
    EXPECT_EQ(statics->Count(), 0);
}

TEST_F(Spots, TheHighlightIsATwoPixelRingJustOutsideTheRectangle)
{
    COffScreen& page = display.GetWorkPage();
    page.FillBits(200);
    CRect16 r(20, 30, 24, 33); // 4 x 3
    NewSpot(5, &r);
    HighlightSpot(5);
    EXPECT_EQ(IsSpotHighlighted(5), 1);
    CDirtyRectList dirty(640, 480);
    dirty.Add({0, 0, 640, 480});
    spots->DrawHighlights(page, dirty);
    const uint8_t ring = static_cast<uint8_t>(display.FindNearestColorOfKind(0, 10, 245));
    ASSERT_NE(ring, 200);
    for (int y = 26; y < 38; ++y)
        for (int x = 16; x < 30; ++x) {
            const bool inRing = x >= 18 && x <= 25 && y >= 28 && y <= 34 && !(x >= 20 && x < 24 && y >= 30 && y < 33);
            EXPECT_EQ(page.GetPixelXY(x, y), inRing ? ring : 200) << x << "," << y;
        }
    // A highlight that does not meet the dirty list is not drawn.
    page.FillBits(200);
    CDirtyRectList elsewhere(640, 480);
    elsewhere.Add({300, 300, 310, 310});
    spots->DrawHighlights(page, elsewhere);
    EXPECT_EQ(page.GetPixelXY(18, 28), 200);
    UnhighlightSpot(5);
    EXPECT_EQ(IsSpotHighlighted(5), 0);
}

TEST_F(Spots, ASpotAnswersAndTakesAwayOnlyItsOwnPicture)
{
    CRect16 r(100, 200, 140, 230);
    EXPECT_EQ(GetSpotSpriteID(9), 0) << "no such spot";
    NewSpot(9, &r);
    EXPECT_EQ(GetSpotSpriteID(9), 0) << "no picture";
    ShowSpriteInSpot(10, 9);
    EXPECT_EQ(GetSpotSpriteID(9), 10);
    DetachSpotSprite(9);
    EXPECT_EQ(GetSpotSpriteID(9), 0);
    DeleteSpot(9);

    // After every static is removed the spot's slot is used again by
    // somebody else's static, which the spot must leave alone.
    const struct {
        const char* name;
        void (*call)();
    } calls[] = {
        {"DetachSpotSprite", [] { DetachSpotSprite(9); }},
        {"ShowSpriteInSpot with no sprite", [] { ShowSpriteInSpot(2, 9); }},
        {"DeleteSpot", [] { DeleteSpot(9); }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        NewSpot(9, &r);
        ShowSpriteInSpot(10, 9);
        const int32_t slot = spots->Find(1009)->GetShownStatic();
        ASSERT_GE(slot, 0);
        RemoveAllStatics();
        EXPECT_EQ(spots->Find(1009)->GetShownStatic(), -1);
        EXPECT_EQ(GetSpotSpriteID(9), 0);
        const int16_t other = AddStatic(10, 300, 300, 1);
        ASSERT_EQ(other, slot + 1) << "the slot is used again";
        EXPECT_EQ(GetSpotSpriteID(9), 0) << "the new static is not the spot's";
        c.call();
        EXPECT_EQ(CountStatics(), 1);
        EXPECT_EQ(GetStaticX(other), 300);
        RemoveAllStatics();
        DeleteSpot(9);
    }
}

// Spots on a running engine that shows its frames in a window.
class SpotApp : public coretest::PlainApp {
public:
    ModuleJumpTable* ApplicationJumpTable(unsigned module) override { return module == 1 ? &mTable : nullptr; }

private:
    ModuleJumpTable mTable;
};

class SpotsOnScreen : public testsupport::EngineFixture<SpotApp> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(window.Create("Spots"));
        const std::filesystem::path local = PrepareEngine();
        testsupport::WriteModuleFile(local, 1, resfile::CResFileWriter{});
        ASSERT_NO_FATAL_FAILURE(StartEngine(local));
        display.UpdateDirty();
    }
    void TearDown() override { StopEngine(); }
    uint8_t Shown(int x, int y) const { return window.Pixels()[y * window.Pitch() + x]; }

    platform::Window window;
};

TEST_F(SpotsOnScreen, AHighlightFrameReachesTheWindowOnItsOwnAndLeavesWithTheHighlight)
{
    CRect16 r(100, 100, 140, 120);
    NewSpot(5, &r);
    // On the screen the spot covers (l, t) to (r, b), right and bottom
    // exclusive; its frame is the two-pixel ring from (l - 2, t - 2) to
    // (r + 1, b + 1).
    SRect spot;
    ASSERT_TRUE(GetSpotScreenRect(5, &spot));
    const uint8_t ring = static_cast<uint8_t>(display.FindNearestColorOfKind(0, 10, 245));
    const uint8_t before = Shown(spot.left - 2, spot.top - 2);
    ASSERT_NE(ring, before);
    auto inRing = [&](int x, int y) {
        return x >= spot.left - 2 && x <= spot.right + 1 && y >= spot.top - 2 && y <= spot.bottom + 1 &&
               !(x >= spot.left && x < spot.right && y >= spot.top && y < spot.bottom);
    };
    HighlightSpot(5);
    display.UpdateDirty();
    for (int y = spot.top - 6; y < spot.bottom + 6; ++y)
        for (int x = spot.left - 6; x < spot.right + 6; ++x)
            ASSERT_EQ(Shown(x, y), inRing(x, y) ? ring : before) << x << "," << y;
    // Something drawn again over the frame alone keeps it.
    const SRect corner{spot.left - 4, spot.top - 4, spot.left - 1, spot.top - 1};
    display.InvalRect(&corner);
    display.UpdateDirty();
    EXPECT_EQ(Shown(spot.left - 2, spot.top - 2), ring);
    EXPECT_EQ(Shown(spot.left - 1, spot.top - 2), ring);
    UnhighlightSpot(5);
    display.UpdateDirty();
    for (int y = spot.top - 6; y < spot.bottom + 6; ++y)
        for (int x = spot.left - 6; x < spot.right + 6; ++x)
            ASSERT_EQ(Shown(x, y), before) << x << "," << y;
}

} // namespace
