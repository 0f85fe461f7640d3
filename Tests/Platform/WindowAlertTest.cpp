// SPDX-License-Identifier: GPL-3.0-or-later
// The alert the program draws in its own window when the desktop's message
// box cannot be shown: what it looks like, how the child answers it, and
// that the screen behind it comes back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/EventLoop.h"
#include "Platform/MessageBox.h"
#include "Platform/VirtualKeys.h"
#include "Platform/Window.h"
#include "Platform/WindowAlert.h"

namespace {

using namespace platform;

constexpr uint8_t kFrame = 4;   // dark blue
constexpr uint8_t kPaper = 246; // cream
constexpr uint8_t kInk = 0;

Event Key(int key, bool shift = false)
{
    Event e;
    e.kind = EventKind::KeyDown;
    e.key = key;
    e.shift = shift;
    return e;
}

Event Mouse(EventKind kind, const ScreenRect& r)
{
    Event e;
    e.kind = kind;
    e.x = r.x + r.w / 2;
    e.y = r.y + r.h / 2;
    return e;
}

class WindowAlertTest : public ::testing::Test {
protected:
    WindowAlertTest()
    {
        ClearEvents();
        SetQuitPending(false);
        SetDesktopMessageBoxFails(true);
        mOldHandler = SetMessageBoxHandler({});
        window.Create("Zaravi");
        // Something on the screen behind the alert, which must come back.
        for (int i = 0; i < window.Width() * window.Height(); ++i)
            window.Pixels()[i] = static_cast<uint8_t>(10 + i % 200);
        behind.assign(window.Pixels(), window.Pixels() + window.Width() * window.Height());
    }
    ~WindowAlertTest() override
    {
        SetAlertObserver({});
        SetDesktopMessageBoxFails(false);
        SetMessageBoxHandler(mOldHandler);
        window.Destroy();
        ClearEvents();
        SetQuitPending(false);
    }
    uint8_t At(int x, int y) const { return window.Pixels()[y * window.Width() + x]; }
    // Counts the pixels of a colour inside a rectangle.
    int Count(const ScreenRect& r, uint8_t colour) const
    {
        int n = 0;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                n += At(x, y) == colour ? 1 : 0;
        return n;
    }

    SteppedClock clock{1000};
    ScopedClock scopedClock{clock};
    Window window;
    std::vector<uint8_t> behind;

private:
    MessageBoxHandler mOldHandler;
};

TEST_F(WindowAlertTest, TheChildAnswersTheAlertInTheWindowAndTheScreenComesBack)
{
    ASSERT_TRUE(HasAlertFont());
    struct Case {
        const char* what;
        MessageButtons buttons;
        int defaultButton;
        // What the child does once the alert has shown three times.
        std::vector<std::pair<char, int>> does; // 'k' key code, 'c' click on button n
        MessageAnswer answer;
    } cases[] = {
        {"a click on OK", MessageButtons::OkCancel, 1, {{'c', 0}}, MessageAnswer::Ok},
        {"Enter takes the default", MessageButtons::OkCancel, 1, {{'k', kVkReturn}}, MessageAnswer::Cancel},
        {"Escape takes Cancel", MessageButtons::OkCancel, 0, {{'k', kVkEscape}}, MessageAnswer::Cancel},
        {"Escape takes No", MessageButtons::YesNo, 0, {{'k', kVkEscape}}, MessageAnswer::No},
        {"an arrow moves the focus", MessageButtons::YesNo, 0, {{'k', kVkRight}, {'k', kVkReturn}}, MessageAnswer::No},
        {"the first letter", MessageButtons::RetryCancel, 1, {{'k', 'R'}}, MessageAnswer::Retry},
        {"a lone OK", MessageButtons::Ok, 0, {{'k', kVkEscape}}, MessageAnswer::Ok},
        {"Yes, No or Cancel", MessageButtons::YesNoCancel, 0, {{'c', 2}}, MessageAnswer::Cancel},
    };
    for (const Case& c : cases) {
        ClearEvents();
        int shows = 0;
        std::vector<int> behindTheBox;
        SetAlertObserver([&](const AlertLayout& l) {
            ++shows;
            ASSERT_TRUE(window.IsShown()) << c.what;
            // A framed box on cream paper, with black text and a button for
            // each answer, each with its label.
            EXPECT_EQ(At(l.box.x + 1, l.box.y + l.box.h / 2), kFrame) << c.what;
            EXPECT_EQ(At(l.box.x + l.box.w / 2, l.box.y + 1), kFrame) << c.what;
            EXPECT_EQ(At(l.textLeft - 4, l.textTop), kPaper) << c.what;
            EXPECT_GT(Count({l.textLeft, l.textTop, l.box.w / 2, l.lineHeight}, kInk), 40) << c.what;
            EXPECT_EQ(l.buttons.size(), c.buttons == MessageButtons::Ok ? 1u
                                        : c.buttons == MessageButtons::YesNoCancel ? 3u : 2u) << c.what;
            for (const ScreenRect& b : l.buttons)
                EXPECT_GT(Count({b.x + 8, b.y + 6, b.w - 16, b.h - 12}, kInk), 20) << c.what;
            // The screen outside the box is untouched.
            behindTheBox.push_back(At(5, 5) == behind[5 * window.Width() + 5]);
            // The alert waits for the child: twice nothing but a repaint.
            if (shows < 3) {
                Event paint;
                paint.kind = EventKind::Paint;
                PostEvent(paint);
                return;
            }
            if (shows > 3)
                return;
            for (const auto& [kind, value] : c.does) {
                if (kind == 'k') {
                    PostEvent(Key(value));
                } else {
                    PostEvent(Mouse(EventKind::LButtonDown, l.buttons[static_cast<size_t>(value)]));
                    PostEvent(Mouse(EventKind::LButtonUp, l.buttons[static_cast<size_t>(value)]));
                }
            }
        });
        const MessageAnswer got = ShowMessageBox("The lab file could not be read.\nIt may be damaged.", "Zaravi",
                                                 c.buttons, MessageIcon::Error, c.defaultButton);
        EXPECT_EQ(got, c.answer) << c.what;
        EXPECT_GE(shows, 3) << c.what;
        EXPECT_EQ(behindTheBox, std::vector<int>(behindTheBox.size(), 1)) << c.what;
        EXPECT_TRUE(std::equal(behind.begin(), behind.end(), window.Pixels())) << c.what << ": the screen came back";
        EXPECT_EQ(LastAlertErrorLine(), "Zaravi: The lab file could not be read. It may be damaged.") << c.what;
    }
}

// A press that leaves the button before it is let go answers nothing; a
// click beside the buttons neither.
TEST_F(WindowAlertTest, OnlyAPressAndReleaseOnTheSameButtonAnswers)
{
    int shows = 0;
    SetAlertObserver([&](const AlertLayout& l) {
        if (++shows != 1)
            return;
        PostEvent(Mouse(EventKind::LButtonDown, l.buttons[0]));
        PostEvent(Mouse(EventKind::LButtonUp, l.box)); // let go elsewhere
        PostEvent(Mouse(EventKind::LButtonDown, l.box));
        PostEvent(Mouse(EventKind::LButtonUp, l.box));
        PostEvent(Mouse(EventKind::LButtonDown, l.buttons[1]));
        PostEvent(Mouse(EventKind::LButtonUp, l.buttons[1]));
    });
    EXPECT_EQ(ShowMessageBox("Save the lab first?", "Zaravi", MessageButtons::YesNo), MessageAnswer::No);
    EXPECT_GE(shows, 1);
}

// A close of the window ends the alert as Escape would, and stays queued for
// the top-level loop to carry out; a timer that fell due meanwhile and the
// window's paint are kept, the clicks meant for the lab behind the box are
// not.
TEST_F(WindowAlertTest, ACloseEndsTheAlertAndIsLeftForTheTopLevelLoop)
{
    SetAlertObserver([&](const AlertLayout& l) {
        Event timer;
        timer.kind = EventKind::Timer;
        timer.timerId = 1;
        PostEvent(timer);
        Event click;
        click.kind = EventKind::LButtonDown;
        click.x = 2;
        click.y = 2;
        PostEvent(click);
        Event close;
        close.kind = EventKind::Close;
        PostEvent(close);
        (void)l;
    });
    EXPECT_EQ(ShowMessageBox("The disk is full.", "Zaravi", MessageButtons::OkCancel, MessageIcon::Error, 0),
              MessageAnswer::Cancel);
    Event e;
    // Showing the window asked for a paint: the lab gets it afterwards.
    ASSERT_TRUE(TakeEvent(e));
    EXPECT_EQ(e.kind, EventKind::Paint);
    ASSERT_TRUE(TakeEvent(e));
    EXPECT_EQ(e.kind, EventKind::Timer);
    ASSERT_TRUE(TakeEvent(e));
    EXPECT_EQ(e.kind, EventKind::Close);
    EXPECT_FALSE(TakeEvent(e));

    // A quit asked for while it shows ends it too.
    SetAlertObserver([&](const AlertLayout&) { SetQuitPending(true); });
    EXPECT_EQ(ShowMessageBox("The disk is full.", "Zaravi", MessageButtons::Ok), MessageAnswer::Ok);
    EXPECT_TRUE(IsQuitPending());
}

// Long texts wrap inside the box and a long file name is cut where the line
// is full; nothing is drawn outside the screen.
TEST_F(WindowAlertTest, LongTextsWrapInsideTheBox)
{
    const std::string path(300, 'x');
    const AlertLayout l = LayOutAlert("Zaravi", "The lab's file Zaravi1.res is missing from the folder /" + path +
                                                    ".\nReinstalling the lab puts it back.",
                                      {{MessageAnswer::Ok, "OK"}, {MessageAnswer::Cancel, "Cancel"}});
    ASSERT_GT(l.lines.size(), 3u);
    EXPECT_GE(l.box.x, 0);
    EXPECT_GE(l.box.y, 0);
    EXPECT_LE(l.box.x + l.box.w, kScreenWidth);
    EXPECT_LE(l.box.y + l.box.h, kScreenHeight);
    EXPECT_EQ(l.lines.back(), "Reinstalling the lab puts it back.");
    for (const ScreenRect& b : l.buttons)
        EXPECT_LE(b.y + b.h, l.box.y + l.box.h);
}

} // namespace
