// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
// A hang-up (the terminal closed, the session ended) in the middle of a
// save: the save goes on to its end, nothing of it is left beside the
// container, and the lab is then closed as SIGTERM closes it. The save runs
// in a child process, so that a hang-up that kills is seen as such.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Platform/BinaryFile.h"
#include "Platform/EventLoop.h"
#include "Platform/Window.h"
#include "Support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// What the child found, as its exit status.
enum Outcome { kDone = 0, kNoWindowSystem, kSaveFailed, kWrongContents, kLeftBehind, kNotClosed };

int SaveThroughAHangUp(const fs::path& folder)
{
    if (!platform::InitVideo())
        return kNoWindowSystem;
    platform::ClearEvents();
    const fs::path container = folder / "lab.rsc";
    testsupport::WriteText(container, "old");
    platform::BinaryFile file;
    if (file.Open(container, platform::BinaryFile::Access::ReadWrite, false, true) != 0)
        return kSaveFailed;
    // The hang-up comes as the save writes its new file.
    bool sent = false;
    platform::SetFileFaultHook([&sent](platform::FileStep step) {
        if (step == platform::FileStep::Write && !sent) {
            sent = true;
            ::kill(::getpid(), SIGHUP);
        }
        return 0;
    });
    const int saved = file.Replace([](platform::BinaryFile& target) { return target.WriteAt(0, "new lab", 7); });
    platform::SetFileFaultHook({});
    file.Close();
    if (saved != 0 || !sent)
        return kSaveFailed;
    if (testsupport::ReadText(container) != "new lab")
        return kWrongContents;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != "lab.rsc")
            return kLeftBehind;
    // The quit is there for the loop, the same close SIGTERM makes.
    platform::PumpEvents();
    if (!platform::HasEventOfKind(platform::EventKind::Close))
        return kNotClosed;
    platform::ShutdownWindowSystem();
    return kDone;
}

TEST(HangUp, ASaveItComesInEndsWholeAndThenTheLabIsClosed)
{
    testsupport::TempFolder folder;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(SaveThroughAHangUp(folder.Path()));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "the hang-up killed the program (signal " << WTERMSIG(status) << ")";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kDone) << "1: no window system, 2: the save failed, 3: wrong contents, "
                                             "4: something left beside the container, 5: no close came";
}

} // namespace
