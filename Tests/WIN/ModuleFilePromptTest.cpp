// SPDX-License-Identifier: GPL-3.0-or-later
// The prompt for a module file that cannot be opened: Cancel ends the
// start, or the run, at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Engine/Core/CCoreException.h"
#include "Support/TempFolder.h"
#include "WholeProgram.h"

namespace fs = std::filesystem;

namespace {

class ModuleFilePrompt : public wintest::WholeProgram {
protected:
    ModuleFilePrompt()
    {
        for (const auto& item : fs::directory_iterator(ZARAVI_TEST_DATA_DIR))
            if (item.is_regular_file())
                fs::copy_file(item.path(), content / item.path().filename());
        engine.SetLocalResourceFolder(content.Path().string() + "/");
    }
    int CannotOpenPrompts() const
    {
        int n = 0;
        for (const std::string& s : shown)
            n += s.rfind("The lab's file", 0) == 0 ? 1 : 0;
        return n;
    }
    // Runs an engine call as the message loop does: true when it ended the
    // run through the engine's exit exception.
    template <typename Fn>
    bool EndsTheRun(Fn&& call)
    {
        try {
            call();
        } catch (const CCorExceptionBase&) {
            return true;
        }
        return false;
    }

    std::string Unreadable(const std::string& file) const
    {
        return file + " in the folder " + content.Path().string() + " cannot be read (reinstalling the lab puts it back)";
    }

    testsupport::TempFolder content;
};

} // namespace

TEST_F(ModuleFilePrompt, CancelForADamagedLabFileEndsTheStartAtOnce)
{
    testsupport::WriteText(content / "Zaravi2.res", "not a module file");
    engine.SafeInit();
    ASSERT_TRUE(engine.IsInitComplete());
    // The first paint starts the engine: the home module passes on to the lab.
    EXPECT_TRUE(EndsTheRun([this] { engine.SafePaint(); }));
    EXPECT_EQ(CannotOpenPrompts(), 1);
    EXPECT_EQ(engine.GetFailure(), Unreadable("Zaravi2.res"));
}

TEST_F(ModuleFilePrompt, CancelForADamagedFactBookFileEndsTheRunAtOnce)
{
    engine.SafeInit();
    engine.SafePaint();
    ASSERT_EQ(engine.GetCurrentModule(), 2);
    testsupport::WriteText(content / "Zaravi5.res", "not a module file");
    EXPECT_TRUE(EndsTheRun([this] {
        engine.SafeTick();
        engine.GoToModule(5, false);
    }));
    EXPECT_EQ(CannotOpenPrompts(), 1);
    EXPECT_EQ(engine.GetFailure(), Unreadable("Zaravi5.res"));
}

// A link loop in a module file's place cannot even be looked at: it is
// prompted for like any file that cannot be read, not ended on.
TEST_F(ModuleFilePrompt, ALinkLoopInAModuleFilesPlaceRaisesThePromptAndCancelEndsTheStart)
{
    fs::remove(content / "Zaravi2.res");
    fs::create_symlink("Zaravi2.res", content / "Zaravi2.res");
    engine.SafeInit();
    ASSERT_TRUE(engine.IsInitComplete());
    EXPECT_TRUE(EndsTheRun([this] { engine.SafePaint(); }));
    EXPECT_EQ(CannotOpenPrompts(), 1);
    EXPECT_EQ(engine.GetFailure(), Unreadable("Zaravi2.res"));
}

TEST_F(ModuleFilePrompt, TheLabsOnDemandFileMissingRaisesThePromptAndCancelEndsTheStart)
{
    // Ids from 8000 on (the edit palette, the goodbye) open Zaravi8.res
    // when the lab first needs them.
    fs::remove(content / "Zaravi8.res");
    engine.SafeInit();
    ASSERT_TRUE(engine.IsInitComplete());
    EXPECT_TRUE(EndsTheRun([this] { engine.SafePaint(); }));
    EXPECT_EQ(CannotOpenPrompts(), 1);
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.front().find("Zaravi8.res"), std::string::npos) << shown.front();
    EXPECT_EQ(engine.GetFailure(), "Zaravi8.res is missing from the folder " + content.Path().string() +
                                       " (reinstalling the lab puts it back)");
}

TEST_F(ModuleFilePrompt, OkFindsTheLabsOnDemandFileOnceItIsBack)
{
    fs::rename(content / "Zaravi8.res", content / "aside.res");
    // The child puts the file back, then presses OK.
    platform::SetMessageBoxHandler([this](const platform::MessageRequest& r) {
        shown.push_back(r.text);
        if (fs::exists(content / "aside.res"))
            fs::rename(content / "aside.res", content / "Zaravi8.res");
        return platform::MessageAnswer::Ok;
    });
    engine.SafeInit();
    ASSERT_TRUE(engine.IsInitComplete());
    EXPECT_FALSE(EndsTheRun([this] { engine.SafePaint(); }));
    EXPECT_EQ(CannotOpenPrompts(), 1);
    EXPECT_EQ(engine.GetCurrentModule(), 2);
    EXPECT_EQ(engine.GetFailure(), "");
}

// The prompt for module 0's file says which file is missing from which
// folder, or that the whole data folder is, and that reinstalling the lab
// puts it back; the reason the program ends with says the same on one line.
TEST_F(ModuleFilePrompt, ThePromptForTheFirstFileSaysWhatIsMissingWhereAndHowToGetItBack)
{
    fs::remove(content / "Zaravi0.res");
    engine.SafeInit();
    EXPECT_FALSE(engine.IsInitComplete());
    ASSERT_EQ(shown.size(), 1u);
    const std::string folder = content.Path().string();
    EXPECT_EQ(shown.front(), "The lab's file Zaravi0.res is missing from the folder " + folder +
                                 ".\nReinstalling the lab puts it back.\n\nPress OK to look again, or Cancel to end "
                                 "the lab.");
    EXPECT_EQ(engine.GetFailure(),
              "Zaravi0.res is missing from the folder " + folder + " (reinstalling the lab puts it back)");
}

TEST_F(ModuleFilePrompt, AMissingDataFolderIsNamedAsSuch)
{
    const std::string gone = content.Path().string() + "/gone";
    engine.SetLocalResourceFolder(gone + "/");
    engine.SafeInit();
    EXPECT_FALSE(engine.IsInitComplete());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front(), "The lab's data folder " + gone +
                                 " is missing, and its file Zaravi0.res with it.\nReinstalling the lab puts it "
                                 "back.\n\nPress OK to look again, or Cancel to end the lab.");
    EXPECT_EQ(engine.GetFailure(), "the data folder " + gone +
                                       " is missing, and Zaravi0.res with it (reinstalling the lab puts it back)");
}
