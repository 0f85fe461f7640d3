// SPDX-License-Identifier: GPL-3.0-or-later
// The recording screen drawn by the running program over the lab: its
// card, its buttons as they are enabled and pressed, and the level bar
// filling as a scripted take is recorded. ZARAVI_RECORD_SHOT=FILE.ppm
// writes what the screen shows, to be looked at.
#include <gtest/gtest.h>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/DialogFrame.h"
#include "Engine/Media/CRecordDlg.h"
#include "Platform/AudioCapture.h"
#include "Platform/Clock.h"
#include "Platform/EventLoop.h"
#include "Platform/KeyboardState.h"
#include "Support/TempFolder.h"
#include "WholeProgram.h"

#include <cstdio>
#include <cstdlib>

namespace {

// A microphone that hears a steady hum as the test clock moves.
class HumCapture final : public platform::AudioCapture {
public:
    explicit HumCapture(uint32_t rate) : mRate(rate) {}
    void Start() override { mStart = platform::NowMilliseconds(); mOn = true; }
    void Stop() override { mOn = false; }
    size_t Read(uint8_t* out, size_t max) override
    {
        if (!mOn)
            return 0;
        const uint64_t due = (platform::NowMilliseconds() - mStart) * mRate / 1000;
        const size_t n = size_t(std::min<uint64_t>(max, due - mRead));
        for (size_t i = 0; i < n; ++i)
            out[i] = uint8_t(128 + ((mRead + i) % 20 < 10 ? 40 : -40));
        mRead += n;
        return n;
    }

private:
    uint32_t mRate;
    uint64_t mStart = 0;
    uint64_t mRead = 0;
    bool mOn = false;
};

void WriteShot(const CDisplayEngine& display, const char* path)
{
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return;
    const auto& work = const_cast<CDisplayEngine&>(display).GetWorkPage();
    const auto& entries = platform::DisplayPalette().Entries();
    std::fprintf(f, "P6\n%d %d\n255\n", int(work.GetWidth()), int(work.GetHeight()));
    for (int y = 0; y < work.GetHeight(); ++y)
        for (int x = 0; x < work.GetWidth(); ++x) {
            const auto& e = entries[work.GetPixelXY(x, y)];
            const unsigned char rgb[3] = {e.red, e.green, e.blue};
            std::fwrite(rgb, 1, 3, f);
        }
    std::fclose(f);
}

// The program with a scripted microphone; its prompts are answered OK.
class RecordScreen : public wintest::WholeProgram {
protected:
    RecordScreen()
    {
        answer = platform::MessageAnswer::Ok;
        mOldCapture = platform::SetAudioCaptureFactory(
            [](const platform::AudioFormat& format, platform::CaptureError& error) {
                error = platform::CaptureError::None;
                return std::unique_ptr<platform::AudioCapture>(std::make_unique<HumCapture>(format.rate));
            });
    }
    // After the program has ended (the base's TearDown).
    ~RecordScreen() override { platform::SetAudioCaptureFactory(std::move(mOldCapture)); }

    // The program started and in the lab.
    void EnterTheLab()
    {
        engine.SafeInit();
        ASSERT_TRUE(engine.IsInitComplete());
        engine.SafePaint();
        engine.ExitModule(false);
        engine.GoToModule(2, false);
        ASSERT_EQ(engine.GetCurrentModule(), 2);
    }

    testsupport::TempFolder scratch;

private:
    platform::AudioCaptureFactory mOldCapture;
};

} // namespace

TEST_F(RecordScreen, TheCardButtonsAndLevelBarFollowTheTake)
{
    ASSERT_NO_FATAL_FAILURE(EnterTheLab());
    auto* display = dynamic_cast<CDisplayEngine*>(&engine.GetDisplay());
    ASSERT_NE(display, nullptr);

    const auto destination = scratch / "voice.snd";
    CRecordDlg dialog("Say something!", destination.string(), 1000, 50, 0x0000FF);
    const CRect16 level = CRecordDlg::LevelRect();
    const CRect16 record = CRecordDlg::ButtonRect(CRecordDlg::kRecord, true);
    auto pixel = [&](int x, int y) { return display->GetWorkPage().GetPixelXY(x, y); };
    int pass = 0;
    uint8_t recordUp = 0;
    uint8_t recordDuring = 0;
    uint8_t levelEmpty = 0;
    uint8_t levelHalf = 0;
    const int result = dialog.DoModal([&]() -> int {
        ++pass;
        if (pass == 3) {
            recordUp = pixel((record.left + record.right) / 2, (record.top + record.bottom) / 2);
            levelEmpty = pixel(level.left + 10, (level.top + level.bottom) / 2);
            return CRecordDlg::kRecord;
        }
        if (pass > 3 && dialog.Recording() && dialog.ShownMs() >= 600 && !levelHalf) {
            recordDuring = pixel((record.left + record.right) / 2, (record.top + record.bottom) / 2);
            levelHalf = pixel(level.left + 10, (level.top + level.bottom) / 2);
            if (const char* shot = std::getenv("ZARAVI_RECORD_SHOT"))
                WriteShot(*display, shot);
        }
        if (pass > 3 && !dialog.Recording() && dialog.Enabled(CRecordDlg::kSave))
            return CRecordDlg::kSave;
        return -1;
    }, 5000);
    EXPECT_EQ(result, 1);
    EXPECT_NE(recordUp, recordDuring) << "RECORD is shown disabled while recording";
    EXPECT_EQ(levelEmpty, 21) << "the empty trough";
    EXPECT_EQ(levelHalf, 17) << "the bar fills in blue";
    EXPECT_TRUE(std::filesystem::exists(destination));
    // The screen is gone again: only the lab's own animations remain.
    Wait(2);
    EXPECT_NE(pixel(level.left + 10, (level.top + level.bottom) / 2), 17);
}

// The screen's pictures are engine animations that the loop's ticks may
// delete (the module deleting every animation, a module switch): the
// screen then ends at once as cancelled, whether the ticks were the
// loop's own or those that show a button pressed.
TEST_F(RecordScreen, TicksThatDeleteTheScreensPicturesEndItAsCancelled)
{
    ASSERT_NO_FATAL_FAILURE(EnterTheLab());
    for (bool whilePressed : {false, true}) {
        SCOPED_TRACE(whilePressed);
        const auto destination = scratch / "voice.snd";
        CRecordDlg dialog("Say something!", destination.string(), 1000, 50, 0x0000FF);
        int pass = 0;
        int deletedAt = 0;
        const int result = dialog.DoModal([&]() -> int {
            ++pass;
            if (pass != 3)
                return -1;
            // An animation whose call, a tick from now, deletes them all.
            CCorAnim* killer = NewAnim(0, 0, 2);
            AnimWait(killer, 1);
            AnimAddCall(killer, DeleteAllAnims);
            deletedAt = pass;
            return whilePressed ? CRecordDlg::kRecord : -1;
        }, 500);
        EXPECT_EQ(result, 0);
        ASSERT_EQ(deletedAt, 3);
        EXPECT_LE(pass, deletedAt + 3) << "the loop ended when its pictures went";
        EXPECT_FALSE(dialog.Recording()) << "the press was not carried out";
        EXPECT_TRUE(dialog.Ended());
        EXPECT_FALSE(std::filesystem::exists(destination));
        EXPECT_EQ(GetDimScreenCount(), 0);
    }
}
