// SPDX-License-Identifier: GPL-3.0-or-later
// The modal dialog frame against golden pixels, its order of work (the
// sprite before any palette entry), its modal clip, the counted dimming
// overlay, and WaitAnimDone's ends: done, a click, a quit, its bound.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/DialogFrame.h"
#include "Engine/Display/ToolboxDrawing.h"
#include "FakeSpriteTable.h"
#include "Support/PlainApp.h"
#include "Platform/Clock.h"
#include "Platform/EventLoop.h"

namespace {

using displaytest::FakeSpriteTable;

// An animation list of records: each animation runs for `steps` ticks
// after every change of picture (the default step delay), or for ever.
class FakeAnims : public CToolboxAnimPort {
public:
    // Deleting a record only marks it and expires the weak references handed out by Hold; the
    // record stays in the list, so a test can still read its last sprite and its deleted flag
    // after the code under test has let it go.
    struct Anim : ETrackable {
        Anim(int16_t atX, int16_t atY, int16_t shown) : x(atX), y(atY), sprite(shown) {}
        void Delete()
        {
            deleted = true;
            ExpireHandles();
        }
        int16_t x, y, sprite;
        uint32_t busyUntil = 0;
        bool runsForEver = false;
        bool deleted = false;
    };
    // The fake puts itself in as the port for its whole lifetime and gives the former port back at
    // its end, so no later test is left with a pointer to a dead fake.
    FakeAnims() : mPrevious(SetToolboxAnimPort(this)) {}
    ~FakeAnims() override { SetToolboxAnimPort(mPrevious); }

    CCorAnim* NewAnim(int16_t x, int16_t y, int16_t sprite) override
    {
        if (refuse)
            return nullptr;
        // The list owns each record through its own pointer, so the addresses handed out stay good
        // as the vector grows. What the caller gets is such an address under another type; it is
        // no real CCorAnim, and Of must turn it back before use.
        anims.push_back(std::make_unique<Anim>(x, y, sprite));
        return reinterpret_cast<CCorAnim*>(anims.back().get());
    }
    void DeleteAnim(CCorAnim* anim) override { Of(anim)->Delete(); }
    void AnimChangeSprite(CCorAnim* anim, int16_t sprite) override
    {
        Of(anim)->sprite = sprite;
        // With steps at 5, a change at tick 100 gives busyUntil 105: the animation runs through
        // tick 104 and is done at 105.
        Of(anim)->busyUntil = TickCount() + steps;
    }
    int16_t GetAnimStatus(CCorAnim* anim) override
    {
        ++statusAsked;
        // All() stands for the whole list and is no record, so it must be told apart before Of
        // could read through it. The answer is 0 while a record that is not deleted still runs and
        // 1 otherwise, which includes an empty list.
        if (anim == All()) {
            for (const auto& a : anims)
                if (!a->deleted && Running(*a))
                    return 0;
            return 1;
        }
        return Running(*Of(anim)) ? 0 : 1;
    }
    void GetAnimPosition(CCorAnim* anim, int16_t* x, int16_t* y) override
    {
        *x = Of(anim)->x;
        *y = Of(anim)->y;
    }
    int16_t GetAnimSprite(CCorAnim* anim) override { return Of(anim)->sprite; }
    EWeakRef<const ETrackable> Hold(CCorAnim* anim) override { return EWeakRef<const ETrackable>(Of(anim)); }

    static Anim* Of(CCorAnim* anim) { return reinterpret_cast<Anim*>(anim); }
    int Live() const
    {
        int n = 0;
        for (const auto& a : anims)
            n += a->deleted ? 0 : 1;
        return n;
    }

    std::vector<std::unique_ptr<Anim>> anims;
    uint32_t steps = 2;
    bool refuse = false;
    int statusAsked = 0;

private:
    static bool Running(const Anim& a)
    {
        // The signed difference keeps the comparison right when the tick counter wraps: at
        // 0xFFFFFFFE with busyUntil 3 it is -5, still running, where a plain comparison would call
        // it done.
        return a.runsForEver || static_cast<int32_t>(TickCount() - a.busyUntil) < 0;
    }
    CToolboxAnimPort* mPrevious;
};

// Counts the quits the frame's keys ask for.
class FrameApp : public coretest::PlainApp {
public:
    // Counts without passing the request on to the base class, so a test can send the quit key and
    // carry on.
    void Quit() override { ++quits; }
    int quits = 0;
};

// Turns a sprite into one string per row so that a mismatch prints as a picture. Index 0 is a dot
// and other indices show their last digit, so 77 appears as 7 and cannot be told from 7 here;
// tests that care ask At instead.
std::vector<std::string> Picture(FakeSpriteTable& table, int16_t id)
{
    FakeSpriteTable::Sprite& s = table[id];
    std::vector<std::string> rows;
    for (int y = 0; y < s.height; ++y) {
        std::string row;
        for (int x = 0; x < s.width; ++x)
            row += s.At(x, y) == 0 ? '.' : static_cast<char>('0' + s.At(x, y) % 10);
        rows.push_back(row);
    }
    return rows;
}

class DialogFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::ClearEvents();
        platform::SetQuitPending(false);
        display.CreateScreen(640, 480);
        std::array<uint8_t, 768> rgb{};
        // Every entry starts as the same light grey, so a single entry made darker afterwards
        // stands out as the darkest.
        rgb.fill(200);
        display.GetScreenPalette()->GetPalette().CreateFromRGB(rgb.data());
        // Drops whatever the setup marked dirty, because a later test takes an empty list as proof
        // that no palette entry was set.
        display.GetDirtyList()->Clear();
        table = std::make_unique<FakeSpriteTable>();
    }
    void TearDown() override
    {
        EXPECT_EQ(GetDimScreenCount(), 0) << "every test takes its overlay away";
        EXPECT_TRUE(table->AllGuardsIntact());
        // Must be asked before the table is reset, while its sprites can still be examined.
        EXPECT_TRUE(table->AllReleased());
        table.reset();
        platform::ClearEvents();
        platform::SetQuitPending(false);
    }
    // Whether a click at the point gets past the click limit.
    bool ClickReaches(int16_t x, int16_t y)
    {
        app.MouseDown(CPoint16(int16_t{-7}, int16_t{-7})); // a mark: the limit is empty or holds it
        int16_t lx = 0, ly = 0;
        // The answer rests on a refused click not becoming the last click: the point read back
        // then differs from the one asked about.
        app.MouseDown(CPoint16(x, y));
        app.GetLastClick(&lx, &ly);
        return lx == x && ly == y;
    }
    bool QuitKeyWorks()
    {
        // Only the change in the count matters, so quits from earlier calls do not disturb the
        // answer.
        const int before = app.quits;
        platform::KeyModifiers control;
        control.control = true;
        app.KeyDown('Q', control);
        return app.quits > before;
    }

    // The order of the members matters: the clock outlives the scope that installs it, and both
    // outlive the rest. The animations come last, so they go first and restore the former port
    // while the display still exists.
    platform::SteppedClock clock{100000};
    platform::ScopedClock installed{clock};
    FrameApp app;
    CDisplayEngine display;
    std::unique_ptr<FakeSpriteTable> table;
    FakeAnims anims;
};

TEST_F(DialogFrame, FrameIsBevelledInItsFiveColours)
{
    CRect16 rect(100, 50, 113, 62); // 13 wide: rounded up to 16
    // Five different values show which entry colours which part. In the picture below, 1 is the
    // light edge, 2 the dark edge, 3 the band, 4 the outline and 5 the fill; where a light and a
    // dark edge meet in a corner, the dark one wins.
    const uint8_t colours[5] = {1, 2, 3, 4, 5};
    CCorAnim* anim = NewDialogFrameSprite(&rect, colours);
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(rect, CRect16(100, 50, 116, 62));
    const int16_t sprite = FakeAnims::Of(anim)->sprite;
    EXPECT_TRUE((*table)[sprite].transparent);
    EXPECT_EQ(Picture(*table, sprite), (std::vector<std::string>{
                                           "4444444444444444", // outline
                                           "4111111111111124", // raised: light top and left,
                                           "4133333333333324", //   dark right and bottom
                                           "4132222222222324", // band, then sunken: dark top
                                           "4132444444441324", //   and left, light right and
                                           "4132455555541324", //   bottom; the outline again
                                           "4132455555541324", //   around the fill
                                           "4132444444441324",
                                           "4132111111111324",
                                           "4133333333333324",
                                           "4222222222222224",
                                           "4444444444444444",
                                       }));
    EXPECT_EQ(FakeAnims::Of(anim)->x, 100);
    EXPECT_EQ(FakeAnims::Of(anim)->y, 50);
    EXPECT_EQ(GetDimScreenCount(), 1);
    DisposeDialogFrame(anim);
}

TEST_F(DialogFrame, StandardColoursAndAWidthOf101)
{
    std::array<platform::PaletteEntry, 256> entries{};
    GetScreenPaletteEntries(0, 256, entries.data());
    entries[77] = {1, 1, 1, entries[77].flags};
    SetScreenPaletteEntries(0, 256, entries.data());
    // The outline check below means something only if entry 77 really is the darkest, so the test
    // stops here otherwise.
    ASSERT_EQ(FindDarkestPaletteIndex(), 77);

    CRect16 rect(10, 20, 111, 60);
    CCorAnim* anim = NewDialogFrameSprite(&rect, nullptr);
    ASSERT_NE(anim, nullptr);
    // The left edge stays at 10 and the width grows from 101 to 104, which puts the right edge at
    // 114.
    EXPECT_EQ(rect.right, 114) << "104 wide: the caller's right edge moves";
    const int16_t sprite = FakeAnims::Of(anim)->sprite;
    FakeSpriteTable::Sprite& s = (*table)[sprite];
    EXPECT_EQ(s.width, 104);
    EXPECT_EQ(s.At(0, 0), 77) << "outline: the darkest entry";
    EXPECT_EQ(s.At(1, 1), 5) << "outer light";
    // Column 103 is the outline on the right, so the outer dark edge is column 102.
    EXPECT_EQ(s.At(102, 2), 1) << "outer dark";
    EXPECT_EQ(s.At(2, 2), 7) << "band";
    EXPECT_EQ(s.At(50, 20), 7) << "fill";
    // The overlay stipples in the outline colour.
    EXPECT_EQ((*table)[GetDimScreenSprite()].At(0, 0), 77);
    DisposeDialogFrame(anim);
}

TEST_F(DialogFrame, NoSpriteChangesNothingNotEvenThePalette)
{
    table->refuse = true;
    CRect16 rect(10, 20, 111, 60);
    EXPECT_EQ(NewDialogFrameSprite(&rect, nullptr), nullptr);
    // The width of 101 would have been rounded up on success; a failure must leave the caller's
    // rectangle untouched.
    EXPECT_EQ(rect, CRect16(10, 20, 111, 60));
    EXPECT_TRUE(display.GetDirtyList()->IsEmpty()) << "no palette entry was set";
    EXPECT_EQ(GetDimScreenCount(), 0);
    EXPECT_EQ(anims.Live(), 0);
    EXPECT_TRUE(ClickReaches(600, 400)) << "no click limit";
    EXPECT_TRUE(QuitKeyWorks());
}

TEST_F(DialogFrame, NoAnimationTakesTheSpriteAndTheOverlayBackAgain)
{
    // The table still gives sprites here, so the failure comes after some have been made and they
    // have to be taken back. The refusal also covers the overlay's strips, which come through the
    // same port.
    anims.refuse = true;
    CRect16 rect(0, 0, 40, 40);
    EXPECT_EQ(NewDialogFrameSprite(&rect, nullptr), nullptr);
    EXPECT_TRUE(table->sprites.empty()) << "frame and overlay sprites deleted";
    EXPECT_EQ(GetDimScreenCount(), 0);
    EXPECT_TRUE(ClickReaches(600, 400));
}

TEST_F(DialogFrame, WhileUpClicksStayInsideAndTheQuitKeyIsBlocked)
{
    CRect16 rect(200, 100, 300, 180);
    CCorAnim* anim = NewDialogFrameSprite(&rect, nullptr);
    ASSERT_NE(anim, nullptr);
    // The limit includes its left and top edges and excludes the right one: x runs from 200 to
    // 299.
    EXPECT_TRUE(ClickReaches(200, 100));
    EXPECT_TRUE(ClickReaches(299, 179));
    EXPECT_FALSE(ClickReaches(300, 150)) << "right edge is outside";
    EXPECT_FALSE(ClickReaches(10, 10));
    EXPECT_FALSE(QuitKeyWorks());

    const size_t spritesUp = table->sprites.size();
    // The eight strips of the overlay share one sprite, so it adds only one to the count.
    EXPECT_EQ(spritesUp, 2u) << "the frame and the overlay";
    DisposeDialogFrame(anim);
    EXPECT_TRUE(FakeAnims::Of(anim)->deleted);
    EXPECT_EQ(FakeAnims::Of(anim)->sprite, 2) << "shown no more before it went";
    EXPECT_TRUE(table->sprites.empty());
    EXPECT_EQ(anims.Live(), 0);
    EXPECT_TRUE(ClickReaches(10, 10));
    EXPECT_TRUE(QuitKeyWorks());
    DisposeDialogFrame(nullptr); // nothing, and no overlay reference taken
}

TEST_F(DialogFrame, OverlayIsACheckerboardInEightStripsOverTheScreen)
{
    DimScreenOn(9);
    ASSERT_EQ(GetDimScreenCount(), 1);
    const int16_t sprite = GetDimScreenSprite();
    FakeSpriteTable::Sprite& s = (*table)[sprite];
    ASSERT_EQ(s.width, 640);
    ASSERT_EQ(s.height, 60);
    EXPECT_EQ(Picture(*table, sprite)[0].substr(0, 8), "9.9.9.9.");
    EXPECT_EQ(Picture(*table, sprite)[1].substr(0, 8), ".9.9.9.9");
    // The colour sits where x + y is even. A strip has an even height of 60 rows, so row 0 of the
    // next strip continues the pattern without a seam.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(s.At(x, y), ((x + y) & 1) ? 0 : 9) << x << "," << y;
    ASSERT_EQ(anims.Live(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(anims.anims[static_cast<size_t>(i)]->x, 0);
        // Eight strips of 60 rows cover the 480 rows of the screen; the last starts at 420.
        EXPECT_EQ(anims.anims[static_cast<size_t>(i)]->y, 60 * i);
        EXPECT_EQ(anims.anims[static_cast<size_t>(i)]->sprite, sprite);
    }
    DimScreenOff();
    EXPECT_EQ(anims.Live(), 0);
    EXPECT_EQ(GetDimScreenSprite(), -1);
    EXPECT_TRUE(table->sprites.empty());
}

TEST_F(DialogFrame, OverlayIsCountedAndAnUnmatchedOffStaysAtZero)
{
    DimScreenOn(3);
    const int16_t sprite = GetDimScreenSprite();
    // A second request only adds a reference; its colour 4 is not used, since the sprite built for
    // 3 stays.
    DimScreenOn(4);
    EXPECT_EQ(GetDimScreenCount(), 2);
    EXPECT_EQ(GetDimScreenSprite(), sprite) << "built once";
    EXPECT_EQ(anims.Live(), 8);
    DimScreenOff();
    EXPECT_EQ(anims.Live(), 8) << "one reference keeps it";
    DimScreenOff();
    EXPECT_EQ(anims.Live(), 0);
    // The count must stop at 0: at -1 the next DimScreenOn would bring it only to 0.
    DimScreenOff();
    EXPECT_EQ(GetDimScreenCount(), 0);
    DimScreenOn(3);
    EXPECT_EQ(GetDimScreenCount(), 1) << "an unmatched off left no debt";
    DimScreenOff();

    table->refuse = true;
    DimScreenOn(3);
    // A failed request takes no reference, so no DimScreenOff is owed for it before the retry.
    EXPECT_EQ(GetDimScreenCount(), 0) << "no sprite: no overlay, no reference";
    table->refuse = false;
    DimScreenOn(3);
    EXPECT_EQ(GetDimScreenCount(), 1) << "tried again";
    DimScreenOff();
}

TEST_F(DialogFrame, WaitAnimDoneEndsWhenDoneOnAClickOnQuitAndAtItsBound)
{
    // The result tells whether the wait was cut short by a click, not whether the animation
    // finished: 0 also comes back for a quit and at the bound. A null animation gives 1.
    EXPECT_EQ(WaitAnimDone(nullptr, 0), 1);
    const int16_t sprite = table->CreateSprite(4, 4, true);
    CCorAnim* anim = anims.NewAnim(0, 0, sprite);

    anims.steps = 5;
    anims.AnimChangeSprite(anim, sprite);
    uint32_t start = TickCount();
    EXPECT_EQ(WaitAnimDone(anim, 1), 0);
    EXPECT_GE(TickCount() - start, 5u);
    EXPECT_LE(TickCount() - start, 7u) << "a tick per pass, sleeping between";

    // From here the animation cannot finish by itself, so each later wait has to end for another
    // reason.
    FakeAnims::Of(anim)->runsForEver = true;
    platform::Event click;
    click.kind = platform::EventKind::LButtonDown;
    platform::PostEvent(click);
    EXPECT_EQ(WaitAnimDone(anim, 1), 1);
    EXPECT_TRUE(platform::HasEventOfKind(platform::EventKind::LButtonDown)) << "the click stays for the caller";

    // Without the abort flag the click does not end it; a quit does.
    platform::SetQuitPending(true);
    // The click posted above is still in the queue, so this wait also shows that it is ignored
    // when the flag is 0.
    start = TickCount();
    EXPECT_EQ(WaitAnimDone(anim, 0), 0);
    EXPECT_LE(TickCount() - start, 1u);
    // A quit left pending would end the next wait at once, before it could reach its bound.
    platform::SetQuitPending(false);
    platform::ClearEvents();

    start = TickCount();
    // The record that runs for ever keeps the whole list busy, so only the limit can end this
    // wait, and it does so with 0.
    EXPECT_EQ(WaitAnimDone(CToolboxAnimPort::All(), 0), 0);
    EXPECT_GE(TickCount() - start, kAnimWaitLimitTicks);
    EXPECT_LE(TickCount() - start, kAnimWaitLimitTicks + 60);
    anims.DeleteAnim(anim);
}

} // namespace
