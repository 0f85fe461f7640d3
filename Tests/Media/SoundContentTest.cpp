// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoundFixture.h"

#include "Engine/Core/CResourceHost.h"
#include "Engine/Media/SoundInterface.h"

namespace {

// The module sounds we ship, read from the built data folder the way the
// engine reads them.
TEST_F(SoundTest, ModuleSoundsLoadAndPlayFromTheDataFolder)
{
    CResourceHost resources;
    resources.SetResourcePath(std::string(ZARAVI_TEST_DATA_DIR) + "/");
    CEngineSoundHost host(&resources);
    CSoundMgr manager(&host);
    SetSoundMgr(&manager);
    ASSERT_TRUE(manager.Init(nullptr, SWaveFormat{}));
    for (int module : {1, 2, 5}) {
        resources.SetCurrentModule(module);
        for (int16_t local : {990, 991}) {
            SCOPED_TRACE(module * 1000 + local);
            const int16_t id = ResolveSoundID(local);
            EXPECT_EQ(id, module * 1000 + local);
            PreLoadSound(local);
            const uint32_t ms = GetSoundDuration(local);
            EXPECT_GT(ms, 200u);
            EXPECT_LT(ms, 1500u);
            EXPECT_EQ(PlaySound(local, 0, 0), 1);
            EXPECT_TRUE(IsSoundPlaying(1));
            mClock.Advance(ms + 20);
            EXPECT_FALSE(IsSoundPlaying(1));
        }
    }
    EXPECT_EQ(Starts().size(), 6u);
    SetSoundMgr(nullptr);
}

// The lab's handling sounds: all there, and short, so that a part picked up
// and put down at once is not left behind by its sound.
TEST_F(SoundTest, LabHandlingSoundsAreShort)
{
    CResourceHost resources;
    resources.SetResourcePath(std::string(ZARAVI_TEST_DATA_DIR) + "/");
    CEngineSoundHost host(&resources);
    CSoundMgr manager(&host);
    SetSoundMgr(&manager);
    ASSERT_TRUE(manager.Init(nullptr, SWaveFormat{}));
    resources.SetCurrentModule(2);
    for (int16_t local : {920, 969, 976, 978, 984, 985, 986, 987}) {
        SCOPED_TRACE(local);
        EXPECT_EQ(ResolveSoundID(local), 2000 + local);
        PreLoadSound(local);
        const uint32_t ms = GetSoundDuration(local);
        EXPECT_GE(ms, 60u);
        EXPECT_LE(ms, 350u);
        EXPECT_EQ(PlaySound(local, 0, 0), 1);
        mClock.Advance(ms + 20);
        EXPECT_FALSE(IsSoundPlaying(1));
    }
    EXPECT_EQ(Starts().size(), 8u);
    SetSoundMgr(nullptr);
}

} // namespace
