// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoundFixture.h"

#include <memory>

#include "Engine/Media/SoundInterface.h"
#include "Engine/Media/SoundPayload.h"
#include "Platform/AudioWave.h"


namespace {

// Gives the bytes 3, 10, 17 and so on, wrapping past 255: index 36 holds 255 and index 37 holds 6.
// As 7 is odd, 256 bytes pass before the pattern repeats, so lost, shifted or reversed data does
// not compare equal by chance.
std::vector<uint8_t> Ramp(size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(i * 7 + 3);
    return bytes;
}

// Copies the bytes out of the manager's entry, so the result stays valid whatever happens to the
// entry. A refused sound gives an empty vector.
std::vector<uint8_t> Loaded(CSoundMgr& manager, int16_t id)
{
    const SSoundEntry* entry = manager.ReadSoundResource(id);
    if (!entry || !entry->First())
        return {};
    const uint8_t* data = entry->First()->data.Address();
    return std::vector<uint8_t>(data, data + entry->First()->size);
}

// Interleaves a rising left channel with a falling right one: frame 2 holds 200 and -201. The
// extra -1 keeps the channels apart even in frame 0, so swapped channels show. Values fit 16 bits
// up to frame 327 and wrap beyond it.
platform::PcmSound StereoRamp(size_t frames)
{
    platform::PcmSound sound;
    sound.channels = 2;
    sound.rate = 11025;
    for (size_t i = 0; i < frames; ++i) {
        sound.samples.push_back(int16_t(i * 100));
        sound.samples.push_back(int16_t(-int(i) * 100 - 1));
    }
    return sound;
}

TEST_F(SoundTest, TheThreeFormsLoad)
{
    const auto data = Ramp(3000);
    Add(1001, data);
    Add(1002, MakeCompressedSoundPayload(data, false));
    Add(1003, MakeCompressedSoundPayload(data, true));
    Add(1004, MakeRecordedSoundPayload("hello.snd"));
    Add(1005, MakeRecordedSoundPayload("missing.snd"));
    Add(1006, Ramp(40));   // shorter than the header probe: raw of its own size
    WriteBytes(std::filesystem::path(mHost.userFolder) / "hello.snd", Ramp(500));
    Start();
    EXPECT_EQ(Loaded(*mManager, 1001), data);
    EXPECT_EQ(Loaded(*mManager, 1002), data);
    EXPECT_EQ(Loaded(*mManager, 1003), data);
    EXPECT_EQ(Loaded(*mManager, 1004), Ramp(500));
    EXPECT_EQ(Loaded(*mManager, 1006), Ramp(40));
    EXPECT_EQ(mManager->ReadSoundResource(1005), nullptr);
    EXPECT_EQ(mManager->PlaySound(1005, -1, 0, 0, -1), -1);
    EXPECT_EQ(mManager->ReadSoundResource(1007), nullptr) << "no such resource";
    EXPECT_EQ(mManager->ReadSoundResource(1001), mManager->ReadSoundResource(1001)) << "loaded once";
    // The failed loads of 1005 and 1007 do not close the file, because earlier loads succeeded and
    // keep it open. In the test of damaged resources no load succeeds, and there each failure
    // closes it.
    EXPECT_EQ(mHost.opens, 1) << "the module file is opened once and stays open";
    // The local number 4 resolves to 1004, whose named file exists in the user folder. 1005 names
    // a file that is not there, and 1001 is raw samples that name no file.
    EXPECT_TRUE(RecordedSoundExists(4));
    EXPECT_FALSE(RecordedSoundExists(5));
    EXPECT_FALSE(RecordedSoundExists(1));
}

TEST_F(SoundTest, CompressedHeaderSpellingsPutTheSizesApart)
{
    const auto data = Ramp(64);
    const auto longForm = MakeCompressedSoundPayload(data, true);
    const auto shortForm = MakeCompressedSoundPayload(data, false);
    // The long header text has one more byte, which moves all that follows by one; the compressed
    // stream itself is the same in both forms.
    ASSERT_EQ(longForm.size(), shortForm.size() + 1);
    // Sizes at 27 and 31 (stream at 35) for the long text, 26/30/34 for the short.
    EXPECT_EQ(longForm[26], 0);
    EXPECT_EQ(longForm[27], 64);
    EXPECT_EQ(shortForm[25], 0);
    EXPECT_EQ(shortForm[26], 64);
    EXPECT_TRUE(std::equal(longForm.begin() + 35, longForm.end(), shortForm.begin() + 34));
}

TEST_F(SoundTest, DamagedResourcesAreRefusedAndTheFileClosedAgain)
{
    const auto data = Ramp(2000);
    auto cut = MakeCompressedSoundPayload(data, false);
    cut.erase(cut.end() - 10, cut.end());
    auto huge = MakeCompressedSoundPayload(data, false);
    // Bytes 26 to 29 are the first size in the short form, lowest byte first, so this claims
    // 0x7FFFFFFF bytes for a sound of 2000.
    huge[26] = 0xFF, huge[27] = 0xFF, huge[28] = 0xFF, huge[29] = 0x7F;
    auto garbage = MakeCompressedSoundPayload(data, true);
    // The long form's stream starts at 35, so the header stays whole and it is the compressed data
    // that has to be found bad.
    for (size_t i = 40; i < garbage.size(); ++i)
        garbage[i] ^= 0x5A;
    auto header = std::vector<uint8_t>(kSoundMarkerShort, kSoundMarkerShort + sizeof kSoundMarkerShort);
    header.push_back(1);
    auto unended = MakeRecordedSoundPayload(std::string(60, 'a'));
    unended.pop_back();
    const std::vector<std::vector<uint8_t>> bad = {
        cut, huge, garbage, header,
        MakeRecordedSoundPayload("../escape.snd"), MakeRecordedSoundPayload("sub/name.snd"),
        MakeRecordedSoundPayload(""), MakeRecordedSoundPayload(std::string(52, 'a')), unended,
    };
    for (size_t i = 0; i < bad.size(); ++i)
        Add(uint16_t(1100 + i), bad[i]);
    // This puts a real file where "../escape.snd" leads from the user folder. The load must
    // therefore fail because of the name, not because nothing is found there.
    WriteBytes(mFolder / "escape.snd", Ramp(10));
    Start();
    for (size_t i = 0; i < bad.size(); ++i) {
        EXPECT_EQ(mManager->ReadSoundResource(int16_t(1100 + i)), nullptr) << i;
        EXPECT_FALSE(mHost.Manager().IsOpen()) << i;
    }
    // Each failed load closes the file it opened, and the next one opens it again, so the count
    // equals the number of damaged resources.
    EXPECT_EQ(mHost.closes, int(bad.size()));
    EXPECT_TRUE(mManager->Sounds().empty());
}

TEST_F(SoundTest, ReversedSoundsReverseFramesNotBytes)
{
    const auto raw = Ramp(1000);
    platform::PcmSound stereo = StereoRamp(300);
    Add(1001, raw);
    Add(1002, MakeCompressedSoundPayload(platform::EncodeWave16(stereo), true));
    Start();
    auto reversed = raw;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(Loaded(*mManager, -1001), reversed);
    EXPECT_EQ(Loaded(*mManager, 1001), raw) << "the forward sound stays as it was";
    // A negative id gets an entry of its own beside the forward one, so the two directions do not
    // overwrite each other.
    EXPECT_EQ(mManager->Sounds().size(), 2u);

    const auto image = Loaded(*mManager, -1002);
    platform::PcmSound back;
    ASSERT_TRUE(platform::DecodeWave(image.data(), image.size(), back));
    ASSERT_EQ(back.Frames(), 300u);
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.rate, 11025u);
    // Frame 0 must now be the old frame 299, with left still on the left: 29900, then -29901.
    // Reversing single samples would swap the channels.
    for (size_t i = 0; i < 300; ++i) {
        EXPECT_EQ(back.samples[2 * i], stereo.samples[2 * (299 - i)]) << i;
        EXPECT_EQ(back.samples[2 * i + 1], stereo.samples[2 * (299 - i) + 1]) << i;
    }

    // Raw samples in a 16-bit stereo output format: whole 4-byte frames
    // change places, each one's bytes stay in order.
    const std::vector<uint8_t> frames16 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    const std::vector<uint8_t> reversed16 = {9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4, 13};
    // The 13 bytes hold three whole frames of 4 bytes; the one left over stays at the end.
    EXPECT_EQ(ReverseSoundData(frames16, platform::AudioFormat{22050, 2, 16}), reversed16);

    // Played through the interface, -id plays the reversed entry.
    EXPECT_EQ(PlaySound(-1, 0, 0), 1);
    // The last of the 1000 raw bytes is (999 * 7 + 3) mod 256 = 84, so the reversed sound starts
    // with (84 - 128) * 256 = -11264.
    EXPECT_EQ(driver_->Log().back().firstSample, int16_t((int(raw.back()) - 128) << 8));
}

TEST_F(SoundTest, WaveImagesPlayAtTheirOwnRate)
{
    platform::PcmSound stereo = StereoRamp(1103);   // 100 ms at 11025 Hz
    Add(1001, platform::EncodeWave16(stereo));
    Start();
    // Asking for the duration does not load the sound, so PreLoadSound has to come first. After
    // that, 1103 frames at 11025 Hz give 100 whole milliseconds.
    EXPECT_EQ(mManager->GetSoundDuration(1001), 0u) << "not loaded yet";
    mManager->PreLoadSound(1001);
    EXPECT_EQ(mManager->GetSoundDuration(1001), 100u);
    EXPECT_EQ(mManager->PlaySound(1001, 0, 0, 0, -1), 0);
    EXPECT_EQ(driver_->Log().back().rate, 11025u);
    EXPECT_EQ(driver_->Log().back().frames, 1103u);
    Run(90);
    EXPECT_TRUE(mManager->IsSoundPlaying(0));
    Run(30);
    EXPECT_FALSE(mManager->IsSoundPlaying(0));
}

TEST_F(SoundTest, SoundsFromMemory)
{
    Start();
    const auto first = Ramp(100);
    const auto second = Ramp(50);
    ASSERT_NE(LoadSoundFromData(9, first.data(), 100), nullptr);
    LoadSoundFromData(9, second.data(), 50);
    EXPECT_EQ(GetSoundLength(9), 0u) << "the interface asks for 9 resolved, 1009";
    EXPECT_EQ(mManager->GetSoundLength(9), 100u) << "a second load leaves the data alone";
    mManager->PlayConsecutiveSound(9, 0, 0, 0, -1);
    mManager->PlayConsecutiveSound(9, 0, 0, 0, -1);
    // The data is replaced while the sound has just been started and queued on channel 0; both
    // must still play out, and the channel must fall silent.
    mManager->ReplaceSoundData(9, second.data(), 50);
    EXPECT_EQ(mManager->GetSoundLength(9), 50u);
    EXPECT_EQ(std::vector<uint8_t>(mManager->GetSoundData(9), mManager->GetSoundData(9) + 50), second);
    Run(100);
    EXPECT_FALSE(mManager->IsSoundPlaying(-1));
}

TEST_F(SoundTest, FreeingFreesOnlyWhatTheSoundListOwns)
{
    Start();
    const auto bytes = Ramp(40);
    ASSERT_NE(mManager->LoadSoundFromData(5, bytes.data(), 40), nullptr);
    // An entry that is not the manager's (here the test's own) is left to
    // its owner: still whole, and the manager's own sounds untouched.
    auto notOurs = std::make_unique<SSoundEntry>();
    // The stray entry has the same id as the manager's own sound, so freeing by id would remove
    // the wrong one. The size of 77 shows whether the entry was touched.
    notOurs->id = 5;
    notOurs->size = 77;
    mManager->FreeSoundResource(notOurs.get());
    EXPECT_EQ(notOurs->size, 77u);
    ASSERT_EQ(mManager->Sounds().size(), 1u);
    EXPECT_EQ(mManager->GetSoundLength(5), 40u);
    // Its own entry goes from the list.
    mManager->FreeSoundResource(mManager->FindEntry(5));
    EXPECT_TRUE(mManager->Sounds().empty());
    mManager->FreeSoundResource(nullptr);
}

} // namespace
