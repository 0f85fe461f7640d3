// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A sound manager on the clock-driven driver, over one module resource file
// (module 1) that a test fills with sound resources.
#include "Engine/Core/CResMgr.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Media/CSoundMgr.h"
#include "Engine/Media/SoundPayload.h"
#include "Platform/AudioStepped.h"
#include "Platform/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "Support/TempFolder.h"

// A fresh folder for one test, removed again afterwards.
using ScratchFolder = testsupport::TempFolder;
using testsupport::ReadText;
using testsupport::WriteText;

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    WriteText(path, std::string(bytes.begin(), bytes.end()));
}

class TestSoundHost : public CSoundHost {
public:
    explicit TestSoundHost(std::filesystem::path file) : mFile(std::move(file)) {}

    CResMgr* GetResMgr(int32_t id) override { return id / 1000 == 1 ? &mManager : nullptr; }
    bool OpenModuleResFile(int32_t module) override
    {
        ++opens;
        return module == 1 && mManager.Open(mFile.string().c_str());
    }
    void CloseModuleResFile(int32_t module) override
    {
        ++closes;
        if (module == 1)
            mManager.Close();
    }
    int32_t ResolveResourceId(int32_t id) override { return id < 1000 ? 1000 + id : id; }
    bool GetUserFolder(std::string& folder) override
    {
        folder = userFolder;
        return !folder.empty();
    }
    bool PumpUntilInput() override
    {
        platform::SleepMilliseconds(10);
        return --pumpsUntilClick == 0;
    }

    CResMgr& Manager() { return mManager; }
    std::string userFolder;
    int opens = 0;
    int closes = 0;
    int pumpsUntilClick = -1;

private:
    std::filesystem::path mFile;
    CResMgr mManager;
};

// Raw 8-bit samples: `frames` bytes of one value, so that a sound can be
// told apart by its first sample.
inline std::vector<uint8_t> RawSound(size_t frames, uint8_t value)
{
    return std::vector<uint8_t>(frames, value);
}

// Frames at 22050 Hz for a duration.
constexpr size_t Ms(size_t ms) { return ms * 22050 / 1000; }

class SoundTest : public ::testing::Test {
protected:
    SoundTest()
        : mClock(1000), mScoped(mClock), mHost(mFolder / "Zaravi1.res")
    {
        mHost.userFolder = (mFolder / "user").string();
        std::filesystem::create_directories(mHost.userFolder);
        mOldFactory = platform::SetAudioDriverFactory([this](const platform::AudioFormat& format) {
            if (noDevice)
                return std::unique_ptr<platform::AudioDriver>();
            auto driver = std::make_unique<platform::SteppedAudioDriver>(format);
            driver_ = driver.get();
            return std::unique_ptr<platform::AudioDriver>(std::move(driver));
        });
    }
    ~SoundTest() override
    {
        mManager.reset();
        platform::SetAudioDriverFactory(std::move(mOldFactory));
    }

    void Add(uint16_t id, std::vector<uint8_t> bytes) { ASSERT_TRUE(mWriter.Add(restag::kSND, id, std::move(bytes))); }

    // Writes the module file and starts a manager on it.
    CSoundMgr& Start()
    {
        WriteBytes(mFolder / "Zaravi1.res", mWriter.Build());
        mManager = std::make_unique<CSoundMgr>(&mHost);
        SetSoundMgr(mManager.get());
        started = mManager->Init(nullptr, SWaveFormat{});
        return *mManager;
    }

    // Moves the clock on in small steps, servicing the manager as the
    // engine tick does.
    void Run(uint64_t ms)
    {
        for (uint64_t done = 0; done < ms; done += 10) {
            mClock.Advance(10);
            mManager->Service();
        }
    }

    // The voices started, in order, as (voice, first sample byte).
    std::vector<std::pair<int, int>> Starts() const
    {
        std::vector<std::pair<int, int>> out;
        for (const auto& e : driver_->Log())
            if (e.started)
                out.emplace_back(e.voice, (e.firstSample >> 8) + 128);
        return out;
    }
    int Ends() const
    {
        int count = 0;
        for (const auto& e : driver_->Log())
            count += e.started ? 0 : 1;
        return count;
    }

    ScratchFolder mFolder;
    platform::SteppedClock mClock;
    platform::ScopedClock mScoped;
    TestSoundHost mHost;
    resfile::CResFileWriter mWriter;
    std::unique_ptr<CSoundMgr> mManager;
    platform::AudioDriverFactory mOldFactory;
    platform::SteppedAudioDriver* driver_ = nullptr;
    bool noDevice = false;
    int started = 0;
};
