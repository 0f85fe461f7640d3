// The end for a display server that went away: the settings are written,
// one line says why, and the process ends at once with status 1, running no
// destructor (they would touch the dead connection).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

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

// The X library calls its I/O error handler when the connection breaks, and
// exit() after it when the handler returns. With the library in the process
// (SDL loads it for X), the handler in its place is ours, and ends the
// process itself.
TEST(DisplayLossDeathTest, TheXLibrarysBrokenConnectionHandlerIsOurs)
{
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11)
        GTEST_SKIP() << "no X library on this system";
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    auto set = reinterpret_cast<SetHandler>(::dlsym(x11, "XSetIOErrorHandler"));
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(platform::CatchDisplayLoss());
    // Setting none gives back the handler in place (and puts the library's
    // own back for the rest of this test program).
    const Handler installed = set(nullptr);
    ASSERT_NE(installed, nullptr);
    EXPECT_EXIT(installed(nullptr), testing::ExitedWithCode(1), kSaysWhyAndNothingElse);
    ::dlclose(x11);
}

} // namespace
