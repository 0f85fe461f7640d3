// SPDX-License-Identifier: GPL-3.0-or-later
// The recording screen over a scripted capture source (samples appear as
// the test clock moves, as from a real device) and the sound manager on the
// clock-driven driver.
#include "Engine/Core/CCoreException.h"
#include "Engine/Media/CRecordDlg.h"
#include "Engine/Media/SoundInterface.h"
#include "Platform/AudioCapture.h"
#include "Platform/Clock.h"
#include "Platform/EventLoop.h"
#include "Platform/MessageBox.h"
#include "Support/ScopedVariable.h"

#include "SoundFixture.h"

#include <algorithm>
#include <csignal>
#include <map>
#include <optional>
#include <sys/resource.h>

namespace {

// The sample at position i of a scripted take: no run of silence, so that
// any lost or repeated stretch shows.
uint8_t Sample(uint64_t i) { return uint8_t(1 + (i * 37) % 251); }

// What the scripted device answers when it is opened, and how often that was tried. The factory
// reads it at each opening, so a test can change openError between one dialog and the next.
struct CaptureScript {
    platform::CaptureError openError = platform::CaptureError::None;
    int opens = 0;
};

// Samples exist only as far as the test clock has moved since Start. Produce turns elapsed time
// into a total, and Read hands out the part not yet taken. At 8 bits mono one sample is one byte,
// so the counts serve as byte counts too.
class ScriptedCapture final : public platform::AudioCapture {
public:
    explicit ScriptedCapture(uint32_t rate) : mRate(rate) {}
    void Start() override
    {
        mRunning = true;
        mStartMs = platform::NowMilliseconds();
    }
    void Stop() override
    {
        // This must come before mRunning is cleared, because Produce does nothing once stopped.
        // The samples up to this moment then stay readable after the stop.
        Produce();
        mRunning = false;
    }
    size_t Read(uint8_t* out, size_t max) override
    {
        Produce();
        // A caller gets no more than has been produced, so a read may come back short or with 0.
        // The minimum is taken in 64 bits before it is narrowed.
        const size_t n = size_t(std::min<uint64_t>(max, mProduced - mRead));
        // The value depends on the position in the whole take, not in this block, so the pattern
        // runs on unbroken from one read to the next.
        for (size_t i = 0; i < n; ++i)
            out[i] = Sample(mRead + i);
        mRead += n;
        return n;
    }

private:
    void Produce()
    {
        // The total is worked out afresh from the start time instead of being added up per call,
        // so rounding does not build up. At 22050 Hz, 10 ms gives 220 samples and 20 ms gives 441,
        // not 440.
        if (mRunning)
            mProduced = (platform::NowMilliseconds() - mStartMs) * mRate / 1000;
    }
    uint32_t mRate;
    bool mRunning = false;
    uint64_t mStartMs = 0;
    uint64_t mProduced = 0;
    uint64_t mRead = 0;
};

// Message texts by number, so that a test sees which message was shown.
const char* NumberedString(unsigned id)
{
    // The map is static so that the returned pointer outlives the call. Adding further numbers
    // does not move the strings already stored.
    static std::map<unsigned, std::string> texts;
    auto& text = texts[id];
    text = "#" + std::to_string(id);
    return text.c_str();
}

// A limit on the size of any file this process writes: writes past it fail
// (EFBIG), as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The default action of SIGXFSZ ends the process. With the signal ignored, the write
        // returns an error that the code under test can handle.
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &mOld);
        rlimit limit = mOld;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes first and the handler second, so no write can meet the low limit while
        // the old signal action is back in force.
        setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }

private:
    rlimit mOld{};
    void (*mOldHandler)(int) = nullptr;
};

// Puts a scripted microphone, a message box that records its texts and answers Ok, and numbered
// message strings in place of the real ones, then starts the sound manager. The old capture
// factory and box handler are kept and put back at the end.
class RecordTest : public SoundTest {
protected:
    RecordTest()
    {
        mOldCapture = platform::SetAudioCaptureFactory(
            [this](const platform::AudioFormat& format, platform::CaptureError& error) {
                ++script.opens;
                // The error is written on success as well, as None, so the caller's variable has a
                // value on either path.
                error = script.openError;
                if (error != platform::CaptureError::None)
                    return std::unique_ptr<platform::AudioCapture>();
                return std::unique_ptr<platform::AudioCapture>(std::make_unique<ScriptedCapture>(format.rate));
            });
        mOldBox = platform::SetMessageBoxHandler([this](const platform::MessageRequest& r) {
            messages.push_back(r.text);
            return platform::MessageAnswer::Ok;
        });
        SetAppStringLookup(&NumberedString);
        Start();
        destination = std::filesystem::path(mHost.userFolder) / "voice.snd";
    }
    ~RecordTest() override
    {
        // The capture and message hooks hold a pointer to this fixture, so they have to be taken
        // out while its members still exist.
        SetAppStringLookup(nullptr);
        platform::SetMessageBoxHandler(std::move(mOldBox));
        platform::SetAudioCaptureFactory(std::move(mOldCapture));
    }

    // Services the screen as its loop does, in 10 ms steps, until `done`
    // or the bound.
    template <class Done> void RunScreen(CRecordDlg& dialog, Done done, uint64_t boundMs = 20000)
    {
        // The bound is in test-clock time, not real time: 20000 ms is at most 2000 rounds. The
        // condition is checked before each step, so a screen that is already done is not serviced
        // again.
        for (uint64_t t = 0; t < boundMs && !done(); t += 10) {
            mClock.Advance(10);
            dialog.Service();
        }
    }

    // The first bytes a scripted capture hands out, for comparing with what reached a file.
    std::vector<uint8_t> Take(uint64_t bytes) const
    {
        std::vector<uint8_t> out(bytes);
        for (uint64_t i = 0; i < bytes; ++i)
            out[i] = Sample(i);
        return out;
    }

    static std::vector<uint8_t> ReadAll(const std::filesystem::path& path)
    {
        const std::string text = ReadText(path);
        return std::vector<uint8_t>(text.begin(), text.end());
    }

    // Counts whatever regular files share the destination's folder, so a forgotten temporary file
    // shows up whatever its name is.
    size_t FilesBesideDestination() const
    {
        size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(destination.parent_path()))
            n += entry.is_regular_file() ? 1 : 0;
        return n;
    }

    CaptureScript script;
    std::vector<std::string> messages;
    std::filesystem::path destination;
    platform::AudioCaptureFactory mOldCapture;
    platform::MessageBoxHandler mOldBox;
};

} // namespace

TEST_F(RecordTest, RecordingStopsByItselfAtTheLongestTimeWithTheBarFull)
{
    CRecordDlg dialog("Say hello!", destination.string(), 500, 50, 0x0000FF);
    ASSERT_TRUE(dialog.Init());
    EXPECT_FALSE(dialog.Enabled(CRecordDlg::kPlay)) << "nothing to play yet";
    EXPECT_FALSE(dialog.Enabled(CRecordDlg::kSave));
    dialog.OnRecord();
    ASSERT_TRUE(dialog.Recording());
    EXPECT_EQ(dialog.Caption(), "Recording...");
    EXPECT_FALSE(dialog.Enabled(CRecordDlg::kRecord));
    EXPECT_TRUE(dialog.Enabled(CRecordDlg::kStop));
    RunScreen(dialog, [&] { return !dialog.Recording(); });

    EXPECT_FALSE(dialog.Recording());
    EXPECT_EQ(dialog.ShownMs(), 500u);
    // 500 ms at 22050 bytes a second is 11025 bytes. The limit has to cut the take there even if a
    // service step brings in more.
    EXPECT_EQ(dialog.BytesRecorded(), 500u * 22050 / 1000);
    // Exactly the bytes recorded, in order: not whole buffers.
    EXPECT_EQ(ReadAll(dialog.TempPath()), Take(dialog.BytesRecorded()));
    EXPECT_TRUE(dialog.Enabled(CRecordDlg::kRecord));
    EXPECT_FALSE(dialog.Enabled(CRecordDlg::kStop));
    EXPECT_TRUE(dialog.Enabled(CRecordDlg::kPlay));
    EXPECT_TRUE(dialog.Enabled(CRecordDlg::kSave));
    EXPECT_TRUE(messages.empty());
}

TEST_F(RecordTest, StopKeepsExactlyWhatWasRecordedSoFar)
{
    CRecordDlg dialog("", destination.string(), 5000, 50, 0x0000FF);
    ASSERT_TRUE(dialog.Init());
    dialog.OnRecord();
    // The condition is never true, so the bound ends the run after 23 steps of 10 ms, well before
    // the 5000 ms limit.
    RunScreen(dialog, [] { return false; }, 230);
    dialog.OnStop();
    const uint64_t expected = 230u * 22050 / 1000;
    EXPECT_EQ(dialog.BytesRecorded(), expected);
    EXPECT_EQ(ReadAll(dialog.TempPath()), Take(expected));
    // Both divisions round down. 230 ms gives 5071 bytes, and 5071 bytes give back 229 ms, so the
    // time shown follows the bytes kept and not the clock.
    EXPECT_EQ(dialog.ShownMs(), expected * 1000 / 22050);
}

TEST_F(RecordTest, PlayBackGoesThroughTheSoundManagerToTheEnd)
{
    CRecordDlg dialog("Play", destination.string(), 300, 50, 0x0000FF);
    ASSERT_TRUE(dialog.Init());
    dialog.OnRecord();
    RunScreen(dialog, [&] { return !dialog.Recording(); });
    dialog.OnPlay();
    ASSERT_TRUE(dialog.Playing());
    EXPECT_FALSE(dialog.Enabled(CRecordDlg::kRecord));
    EXPECT_FALSE(dialog.Enabled(CRecordDlg::kPlay));
    EXPECT_FALSE(dialog.Enabled(CRecordDlg::kSave));
    // One start on the driver shows that the take was played through the manager. The value paired
    // with it is the first sample heard, which ties the sound to this recording.
    ASSERT_EQ(Starts().size(), 1u);
    EXPECT_EQ(Starts()[0].second, Sample(0)) << "the take's first sample";
    RunScreen(dialog, [&] { return !dialog.Playing(); });
    EXPECT_FALSE(dialog.Playing());
    EXPECT_TRUE(dialog.Enabled(CRecordDlg::kPlay));
    EXPECT_TRUE(dialog.Enabled(CRecordDlg::kSave));

    // STOP during playback silences it at once.
    dialog.OnPlay();
    ASSERT_TRUE(dialog.Playing());
    dialog.OnStop();
    EXPECT_FALSE(dialog.Playing());
    EXPECT_EQ(IsSoundPlaying(0), 0);
}

TEST_F(RecordTest, AnOldRecordingCanBePlayedAtOnceAndCancelKeepsIt)
{
    WriteBytes(destination, RawSound(2205, 77));
    CRecordDlg dialog("Again", destination.string(), 400, 50, 0x0000FF);
    ASSERT_TRUE(dialog.Init());
    EXPECT_TRUE(dialog.Enabled(CRecordDlg::kPlay));
    EXPECT_FALSE(dialog.Enabled(CRecordDlg::kSave)) << "nothing new yet";
    // The length of the old file is shown before anything is recorded: 2205 bytes at 22050 a
    // second are 100 ms.
    EXPECT_EQ(dialog.ShownMs(), 100u);
    dialog.OnPlay();
    ASSERT_EQ(Starts().size(), 1u);
    EXPECT_EQ(Starts()[0].second, 77);
    dialog.OnStop();

    dialog.OnRecord();
    RunScreen(dialog, [&] { return !dialog.Recording(); });
    // The path is copied while the dialog is still open, so the later check does not rest on what
    // TempPath returns after the screen has ended.
    const std::string temp = dialog.TempPath();
    dialog.OnCancel();
    EXPECT_TRUE(dialog.Ended());
    EXPECT_EQ(dialog.Result(), 0);
    EXPECT_EQ(ReadAll(destination), RawSound(2205, 77));
    EXPECT_FALSE(std::filesystem::exists(temp)) << "the working copy is gone";
    EXPECT_EQ(FilesBesideDestination(), 1u);
}

TEST_F(RecordTest, SaveReplacesTheFileInOneStep)
{
    WriteBytes(destination, RawSound(1000, 9));
    // A second name for the old file: writing in place would change it too;
    // a new file renamed over the name leaves it whole.
    const auto keep = destination.parent_path() / "old-take";
    std::filesystem::create_hard_link(destination, keep);

    CRecordDlg dialog("Save", destination.string(), 200, 50, 0x0000FF);
    ASSERT_TRUE(dialog.Init());
    dialog.OnRecord();
    RunScreen(dialog, [&] { return !dialog.Recording(); });
    const std::string temp = dialog.TempPath();
    ASSERT_TRUE(dialog.OnOK());
    EXPECT_TRUE(dialog.Ended());
    EXPECT_EQ(dialog.Result(), 1);
    EXPECT_EQ(ReadAll(destination), Take(200u * 22050 / 1000));
    EXPECT_EQ(ReadAll(keep), RawSound(1000, 9));
    EXPECT_FALSE(std::filesystem::exists(temp));
    // The two files are the destination and the hard link made above. A third would be a leftover
    // of the save.
    EXPECT_EQ(FilesBesideDestination(), 2u) << "no leftover beside the destination";
    EXPECT_TRUE(messages.empty());
}

TEST_F(RecordTest, AFullDiskWhileRecordingIsReportedAndNeverSaved)
{
    WriteBytes(destination, RawSound(100, 5));
    CRecordDlg dialog("Full", destination.string(), 2000, 50, 0x0000FF);
    ASSERT_TRUE(dialog.Init());
    {
        // The limit is set after Init and lifted at the end of this block. The whole take would be
        // 44100 bytes, so writing fails after roughly 181 ms. OnOK below then has room to write,
        // and its refusal can only come from the broken take.
        FileSizeLimit limit(4000);
        dialog.OnRecord();
        RunScreen(dialog, [&] { return !dialog.Recording(); });
    }
    // Comparing the whole list also checks that the failure is reported once and not again at each
    // service step.
    ASSERT_EQ(messages, std::vector<std::string>{"#40031"});
    EXPECT_FALSE(dialog.Recording());
    EXPECT_FALSE(dialog.Enabled(CRecordDlg::kSave));
    EXPECT_FALSE(dialog.OnOK()) << "a broken take is not saved as success";
    EXPECT_FALSE(dialog.Ended()) << "the screen stays open";
    EXPECT_EQ(ReadAll(destination), RawSound(100, 5));
    dialog.OnCancel();
    EXPECT_EQ(ReadAll(destination), RawSound(100, 5));
}

TEST_F(RecordTest, AFullDiskAtSaveIsReportedAndLeavesTheOldSound)
{
    WriteBytes(destination, RawSound(100, 5));
    CRecordDlg dialog("Full", destination.string(), 300, 50, 0x0000FF);
    ASSERT_TRUE(dialog.Init());
    dialog.OnRecord();
    RunScreen(dialog, [&] { return !dialog.Recording(); });
    {
        // The take of 6615 bytes is already complete when the limit comes down, so it is the copy
        // to the destination's folder that fails, not the recording.
        FileSizeLimit limit(1000);
        EXPECT_FALSE(dialog.OnOK());
    }
    EXPECT_EQ(messages, std::vector<std::string>{"#40031"});
    EXPECT_FALSE(dialog.Ended());
    EXPECT_EQ(ReadAll(destination), RawSound(100, 5));
    EXPECT_EQ(FilesBesideDestination(), 1u) << "the failed new file is gone";
    // With room again the same take saves.
    EXPECT_TRUE(dialog.OnOK());
    EXPECT_EQ(ReadAll(destination), Take(300u * 22050 / 1000));
}

TEST_F(RecordTest, InputDeviceFailuresEndTheScreenWithTheirMessage)
{
    const struct {
        platform::CaptureError error;
        const char* message;
    } cases[] = {
        {platform::CaptureError::BadDevice, "#40014"},
        {platform::CaptureError::Allocated, "#40015"},
        {platform::CaptureError::NoMemory, "#40016"},
        {platform::CaptureError::BadFormat, "#40017"},
    };
    for (const auto& c : cases) {
        messages.clear();
        script.openError = c.error;
        CRecordDlg dialog("x", destination.string(), 1000, 50, 0x0000FF);
        EXPECT_FALSE(dialog.Init());
        // A failed Init leaves the dialog already ended with result 0, the same result as a
        // cancel.
        EXPECT_TRUE(dialog.Ended());
        EXPECT_EQ(dialog.Result(), 0);
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
    }
    EXPECT_FALSE(std::filesystem::exists(destination));
}

TEST(RecordLevel, BarWidthDividesByNothingAndHoldsLongTimes)
{
    // Each row gives the elapsed time, the longest time, the full width and the expected width.
    // Half the time, 500 of 1000 ms, fills 150 of 300.
    const struct {
        uint64_t ms, longest;
        int64_t width, expected;
    } cases[] = {
        {0, 1000, 300, 0},
        {500, 1000, 300, 150},
        {1000, 1000, 300, 300},
        {5000, 1000, 300, 300},                 // past the end: full, never more
        {700, 0, 300, 0},                       // no longest time
        {4000000000ull, 4000000000ull, 317, 317}, // would overflow 32 bits
        {10, 1000, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CRecordDlg::LevelWidth(c.ms, c.longest, c.width), c.expected) << c.ms << "/" << c.longest;
}

TEST_F(RecordTest, TheScreenRunsByItselfFromItsOwnEntry)
{
    // Press RECORD, wait for the limit, PLAY, wait for the end, Save.
    CRecordDlg dialog("Hello", destination.string(), 250, 50, 0x0000FF);
    int pass = 0;
    // The callback plays the user: it is asked on each pass and returns the button pressed, or -1
    // for none.
    const int result = dialog.DoModal([&]() -> int {
        ++pass;
        if (pass == 1)
            return CRecordDlg::kRecord;
        // The empty start list keeps PLAY from being pressed twice. Once playback has begun the
        // list is no longer empty, and the next condition waits for the sound to end before it
        // saves.
        if (!dialog.Recording() && !dialog.Playing() && dialog.Enabled(CRecordDlg::kPlay) && Starts().empty())
            return CRecordDlg::kPlay;
        if (!Starts().empty() && !dialog.Playing())
            return CRecordDlg::kSave;
        return -1;
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ReadAll(destination), Take(250u * 22050 / 1000));
}

TEST_F(RecordTest, AQuitEndsTheScreenAsCancel)
{
    WriteBytes(destination, RawSound(50, 3));
    CRecordDlg dialog("Bye", destination.string(), 250, 50, 0x0000FF);
    int pass = 0;
    const int result = dialog.DoModal([&]() -> int {
        if (++pass == 1)
            return CRecordDlg::kRecord;
        // RECORD was pressed on the first pass, so the quit arrives after a take has been started.
        // That take must not reach the destination.
        if (pass == 5)
            platform::SetQuitPending(true);
        return -1;
    });
    // The flag is global to the process. Left set, it would close the next screen that another
    // test opens.
    platform::SetQuitPending(false);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadAll(destination), RawSound(50, 3));
}

TEST_F(RecordTest, RecordSoundOpensTheScreenOnTheReferencesFile)
{
    // Sounds 4 and 5 below are resources 1004 and 1005. The first refers to a file in the user's
    // folder, while the second holds samples itself and has no file to record into.
    Add(1004, MakeRecordedSoundPayload("voice.snd"));
    Add(1005, RawSound(10, 1));
    Start();
    EXPECT_EQ(RecordSound(5, 1000, "x"), 0) << "not a reference";
    // The screen opens and, with no click, a quit closes it unsaved.
    platform::SetQuitPending(true);
    EXPECT_EQ(RecordSound(4, 1000, "Your voice"), 0);
    platform::SetQuitPending(false);
    // One opening for two calls: the sound that is no reference was turned down before the device
    // was touched.
    EXPECT_EQ(script.opens, 1) << "the input device was tried";
    EXPECT_FALSE(std::filesystem::exists(destination));
}

namespace {

using ScopedEnv = testsupport::ScopedVariable;

} // namespace

TEST(RecordCapture, SdlCaptureReadsWhatItsInputGives)
{
    // SDL's disk driver takes its "microphone" from a file.
    ScratchFolder folder;
    const auto input = folder / "mic.raw";
    std::vector<uint8_t> heard(22050);
    for (size_t i = 0; i < heard.size(); ++i)
        heard[i] = Sample(i);
    WriteBytes(input, heard);
    // The variables are set before the device is opened, because SDL reads its driver choice when
    // audio is initialised.
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv in("SDL_DISKAUDIOFILEIN", input.string());
    ScopedEnv delay("SDL_DISKAUDIODELAY", "1");
    platform::CaptureError error;
    auto capture = platform::OpenAudioCapture(platform::AudioFormat{22050, 1, 8}, error);
    ASSERT_NE(capture, nullptr) << int(error);
    EXPECT_EQ(error, platform::CaptureError::None);
    capture->Start();
    std::vector<uint8_t> got;
    // Reading may give nothing at first, so it is repeated up to 400 times with 5 ms between,
    // about two seconds in all.
    for (int i = 0; i < 400 && got.size() < 4096; ++i) {
        uint8_t block[1024];
        const size_t n = capture->Read(block, sizeof block);
        got.insert(got.end(), block, block + n);
        platform::SleepMilliseconds(5);
    }
    capture->Stop();
    capture.reset();
    // This has to be an assertion that ends the test, since the comparison below reads 4096 bytes
    // from got without checking its size.
    ASSERT_GE(got.size(), 4096u);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 4096, heard.begin()));
}

TEST(RecordCapture, TheDummyDriverHasNoInputDevice)
{
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    platform::CaptureError error;
    EXPECT_EQ(platform::OpenAudioCapture(platform::AudioFormat{22050, 1, 8}, error), nullptr);
    EXPECT_EQ(error, platform::CaptureError::BadDevice);
    // There is still no device here, yet the answer changes to BadFormat, so the format is judged
    // before a device is looked for.
    EXPECT_EQ(platform::OpenAudioCapture(platform::AudioFormat{22050, 2, 16}, error), nullptr);
    EXPECT_EQ(error, platform::CaptureError::BadFormat);
}

TEST(RecordLayout, WithoutATitleTheThreeButtonsMoveUpKeepingSizeAndOrder)
{
    const CRecordDlg::Button buttons[] = {CRecordDlg::kRecord, CRecordDlg::kStop, CRecordDlg::kPlay};
    // A negative value means not measured yet. The first button sets the distance, and the others
    // must move by the same one.
    int lift = -1;
    int lastRight = 0;
    for (CRecordDlg::Button b : buttons) {
        const CRect16 titled = CRecordDlg::ButtonRect(b, true);
        const CRect16 plain = CRecordDlg::ButtonRect(b, false);
        EXPECT_EQ(plain.left, titled.left);
        EXPECT_EQ(plain.right - plain.left, titled.right - titled.left);
        EXPECT_EQ(plain.bottom - plain.top, titled.bottom - titled.top);
        EXPECT_LT(plain.top, titled.top);
        if (lift < 0)
            lift = titled.top - plain.top;
        EXPECT_EQ(titled.top - plain.top, lift) << "all by the same line";
        EXPECT_GE(titled.left, lastRight) << "left to right, apart";
        lastRight = titled.right;
        // Inside the card, clear of the level bar.
        EXPECT_GE(plain.top, CRecordDlg::FrameRect().top);
        // The lower, titled position is held against the level bar and the higher, untitled one
        // against the frame's top, so each edge is checked where the button comes closest.
        EXPECT_LE(titled.bottom, CRecordDlg::LevelRect().top);
    }
    // Save is not part of that row and stays put with or without a title.
    EXPECT_EQ(CRecordDlg::ButtonRect(CRecordDlg::kSave, true), CRecordDlg::ButtonRect(CRecordDlg::kSave, false));
}
