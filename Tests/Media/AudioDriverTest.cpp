// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoundFixture.h"

#include "Platform/AudioWave.h"

#include <chrono>
#include <thread>

namespace {

using platform::AudioDriver;
using platform::PcmSound;
using platform::SteppedAudioDriver;

// Drives the software mixer, the WAV codec and the sound manager with samples whose output can be
// worked out by hand. The mixer tests advance a stepped clock and then let the driver serve that
// time, so they need no real waiting. The codec tests encode, damage and decode images in memory.
// The last test plays through SDL in real time, so it polls against a deadline.
std::shared_ptr<const PcmSound> Constant(size_t frames, int16_t value, uint32_t rate = 22050)
{
    auto sound = std::make_shared<PcmSound>();
    sound->rate = rate;
    sound->samples.assign(frames, value);
    return sound;
}

// Shared by the callbacks of all voices, so SetUp clears it and the tests compare running totals.
int gEnds = 0;
void CountEnd(AudioDriver&, int) { ++gEnds; }

// Member order matters: scoped is built on clock, and destruction runs backwards, so the driver
// goes first and the clock last.
struct DriverTest : ::testing::Test {
    platform::SteppedClock clock{0};
    platform::ScopedClock scoped{clock};
    SteppedAudioDriver driver{platform::AudioFormat{}};
    void SetUp() override
    {
        gEnds = 0;
        // Without kept output there would be nothing for Last to read.
        driver.KeepOutput(true);
    }
    // Needs an earlier Run that rendered something, because back() on an empty buffer is
    // undefined.
    uint8_t Last() const { return driver.Rendered().back(); }
    // The clock moves first, so that Serve finds ms milliseconds of sound due.
    void Run(uint64_t ms)
    {
        clock.Advance(ms);
        driver.Serve();
    }
};

TEST_F(DriverTest, MixesVoicesWithVolumeAndMasterVolume)
{
    // One second of sound for each voice, far longer than the 50 ms played here, so no voice drops
    // out of the sums.
    driver.SetSound(0, Constant(22050, 0x2000));
    driver.SetSound(1, Constant(22050, 0x1000));
    driver.Start(0);
    Run(10);
    // Output is unsigned 8-bit with silence at 128, so a sample contributes its top byte: 0x2000
    // gives 0x20.
    EXPECT_EQ(Last(), 0x20 + 128);
    driver.Start(1);
    Run(10);
    EXPECT_EQ(Last(), 0x30 + 128);
    driver.SetMasterVolume(0);
    Run(10);
    EXPECT_EQ(Last(), 128);
    driver.SetMasterVolume(127);
    // Voice 1 keeps playing at volume 0, so the sum falls back to voice 0 alone.
    driver.SetVolume(1, 0);
    Run(10);
    EXPECT_EQ(Last(), 0x20 + 128);
    // The sum is now 0x20 + 0x70 + 0x70 = 0x100, which is past the top of the range even before
    // 128 is added.
    driver.SetSound(2, Constant(22050, 0x7000));
    driver.SetSound(3, Constant(22050, 0x7000));
    driver.Start(2);
    driver.Start(3);
    Run(10);
    EXPECT_EQ(Last(), 255) << "the sum is clipped, not wrapped";
}

TEST_F(DriverTest, EndsOnceAfterItsLoopsAndAtItsRate)
{
    driver.SetSound(0, Constant(2205, 0x1000));   // 100 ms
    // Two passes of 100 ms end at 200 ms, between the checks at 190 and 210 ms.
    driver.SetLoopCount(0, 2);
    driver.SetEndCallback(0, CountEnd);
    driver.Start(0);
    Run(190);
    EXPECT_EQ(driver.Status(0), platform::VoiceStatus::Playing);
    Run(20);
    EXPECT_EQ(driver.Status(0), platform::VoiceStatus::Done);
    EXPECT_EQ(gEnds, 1);

    driver.InitVoice(1);
    driver.SetSound(1, Constant(2205, 0x1000));
    // Doubling the rate halves the 100 ms to 50 ms, so the voice still plays at 45 and has ended
    // by 55.
    driver.SetRate(1, 44100);
    driver.SetEndCallback(1, CountEnd);
    driver.Start(1);
    Run(45);
    EXPECT_EQ(driver.Status(1), platform::VoiceStatus::Playing);
    Run(10);
    EXPECT_EQ(gEnds, 2);

    driver.SetSound(2, Constant(100, 0x1000));
    // A count of 0 repeats without end. At 100 frames a pass, the second that follows covers about
    // 220 passes.
    driver.SetLoopCount(2, 0);
    driver.SetEndCallback(2, CountEnd);
    driver.Start(2);
    Run(1000);
    EXPECT_EQ(gEnds, 2) << "endless loops never end";
    driver.Stop(2);
    // A stopped voice keeps its position while time goes on.
    const size_t at = driver.Position(2);
    Run(1000);
    EXPECT_EQ(driver.Position(2), at);
    driver.End(2);
    EXPECT_EQ(gEnds, 2) << "ending a voice is not an end of sample";
}

TEST_F(DriverTest, ReleasedDeviceRendersNothing)
{
    driver.SetSound(0, Constant(2205, 0x1000));
    driver.Start(0);
    driver.Release();
    // Five times the sound's length passes, yet the voice makes no progress while the device is
    // released. It needs its full 100 ms after Reacquire.
    Run(500);
    EXPECT_EQ(driver.Status(0), platform::VoiceStatus::Playing);
    driver.Reacquire();
    Run(110);
    EXPECT_EQ(driver.Status(0), platform::VoiceStatus::Done);
}

std::vector<uint8_t> ImaAdpcmImage(int16_t first)
{
    // One 256-byte mono block: header {sample, step index 0, 0}, then 252
    // bytes of zero nibbles, which leave the sample where it is: 505 frames.
    std::vector<uint8_t> v = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 20, 0, 0, 0,
                              0x11, 0, 1, 0, 0x22, 0x56, 0, 0, 0xD7, 0x2B, 0, 0, 0, 1, 4, 0, 2, 0, 0xF9, 1,
                              'f', 'a', 'c', 't', 4, 0, 0, 0, 0xF9, 1, 0, 0,
                              'd', 'a', 't', 'a', 0, 1, 0, 0};
    // The block header stores the first sample low byte first. It is also the first decoded frame,
    // and the 252 bytes add two frames each: 1 + 504 = 505.
    v.push_back(uint8_t(first));
    v.push_back(uint8_t(first >> 8));
    v.push_back(0);
    v.push_back(0);
    v.resize(v.size() + 252, 0);
    // The RIFF size excludes its own tag and size field, hence the 8, and is filled in once the
    // total length is known.
    const uint32_t riff = uint32_t(v.size() - 8);
    for (int i = 0; i < 4; ++i)
        v[4 + i] = uint8_t(riff >> (8 * i));
    return v;
}

TEST(AudioWave, DecodesPcmAndImaAdpcmAndRefusesDamage)
{
    PcmSound pcm;
    pcm.channels = 2;
    pcm.rate = 8000;
    pcm.samples = {1, -2, 300, -400, 32767, -32768};
    const auto image = platform::EncodeWave16(pcm);
    platform::WaveInfo info;
    ASSERT_TRUE(platform::ReadWaveInfo(image.data(), image.size(), info));
    EXPECT_EQ(info.formatTag, 1);
    EXPECT_EQ(info.bits, 16);
    // Six 16-bit samples take 12 bytes; with two channels they form three frames.
    EXPECT_EQ(info.dataBytes, 12u);
    PcmSound back;
    ASSERT_TRUE(platform::DecodeWave(image.data(), image.size(), back));
    EXPECT_EQ(back.samples, pcm.samples);
    EXPECT_EQ(back.rate, 8000u);

    const auto adpcm = ImaAdpcmImage(1000);
    ASSERT_TRUE(platform::ReadWaveInfo(adpcm.data(), adpcm.size(), info));
    EXPECT_TRUE(platform::IsPlayableWave(info));
    ASSERT_TRUE(platform::DecodeWave(adpcm.data(), adpcm.size(), back));
    EXPECT_EQ(back.Frames(), 505u);
    // Zero nibbles leave the predictor alone, so the first and the last frame both equal the
    // header sample.
    EXPECT_EQ(back.samples.front(), 1000);
    EXPECT_EQ(back.samples.back(), 1000);

    // Cut anywhere in the header, the image is no WAV or no playable one.
    for (size_t size : {0, 4, 11, 12, 20, 35, 43}) {
        PcmSound none;
        EXPECT_FALSE(platform::DecodeWave(image.data(), size, none)) << size;
    }
    auto lying = image;
    // Bytes 40 to 43 hold the data size, here raised to 0x7FFFFFFF although only 12 bytes follow.
    lying[40] = 0xFF, lying[41] = 0xFF, lying[42] = 0xFF, lying[43] = 0x7F;
    ASSERT_TRUE(platform::ReadWaveInfo(lying.data(), lying.size(), info));
    EXPECT_EQ(info.dataBytes, 12u) << "the data size is bounded by the image";
    ASSERT_TRUE(platform::DecodeWave(lying.data(), lying.size(), back));
    EXPECT_EQ(back.samples, pcm.samples);
    auto lyingAdpcm = ImaAdpcmImage(5);
    // The same for the longer ADPCM header, whose data size sits at byte 56. The claim is close to
    // 4 GB, but one block is present and one block is decoded.
    lyingAdpcm[56] = 0xA0, lyingAdpcm[57] = 0xF1, lyingAdpcm[58] = 0xFF, lyingAdpcm[59] = 0xFF;
    ASSERT_TRUE(platform::DecodeWave(lyingAdpcm.data(), lyingAdpcm.size(), back));
    EXPECT_EQ(back.Frames(), 505u);
}

TEST(AudioWave, EightBitImagesKeepEachSamplesTopByte)
{
    PcmSound pcm;
    pcm.rate = 11025;
    // The low byte is lost by rounding down, not towards zero: -1 becomes -256, while 255 becomes
    // 0.
    pcm.samples = {-32768, -1, 0, 255, 256, 32767};
    const auto image = platform::EncodeWave8(pcm);
    platform::WaveInfo info;
    ASSERT_TRUE(platform::ReadWaveInfo(image.data(), image.size(), info));
    EXPECT_EQ(info.bits, 8);
    EXPECT_EQ(info.dataBytes, 6u);
    PcmSound back;
    ASSERT_TRUE(platform::DecodeWave(image.data(), image.size(), back));
    EXPECT_EQ(back.rate, 11025u);
    EXPECT_EQ(back.samples, (std::vector<int16_t>{-32768, -256, 0, 0, 256, 32512}));
}

TEST(AudioWave, RawSamplesInBothWidths)
{
    PcmSound out;
    const uint8_t bytes8[] = {0, 128, 255, 7};
    platform::DecodeRaw(bytes8, 4, platform::AudioFormat{22050, 1, 8}, out);
    // Raw 8-bit samples are unsigned around 128, so each becomes (byte - 128) * 256.
    EXPECT_EQ(out.samples, (std::vector<int16_t>{-32768, 0, 127 << 8, (7 - 128) << 8}));
    // 16-bit samples are little-endian: 0x01, 0x80 reads as 0x8001, which is -32767.
    const uint8_t bytes16[] = {0x01, 0x80, 0xFF, 0x7F, 0x05};
    platform::DecodeRaw(bytes16, 5, platform::AudioFormat{22050, 1, 16}, out);
    EXPECT_EQ(out.samples, (std::vector<int16_t>{-32767, 32767})) << "the odd byte is dropped";
}

// The real device path: SDL's disk driver plays in real time on SDL's audio
// thread, so the end of a sound arrives from that thread.
TEST(AudioDevice, DiskDevicePlaysOnTheAudioThread)
{
    ScratchFolder folder;
    const std::string out = (folder / "out.raw").string();
    // The variables have to be set before Init, because SDL picks its driver when audio is opened.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    {
        TestSoundHost host(folder / "none.res");
        CSoundMgr manager(&host);
        ASSERT_TRUE(manager.Init(nullptr, SWaveFormat{}));
        const auto samples = RawSound(Ms(100), 200);
        manager.LoadSoundFromData(1, samples.data(), uint32_t(samples.size()));
        EXPECT_EQ(manager.PlaySound(1, -1, 0, 0, -1), 0);
        // The sound lasts 100 ms; the deadline keeps a lost end notification from hanging the run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (manager.IsSoundPlaying(0) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(manager.IsSoundPlaying(0));
    }
    // The inner block has closed by now, so the manager is gone before its output file is read.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string written = ReadText(out);
    // The cast matches the string's element type; where char is signed, 200 is stored as a
    // negative value.
    EXPECT_NE(written.find(char(200)), std::string::npos);

    TestSoundHost host(folder / "none.res");
    CSoundMgr silent(&host);
    EXPECT_FALSE(silent.Init(nullptr, SWaveFormat{})) << "the dummy driver counts as no device";
    EXPECT_EQ(silent.TestInputDevice(), 0);
}

} // namespace
