// SPDX-License-Identifier: GPL-3.0-or-later
// The hover tracking under a pointer at rest: it asks the layers what lies
// under the pointer only when something there may have changed, and after
// every kind of change it finds what the layers find.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/BitmapRoutines.h"
#include "Platform/Input.h"
#include "Visual/EAnimation.h"
#include "Visual/EDirectorRouting.h"
#include "Visual/EVisualLayer.h"
#include "ScreenFixture.h"

namespace {

constexpr int16_t kPicture = 40;
constexpr CPoint16 kPointer{100, 100};

// A picture of a held 40 x 40 bitmap of one colour: the test may draw into
// it as the wire layer draws into its own.
class Canvas : public EAnimation {
public:
    Canvas(CPoint16 at, int16_t layer, int16_t bitmap) : EAnimation(nullptr, at, layer, bitmap, 0, 1) {}
};

int16_t SolidBitmap()
{
    const int16_t id = NewBitmap(40, 40, 1);
    FillBitmap(id, 120, 0);
    return id;
}

class HoverRest : public screentest::ScreenFixture {
protected:
    void SetUp() override
    {
        AddPicture(kPicture, 40, 40, screentest::Filled(40, 40, 130));
        Start();
        platform::SetMousePosition(kPointer.x, kPointer.y);
    }
    void TearDown() override
    {
        platform::SetMousePosition(-100, -100);
        ScreenFixture::TearDown();
    }
    uint32_t HitTests() { return Visuals().mHoverHitTests; }
    EVisualItem* Hovered() { return Visuals().mHoveredItem; }
};

TEST_F(HoverRest, APointerAtRestOverAStillSceneAsksTheLayersOnce)
{
    Canvas under(CPoint16(80, 80), 103, SolidBitmap());
    EAnimation far(nullptr, CPoint16(400, 300), 104, kPicture, 0, 1);
    Ticks(3);
    ASSERT_EQ(Hovered(), &under);
    const uint32_t asked = HitTests();
    Ticks(30);
    EXPECT_EQ(HitTests(), asked);
    // Changes away from the pointer change nothing under it.
    far.SetPosition(CPoint16(420, 310));
    const CRect16 away(300, 300, 340, 340);
    InvalRect(&away);
    Ticks(10);
    EXPECT_EQ(HitTests(), asked);
    EXPECT_EQ(Hovered(), &under);
    // A pointer that moves is asked about at once, and then rests again.
    platform::SetMousePosition(kPointer.x + 2, kPointer.y);
    Ticks(10);
    EXPECT_EQ(HitTests(), asked + 1);
    EXPECT_EQ(Hovered(), &under);
}

// After each change the hovered item is what the layers find under the
// pointer, as when they were asked every tick.
TEST_F(HoverRest, EveryChangeUnderTheRestingPointerIsSeenAtTheNextCheck)
{
    struct Scene {
        std::unique_ptr<Canvas> under;
        int16_t bitmap = -1;
        std::unique_ptr<EAnimation> other; // away from the pointer, below it or above it
        std::unique_ptr<EAnimation> added;
    };
    struct Case {
        const char* name;
        int16_t otherLayer;
        CPoint16 otherAt;
        std::function<void(Scene&)> change;
        // Which item is then hovered: 0 none, 1 the first, 2 the other, 3 the added one.
        int expected;
    };
    const CPoint16 away(300, 300);
    const CPoint16 overlapping(90, 90);
    const std::vector<Case> cases = {
        {"moved away", 104, away, [](Scene& s) { s.under->SetPosition(CPoint16(200, 200)); }, 0},
        {"another moved under it", 104, away, [](Scene& s) { s.other->SetPosition(CPoint16(85, 85)); }, 2},
        {"removed", 104, away, [](Scene& s) { s.under.reset(); }, 0},
        {"covered by a new one", 104, away,
         [](Scene& s) { s.added = std::make_unique<EAnimation>(nullptr, CPoint16(90, 90), 105, kPicture, 0, 1); }, 3},
        {"hidden", 102, overlapping, [](Scene& s) { s.under->Hide(kShowPlain); }, 2},
        {"disabled", 102, overlapping, [](Scene& s) { s.under->Disable(); }, 2},
        {"restacked below the other", 102, overlapping, [](Scene& s) { s.under->SetLayer(101); }, 2},
        {"its pixels cleared under the pointer", 104, away,
         [](Scene& s) {
             const CRect16 hole(10, 10, 30, 30);
             FillBitmapRect(s.bitmap, hole, 0, 0);
             const CRect16 onScreen = hole + CPoint16(80, 80);
             InvalRect(&onScreen);
         },
         0},
        {"the hidden other shown", 104, overlapping,
         [](Scene& s) {
             s.other->Hide(kShowPlain);
             s.other->Show(kShowPlain);
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.bitmap = SolidBitmap();
        s.under = std::make_unique<Canvas>(CPoint16(80, 80), 103, s.bitmap);
        s.other = std::make_unique<EAnimation>(nullptr, c.otherAt, c.otherLayer, kPicture, 0, 1);
        Ticks(3);
        ASSERT_EQ(Hovered(), c.otherLayer > 103 && c.otherAt == overlapping ? s.other.get() : s.under.get());
        const uint32_t asked = HitTests();
        Ticks(5);
        ASSERT_EQ(HitTests(), asked);

        c.change(s);
        Ticks(2);
        EVisualItem* const expected = c.expected == 1   ? s.under.get()
                                      : c.expected == 2 ? s.other.get()
                                      : c.expected == 3 ? s.added.get()
                                                        : nullptr;
        EXPECT_EQ(FindItemAt(kPointer), expected);
        EXPECT_EQ(Hovered(), expected);
        EXPECT_GT(HitTests(), asked);
        // And it rests again.
        const uint32_t after = HitTests();
        Ticks(5);
        EXPECT_EQ(HitTests(), after);
        EndHover();
    }
}

// A click anywhere has the next check ask again: what it did may not show.
TEST_F(HoverRest, AClickHasTheNextCheckAskAgain)
{
    Canvas under(CPoint16(80, 80), 103, SolidBitmap());
    Ticks(3);
    const uint32_t asked = HitTests();
    app.MouseDown(kPointer);
    Ticks(2);
    EXPECT_EQ(HitTests(), asked + 1);
    EXPECT_EQ(Hovered(), &under);
}

} // namespace
