// SPDX-License-Identifier: GPL-3.0-or-later
#include "WIN/COrvanApp.h"

#include <algorithm>
#include <string>

#include "Engine/Core/CUserPrefs.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/FileHelpers.h"
#include "Engine/Core/HomeModule.h"
#include "Engine/Core/Launcher.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/PaletteFormat.h"
#include "Engine/Display/Printing.h"
#include "WIN/ModuleTables.h"
#include "Engine/Media/CEngineSound.h"
#include "Engine/Media/CMciAvi.h"
#include "Engine/Media/SoundInterface.h"
#include "Platform/EventLoop.h"
#include "Platform/Trace.h"
#include "Visual/Base/EIdleList.h"
#include "Visual/Base/VisualClock.h"
#include "WIN/COrvanPrefs.h"
#include "WIN/CTlxApp.h"
#include "WIN/StringTable.h"

// The sound manager as the engine sees it, with the module sounds played
// through the procedural sound calls. Their flag is 0: a non-zero flag
// makes the sound manager loop the sound for ever.
class CProgramSoundPort final : public CCoreSoundPort {
public:
    static constexpr int16_t kBeepSound = 989;
    explicit CProgramSoundPort(CEngineSound& sound) : mSound(sound) {}
    int Init(const SCoreWaveFormat& format) override { return mSound.Init(format); }
    bool VolumeSupported() override { return mSound.VolumeSupported(); }
    void Service() override { mSound.Service(); }
    void PurgeAllSounds() override { mSound.PurgeAllSounds(); }
    void OnActivateApp(bool active) override { mSound.OnActivateApp(active); }
    void ReleaseDriver() override { mSound.ReleaseDriver(); }
    bool PlayOnFreeChannel(int16_t id) override { return ::PlaySound(id, 0, 0) != 0; }
    bool IsAnySoundPlaying() override { return ::IsSoundPlaying(0) != 0; }
    void StopAllSounds() override { ::StopSound(0); }
    void PreloadSound(int16_t id) override { ::PreLoadSound(id); }
    void QueueSound(int16_t id, int16_t channel, int16_t times) override
    {
        for (int16_t i = 0; i < times; ++i)
            ::PlayConsecutiveSound(id, channel, 0);
    }
    void DeleteBackupFiles() override { ::DeleteAllBackups(); }
    // Each module's file carries the beep among its own sounds.
    void Beep() override { ::PlaySound(kBeepSound, 0, 0); }

private:
    CEngineSound& mSound;
};

// The intro's movie calls on the engine's movie player.
class CEngineIntroMovies final : public CIntroMovies {
public:
    bool MovieExists(int16_t id) override { return ::MovieExists(id); }
    void* NewMovie(int16_t x, int16_t y, int16_t id) override { return ::NewMovie(x, y, id); }
    int32_t MovieDuration(void* movie) override { return ::MovieDuration(static_cast<CMciAvi*>(movie)); }
    void MovieStart(void* movie) override { ::MovieStart(static_cast<CMciAvi*>(movie)); }
    int32_t MovieGetTime(void* movie) override { return ::MovieGetTime(static_cast<CMciAvi*>(movie)); }
    void KillMovie(void* movie) override { ::KillMovie(static_cast<CMciAvi*>(movie)); }
};

COrvanApp::COrvanApp()
    : mSound(std::make_unique<CEngineSound>(*this)), mSoundPort(std::make_unique<CProgramSoundPort>(*mSound)),
      mDisplayEngine(std::make_unique<CDisplayEngine>()), mEngineMovies(std::make_unique<CEngineIntroMovies>()),
      mMovies(mEngineMovies.get())
{
    SetSoundPort(mSoundPort.get());
    SetDisplayPort(mDisplayEngine.get());
    // The idle lists of the visual layer count the engine's ticks, and a
    // redraw they ask for is one engine update.
    SetTickSource([] { return static_cast<int32_t>(TickCount()); });
    SetEngineUpdate([] { Wait(0); });
}

COrvanApp::~COrvanApp()
{
    try {
        Exit();
    } catch (...) {
        // The program is ending; nothing is left to report to.
    }
    SetSoundPort(nullptr);
    SetDisplayPort(nullptr);
    SetEngineUpdate(nullptr);
    SetTickSource(nullptr);
}

void COrvanApp::SetIntroMovies(CIntroMovies* movies) { mMovies = movies ? movies : mEngineMovies.get(); }

const char* COrvanApp::GetTitle()
{
    const char* title = LoadStringResource(kIdsAppTitle);
    return title ? title : "Zaravi";
}

void COrvanApp::AfterInit()
{
    // Read into a scratch block: what counts is that a missing file resets
    // the user's preferences to their defaults.
    AppPrefsBlock scratch;
    GetUserPrefs().ReadAppBlock({}, &scratch);
    GetUserPrefs().SetPrintMethod(1);
    SetPrintMode(kPrintColor);
    if (GetUserPrefs().AllowSaving())
        GetUserPrefs().Save();
}

namespace {

// A press on the view waiting in the queue, taken away.
bool TakeClick()
{
    platform::PumpEvents();
    return platform::HasEventOfKind(platform::EventKind::LButtonDown, true) ||
           platform::HasEventOfKind(platform::EventKind::LButtonDoubleClick, true);
}

// One engine tick, then sleep to the next tick boundary: the intro's loops
// must not spin a core while the movie plays.
void TickOnce()
{
    Wait(0);
    platform::WaitForEvents(platform::MillisecondsToNextTick());
}

bool Reached(uint32_t tick) { return static_cast<int32_t>(TickCount() - tick) >= 0; }

} // namespace

void COrvanApp::PlayIntro()
{
    // 1. No launcher ever starts this program.
    if (IsAppLaunched(kLaunchLocal | kLaunchNetwork))
        return;
    // 2. Without the intro's movie resource, or its file, there is nothing
    // to play.
    const ResTag tag = MakeResTag("MOV");
    const int16_t id = ResolveResourceId(kIntroMovie, tag);
    CResMgr* mgr = GetResMgr(id);
    if (!mgr || !mgr->IsOpen() || !mgr->FindEntry(tag, id))
        return;
    if (!mMovies || !mMovies->MovieExists(kIntroMovie))
        return;
    // 3. The sound driver is not given away: the movie's sound plays
    // through our own mixer, on the driver the program holds.
    // 4.
    void* movie = mMovies->NewMovie(kIntroX, kIntroY, kIntroMovie);
    if (movie) {
        const int32_t duration = mMovies->MovieDuration(movie);
        mMovies->MovieStart(movie);
        // However the movie reports its time, the intro lasts no longer
        // than the movie's length and the stall limit together.
        const uint32_t lastTick = TickCount() + static_cast<uint32_t>(std::max(duration, 0) / 10) + kIntroStallLimit;
        // 5. Until it starts; a movie that never starts must not hold the
        // program, so the wait has an end.
        bool skip = false;
        uint32_t giveUp = TickCount() + kIntroStallLimit;
        int32_t time = mMovies->MovieGetTime(movie);
        while (time <= 0) {
            TickOnce();
            if (TakeClick() || platform::IsQuitPending() || Reached(giveUp)) {
                skip = true;
                break;
            }
            time = mMovies->MovieGetTime(movie);
        }
        // 6. To its end, or to a press; a movie that stops moving is given
        // up the same way.
        giveUp = TickCount() + kIntroStallLimit;
        while (!skip) {
            TickOnce();
            if (TakeClick() || platform::IsQuitPending())
                break;
            const int32_t now = mMovies->MovieGetTime(movie);
            // A repeating movie that has wrapped round to its start has
            // ended as surely as one that reads 0.
            if (now >= duration || now == 0 || now < time || Reached(lastTick))
                break;
            if (now != time) {
                time = now;
                giveUp = TickCount() + kIntroStallLimit;
            } else if (Reached(giveUp)) {
                break;
            }
        }
        // 7.
        mMovies->KillMovie(movie);
    }
}

ModuleJumpTable* COrvanApp::ApplicationJumpTable(unsigned module)
{
    switch (module) {
    case 1: return GetHomeModuleTable();
    case 2: return GetLabModuleTable();
    case 4: return GetEmptyModuleTable();
    case 5: return GetFactBookModuleTable();
    default:
        platform::Trace("!!!ERROR!!! Invalid module num passed to COrvanApp::ApplicationJumpTable().\n");
        platform::Trace("\tReturning NULL!!!!\n");
        return nullptr;
    }
}

void COrvanApp::Quit()
{
    if (CTlxApp* app = GetTlxApp())
        app->Quit();
}

AppPrefsBlock* COrvanApp::GetAppPrefsBlock(int16_t* size)
{
    if (size)
        *size = static_cast<int16_t>(AppPrefsBlock::kSize);
    return &mSettings;
}

// The content compiler stores the palettes for these same values.
double COrvanApp::GetGamma(int32_t paletteId) { return palformat::ProgramGamma(paletteId); }

bool COrvanApp::GetUserNameAndPath(char* name, int nameSize, char* folder, int folderSize)
{
    // No launcher is ever reported, so the user is the preference store's.
    std::string user;
    if (COrvanPrefs* prefs = GetAppPrefs())
        user = prefs->GetCurrentUser();
    std::string path = user.empty() ? std::string() : GetUserFolder(user);
    auto room = [](int size) { return size > 0 ? static_cast<size_t>(size) : size_t{0}; };
    CopyOut(user, name, room(nameSize));
    CopyOut(path, folder, room(folderSize));
    return !path.empty();
}

void COrvanApp::GetScreenSize(int32_t* width, int32_t* height)
{
    if (width)
        *width = 640;
    if (height)
        *height = 480;
}
