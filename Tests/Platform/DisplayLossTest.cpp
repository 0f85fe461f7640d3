// SPDX-License-Identifier: GPL-3.0-or-later
// The end for a display server that went away: the settings are written,
// one line says why, and the process ends at once with status 1, running no
// destructor (they would touch the dead connection).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "Platform/DisplayLoss.h"
#include "Support/TempFolder.h"

namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

// Set in the child of a death test: what its end must never run.
struct SaysWhenDestroyed {
    ~SaysWhenDestroyed() { std::fputs("a destructor ran\n", stderr); }
};

// The child's end: the action writes its file; an atexit function and a
// static object's destructor would say so if they ran.
void EndWithAFileToSave(const std::filesystem::path& saved)
{
    static SaysWhenDestroyed object;
    std::atexit([] { std::fputs("an atexit function ran\n", stderr); });
    platform::SetDisplayLostAction([saved] { testsupport::WriteText(saved, "settings"); });
    platform::EndForLostDisplay();
}

const auto kSaysWhyAndNothingElse = AllOf(HasSubstr("zaravi: the connection to the display was lost\n"),
                                          Not(HasSubstr("destructor ran")), Not(HasSubstr("atexit function ran")));

// Forked (the default style), so that the child writes into this test's
// folder.
TEST(DisplayLossDeathTest, TheFilesAreSavedThenTheProcessEndsAtOnceWithStatusOne)
{
    testsupport::TempFolder dir;
    const auto saved = dir / "registry.ini";
    EXPECT_EXIT(EndWithAFileToSave(saved), testing::ExitedWithCode(1), kSaysWhyAndNothingElse);
    EXPECT_EQ(testsupport::ReadText(saved), "settings");
    // An action that fails does not keep the process from ending.
    EXPECT_EXIT(
        {
            platform::SetDisplayLostAction([] { throw std::runtime_error("disk gone"); });
            platform::EndForLostDisplay();
        },
        testing::ExitedWithCode(1), kSaysWhyAndNothingElse);
}

// Where the X library's handler could not be replaced, the X library ends a
// broken connection with exit(): while guarded, exit() saves and ends the
// same way, running none of the destructors and atexit functions that came
// before; unguarded again, exit() is the program's ordinary end.
TEST(DisplayLossDeathTest, AGuardedExitEndsAsALostDisplay)
{
    testsupport::TempFolder dir;
    const auto saved = dir / "registry.ini";
    EXPECT_EXIT(
        {
            static SaysWhenDestroyed object;
            std::atexit([] { std::fputs("an atexit function ran\n", stderr); });
            platform::SetDisplayLostAction([saved] { testsupport::WriteText(saved, "settings"); });
            platform::GuardExitForLostDisplay(true);
            if (!platform::IsExitGuardedForLostDisplay())
                std::_Exit(2);
            std::exit(0); // as the X library does after its handler
        },
        testing::ExitedWithCode(1), kSaysWhyAndNothingElse);
    EXPECT_EQ(testsupport::ReadText(saved), "settings");

    const auto notSaved = dir / "not.ini";
    EXPECT_EXIT(
        {
            platform::SetDisplayLostAction([notSaved] { testsupport::WriteText(notSaved, "settings"); });
            platform::GuardExitForLostDisplay(true);
            platform::GuardExitForLostDisplay(false);
            std::fputs("ordinary end\n", stderr);
            std::exit(0);
        },
        testing::ExitedWithCode(0), AllOf(HasSubstr("ordinary end\n"), Not(HasSubstr("display was lost"))));
    EXPECT_FALSE(std::filesystem::exists(notSaved));
}

// Two threads that meet the broken connection at once: one saves, the other
// waits for it instead of ending the process under the saving.
TEST(DisplayLossDeathTest, ASecondThreadWaitsForTheFirstToSave)
{
    testsupport::TempFolder dir;
    const auto saved = dir / "registry.ini";
    EXPECT_EXIT(
        {
            static std::atomic<bool> saving{false};
            platform::SetDisplayLostAction([saved] {
                saving.store(true);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                testsupport::WriteText(saved, "settings");
            });
            std::thread other([] {
                while (!saving.load())
                    std::this_thread::yield();
                platform::EndForLostDisplay();
            });
            other.detach();
            platform::EndForLostDisplay();
        },
        testing::ExitedWithCode(1), kSaysWhyAndNothingElse);
    EXPECT_EQ(testsupport::ReadText(saved), "settings");
}

using Handler = int (*)(void*);
using SetHandler = Handler (*)(Handler);

// The X library's handler setter, from the library already in the process
// (SDL and cairo load it); null without one.
SetHandler XHandlerSetter()
{
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    return x11 ? reinterpret_cast<SetHandler>(::dlsym(x11, "XSetIOErrorHandler")) : nullptr;
}

// The handler in place now (setting none gives it back; it is put back).
Handler CurrentXHandler(SetHandler set)
{
    const Handler current = set(nullptr);
    set(current);
    return current;
}

// The X library calls its I/O error handler when the connection breaks, and
// exit() after it when the handler returns. Once caught, the handler in its
// place is ours, and ends the process itself.
TEST(DisplayLossDeathTest, TheXLibrarysBrokenConnectionHandlerIsOurs)
{
    const SetHandler set = XHandlerSetter();
    if (!set)
        GTEST_SKIP() << "no X library on this system";
    testsupport::TempFolder dir;
    const auto saved = dir / "registry.ini";
    EXPECT_EXIT(
        {
            platform::SetDisplayLostAction([saved] { testsupport::WriteText(saved, "settings"); });
            if (platform::CatchDisplayLoss())
                CurrentXHandler(set)(nullptr);
            std::fputs("not caught\n", stderr);
            std::_Exit(2);
        },
        testing::ExitedWithCode(1), kSaysWhyAndNothingElse);
    EXPECT_EQ(testsupport::ReadText(saved), "settings");
}

// SDL shows a message box from a child process, which inherits the handler.
// The child that loses the display ends with a failure and nothing else: no
// settings written from a copy of the program, no line, no destructor; the
// program itself goes on to meet the broken connection on its own.
TEST(DisplayLossDeathTest, TheMessageBoxsChildProcessEndsQuietly)
{
    const SetHandler set = XHandlerSetter();
    if (!set)
        GTEST_SKIP() << "no X library on this system";
    testsupport::TempFolder dir;
    const auto saved = dir / "registry.ini";
    EXPECT_EXIT(
        {
            static SaysWhenDestroyed object;
            platform::SetDisplayLostAction([saved] { testsupport::WriteText(saved, "settings"); });
            if (!platform::CatchDisplayLoss())
                std::_Exit(2);
            const Handler handler = CurrentXHandler(set);
            const pid_t box = ::fork();
            if (box == 0)
                handler(nullptr);
            int status = 0;
            ::waitpid(box, &status, 0);
            std::fprintf(stderr, "the box's process ended with %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0),
        AllOf(HasSubstr("the box's process ended with 1\n"), Not(HasSubstr("display was lost")),
              Not(HasSubstr("destructor ran"))));
    EXPECT_FALSE(std::filesystem::exists(saved));
}

} // namespace
