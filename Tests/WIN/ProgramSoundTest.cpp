// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program on the clock-driven audio driver: what plays on module
// entry, and what a run leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "Engine/Core/CUserPrefs.h"
#include "Engine/Core/HomeModule.h"
#include "Engine/Media/CMciAvi.h"
#include "Platform/AudioStepped.h"
#include "Platform/Clock.h"
#include "Platform/CommandLine.h"
#include "Platform/EventLoop.h"
#include "Platform/Input.h"
#include "Platform/MessageBox.h"
#include "Platform/VirtualKeys.h"
#include "Support/TempFolder.h"
#include "WIN/COrvanApp.h"
#include "WIN/CTlxApp.h"
#include "WIN/ModuleTables.h"
#include "PlainLab.h"

namespace fs = std::filesystem;

namespace {

uint64_t gLabStartedAt = 0;
int gLabStarts = 0;

// The lab's descriptor with its started entry recorded; Ctrl+X follows.
void LabStarted()
{
    ++gLabStarts;
    gLabStartedAt = platform::NowMilliseconds();
    platform::InjectVirtualKey(platform::kVkControl, true);
    platform::InjectVirtualKey('X', true);
    platform::InjectVirtualKey('X', false);
    platform::InjectVirtualKey(platform::kVkControl, false);
}

class RecordingProgram : public COrvanApp {
public:
    ModuleJumpTable* ApplicationJumpTable(unsigned module) override
    {
        if (module != 2)
            return COrvanApp::ApplicationJumpTable(module);
        mLab = wintest::PlainLabTable();
        mLab.started = &LabStarted;
        return &mLab;
    }

private:
    ModuleJumpTable mLab;
};

class ProgramSoundTest : public ::testing::Test {
protected:
    ProgramSoundTest()
    {
        gLabStarts = 0;
        gLabStartedAt = 0;
        platform::ClearEvents();
        platform::ReleaseAllKeys();
        platform::SetCommandLine("");
        ResetHomeModule();
        mOldFactory = platform::SetAudioDriverFactory([this](const platform::AudioFormat& format) {
            auto driver = std::make_unique<platform::SteppedAudioDriver>(format);
            audio = driver.get();
            return driver;
        });
        mOldBoxes = platform::SetMessageBoxHandler([this](const platform::MessageRequest& r) {
            shown.push_back(r.text);
            return platform::MessageAnswer::Cancel;
        });
        engine = std::make_unique<RecordingProgram>();
        engine->SetLocalResourceFolder(ZARAVI_TEST_DATA_DIR "/");
    }
    ~ProgramSoundTest() override
    {
        engine.reset();
        platform::SetMessageBoxHandler(mOldBoxes);
        platform::SetAudioDriverFactory(std::move(mOldFactory));
        platform::ClearEvents();
        platform::ReleaseAllKeys();
        platform::SetCommandLine("");
    }

    // The sounds the channels started, by the first sample that tells them
    // apart (the intro movie's sound has a voice of its own).
    std::vector<platform::SteppedAudioDriver::Event> Starts() const
    {
        std::vector<platform::SteppedAudioDriver::Event> out;
        for (const auto& e : audio->Log())
            if (e.started && e.voice != CMciAvi::kSoundVoice)
                out.push_back(e);
        return out;
    }

    testsupport::ScopedUserFolders folders;
    platform::SteppedClock clock{5000};
    platform::ScopedClock scopedClock{clock};
    std::vector<std::string> shown;
    platform::SteppedAudioDriver* audio = nullptr;
    CTlxApp framework;
    std::unique_ptr<RecordingProgram> engine;

private:
    platform::AudioDriverFactory mOldFactory;
    platform::MessageBoxHandler mOldBoxes;
};

} // namespace

TEST_F(ProgramSoundTest, EachModuleEntryPlaysItsTwoSoundsOnceAndTheLabStartsAfterThem)
{
    ASSERT_TRUE(framework.InitInstance());
    const uint64_t start = clock.Milliseconds();
    EXPECT_EQ(framework.Run(), 0);
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(gLabStarts, 1);

    // Home module, then the lab: the transition sound on the first free
    // channel, then the entry sound on channel 1, each played once (a
    // looping sound would never let the module start).
    const auto starts = Starts();
    ASSERT_EQ(starts.size(), 4u);
    for (const auto& e : starts)
        EXPECT_EQ(e.loopCount, 1);
    EXPECT_EQ(starts[1].voice, 0); // channel 1
    EXPECT_EQ(starts[3].voice, 0);
    EXPECT_NE(starts[0].frames, starts[1].frames); // two different sounds
    // Each sound ended by itself before the next began, and the lab's
    // started entry came after its entry sound had ended.
    int ends = 0;
    for (const auto& e : audio->Log())
        ends += e.started || e.voice == CMciAvi::kSoundVoice ? 0 : 1;
    EXPECT_EQ(ends, 4);
    EXPECT_GE(gLabStartedAt, audio->Log().back().timeMs);
    EXPECT_LT(gLabStartedAt - start, 10000u);
}

TEST_F(ProgramSoundTest, LMSkipsTheModuleSoundsAndARunLeavesAValidPreferenceFile)
{
    platform::SetCommandLine("/LM");
    ASSERT_TRUE(framework.InitInstance());
    EXPECT_EQ(framework.Run(), 0);
    EXPECT_EQ(gLabStarts, 1);
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(Starts().empty());
    engine.reset();

    const fs::path file = folders.Root() / "config" / "zaravi" / "Zaravi.PRF";
    const std::string bytes = testsupport::ReadText(file);
    ASSERT_EQ(bytes.size(), kPrefsFileSize);
    SUserPrefsRecord record;
    record.ReadFrom(reinterpret_cast<const uint8_t*>(bytes.data()));
    EXPECT_EQ(record.printMode, 1); // set when the engine started
    EXPECT_EQ(record.allowSaving, 1);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::group_all, fs::perms::none);
}
