// SPDX-License-Identifier: GPL-3.0-or-later
// The engine application's module switching: entering and leaving modules,
// and suspending one while a sub-module runs.
#include <cstring>
#include <string>

#include "Engine/Core/AppPrefsBlock.h"
#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CIdleList.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/LittleEndian.h"
#include "Engine/Core/ResourceId.h"
#include "Engine/Core/SSavedContext.h"
#include "Platform/Clock.h"
#include "Platform/CommandLine.h"
#include "Platform/Cursor.h"
#include "Platform/EventLoop.h"
#include "Platform/Trace.h"

namespace {

constexpr int16_t kTransitionSound = 991;
constexpr int16_t kEntrySound = 990;
constexpr int16_t kEntryChannel = 1;

bool ReadPoint(CResMgr* mgr, int32_t id, int16_t& x, int16_t& y)
{
    if (!mgr || !mgr->IsOpen())
        return false;
    SResDirEntry* entry = mgr->FindEntry(restag::kPNT, id);
    if (!entry)
        return false;
    uint8_t bytes[4];
    if (!mgr->ReadAt(bytes, entry, sizeof bytes, 0))
        return false;
    x = static_cast<int16_t>(littleendian::Get16(bytes));
    y = static_cast<int16_t>(littleendian::Get16(bytes + 2));
    return true;
}

bool InputWaiting()
{
    using platform::EventKind;
    platform::PumpEvents();
    return platform::HasEventOfKind(EventKind::LButtonDown) || platform::HasEventOfKind(EventKind::LButtonDoubleClick) ||
           platform::HasEventOfKind(EventKind::RButtonDown) || platform::HasEventOfKind(EventKind::KeyDown);
}

} // namespace

void CCoreApp::ReadUserAppBlock()
{
    int16_t size = 0;
    AppPrefsBlock* block = GetAppPrefsBlock(&size);
    mUserPrefs.ReadAppBlock({}, block);
}

void CCoreApp::LoadModuleOrigin(int32_t module)
{
    CResMgr* mgr = GetResMgr(module * 1000);
    int16_t x = 0, y = 0;
    if (ReadPoint(mgr, module * 1000, x, y)) {
        mModuleOriginX = x;
        mModuleOriginY = y;
        return;
    }
    int16_t width = 512, height = 342;
    ReadPoint(mgr, module * 1000 + 1, width, height);
    mModuleOriginX = static_cast<int16_t>((mScreenWidth - width) / 2);
    mModuleOriginY = static_cast<int16_t>((mScreenHeight - height) / 2);
}

void CCoreApp::PlayEntrySounds(int32_t module)
{
    if (!mSoundPort || platform::CommandLineHas("/LM"))
        return;
    // The transition sound plays to its end before anything else happens;
    // a sound that never reports its end cannot hold the program for long.
    if (mSoundPort->PlayOnFreeChannel(kTransitionSound)) {
        const uint64_t until = platform::NowMilliseconds() + kTransitionSoundLimit;
        while (mSoundPort->IsAnySoundPlaying() && platform::NowMilliseconds() < until &&
               !platform::IsQuitPending()) {
            mSoundPort->Service();
            platform::SleepMilliseconds(10);
        }
    }
    if (mUserPrefs.ModuleEntrySound()) {
        mSoundPort->StopAllSounds();
        mSoundPort->PreloadSound(kEntrySound);
        const int16_t times = module == GetHomeModule() ? GetHomeSoundRepeats() : int16_t{1};
        mSoundPort->QueueSound(kEntrySound, kEntryChannel, times);
    }
}

void CCoreApp::GoToModule(int32_t module, bool notify)
{
    // A switch its entries ask for waits until the entry is complete.
    DispatchGuard guard(*this);
    // 1.
    ResetSharedResources();
    // 2.
    if (module != GetCurrentModule())
        mPreviousModule = GetCurrentModule();
    SetCurrentModule(module);
    // 3. The animations' step delay and the text defaults.
    mBusyCount = 0;
    mDisplay->ResetAnimStepDelay();
    mSpotHighlighting = 0;
    mDisplay->SetTextDefaults(0, 14, 4);
    // 4.
    FlushEvents(0xFFFF);
    BeginWatchCursor();
    // 5.
    if (module == GetHomeModule())
        ReadUserAppBlock();
    // 6.
    mDisplay->ResetScanHighlight();
    mDisplay->ConfigureScanning(mUserPrefs);
    // 7.
    if (mNetworkInstall && !DownloadResourceFile(module, false)) {
        NoteFailure("the network copy of module " + std::to_string(module) + "'s file failed");
        Quit();
        platform::SetSystemCursor(platform::SystemCursor::Arrow);
        return;
    }
    // 8.
    OpenModuleResFile(module, true);
    // 9.
    PlayEntrySounds(module);
    // 10.
    mUpdatesSuspended = 1;
    // 11.
    LoadScreenPalette(module);
    // 12.
    LoadModuleOrigin(module);
    // 13.
    mBackdropId = module * 1000;
    mDisplay->SetBackground(mBackdropId);
    // 14.
    SetUpIcons(module);
    // 15. The exit icon's normal picture is part of the icons' set-up.
    mDisplay->LoadSpotGroup(module * 1000);
    mDisplay->LoadSpriteHotSpots(module * 1000);
    // 16.
    mModuleDescriptor = ApplicationJumpTable(static_cast<unsigned>(module));
    if (mModuleDescriptor && mModuleDescriptor->create) {
        mCreatingModule = 1;
        struct Clear {
            int32_t& flag;
            ~Clear() { flag = 0; }
        } clear{mCreatingModule};
        mModuleDescriptor->create();
    }
    // 17.
    if (notify && mModuleDescriptor && mModuleDescriptor->state)
        mModuleDescriptor->state(mPreviousModule == GetCurrentModule() ? kModuleEnteredAgain : kModuleEntered);
    // 18. Animations come with the display engine.
    mDisplay->FadeToBlack(kModuleFadeTicks);
    mUpdatesSuspended = 0;
    mDisplay->AnimateAndUpdate();
    mDisplay->FadeFromBlack(kModuleFadeTicks);
    // 20. The entry sound plays on while the engine ticks; a press or a key
    // (left waiting for the module) cuts it short.
    if (mSoundPort && !platform::CommandLineHas("/LM")) {
        const uint64_t until = platform::NowMilliseconds() + kEntrySoundLimit;
        while (mStarted && mSoundPort->IsAnySoundPlaying() && !platform::IsQuitPending() &&
               platform::NowMilliseconds() < until) {
            if (InputWaiting()) {
                mSoundPort->StopAllSounds();
                break;
            }
            Tick();
            platform::WaitForEvents(platform::MillisecondsToNextTick());
        }
    }
    // 21.
    if (notify && mModuleDescriptor && mModuleDescriptor->started)
        mModuleDescriptor->started();
    // 22. What step 20 left waiting stays for the module (input that came
    // before the entry was flushed at its start).
    EndWatchCursor(false);
    // Scripts that start the program (the install test) wait for this.
    platform::Trace("Module %d entered\n", static_cast<int>(module));
}

void CCoreApp::SetUpIcons(int32_t module)
{
    CCoreDisplayPort::SIconSettings settings;
    settings.homeExit = mUserPrefs.HomeExitButton() != 0;
    settings.middle = mUserPrefs.MiddleButton() != 0;
    settings.print = mUserPrefs.AllowPrinting() != 0;
    mDisplay->SetUpIcons(module, module == GetHomeModule(), settings);
}

void CCoreApp::ExitModule(bool ask)
{
    DispatchGuard guard(*this);
    // 1.
    mExitingModule = 1;
    // 2. The module may let its running animations end first.
    // The engine ticks meanwhile (the module's own tick entry does not run
    // while it is being left): sounds go on, and a close ends the wait.
    if (ask && mModuleDescriptor && mModuleDescriptor->queryExit && mModuleDescriptor->queryExit() != 0) {
        const uint64_t until = platform::NowMilliseconds() + kAnimationEndLimit;
        while (!mDisplay->AnimationsEnded() && !platform::IsQuitPending() && platform::NowMilliseconds() < until) {
            if (mStarted)
                Tick();
            else
                mDisplay->AnimateAndUpdate();
            platform::WaitForEvents(platform::MillisecondsToNextTick());
        }
    }
    // 3.
    mDisplay->ClearScanning();
    // 4.
    if (mModuleDescriptor && mModuleDescriptor->exit)
        mModuleDescriptor->exit();
    mModuleDescriptor = nullptr;
    // 5.
    if (mSoundPort)
        mSoundPort->StopAllSounds();
    // 6.
    mDisplay->TakeDownIcons();
    // 7.
    mDisplay->DeleteAllStatics();
    mDisplay->DeleteAllAnimations();
    mDisplay->DeleteAllTexts();
    if (mIdleList)
        mIdleList->RemoveAll();
    // 8.
    mDisplay->DeleteSprites(GetCurrentModule() * 1000, GetCurrentModule() * 1000 + 999);
    // 9.
    mDisplay->DeleteAllSpots();
    if (mSoundPort)
        mSoundPort->PurgeAllSounds();
    // 10. Module 0's file too, when it is the current one: the engine's exit
    // before the home module was entered (a close during the intro) leaves
    // module 0 so, and closes that file in any case.
    CloseModuleResFile(GetCurrentModule());
    mDisplay->ClearBackground();
    // 11. A dissolve never reaches across modules.
    if (mSoundPort)
        mSoundPort->DeleteBackupFiles();
    ReleaseSavedPage();
    // 12.
    mDisplay->DestroyColourCursors();
    // 13.
    mExitingModule = 0;
}

void CCoreApp::GoBack()
{
    DispatchGuard guard(*this);
    if (GetCurrentModule() == GetHomeModule()) {
        Quit();
        return;
    }
    ExitModule(true);
    GoToModule(mPreviousModule, true);
}

void CCoreApp::SaveContext()
{
    DispatchGuard guard(*this);
    // 1.
    mExitingModule = 1;
    auto saved = std::make_unique<SSavedContext>();
    // 2.
    if (mModuleDescriptor && mModuleDescriptor->state)
        mModuleDescriptor->state(kModuleSuspended);
    // 3.
    if (mSoundPort)
        mSoundPort->StopAllSounds();
    // 4.
    mDisplay->TakeDownIcons();
    // 5.
    mDisplay->PurgeAllMemory();
    // 6.
    saved->currentModule = GetCurrentModule();
    saved->previousModule = mPreviousModule;
    saved->spotHighlighting = mSpotHighlighting;
    saved->backdropId = mBackdropId;
    saved->clickLimit = mClickLimit;
    saved->descriptor = mModuleDescriptor;
    saved->idleList = std::move(mIdleList);
    // 6, 7. The display's lists, with fresh ones in their place.
    saved->display = mDisplay->SaveDisplayContext();
    saved->movieList = std::move(mMovieList);
    if (saved->movieList)
        saved->movieList->SuspendAll(true);
    // 7.
    mIdleList = std::make_unique<CIdleList>();
    mMovieList = std::make_unique<CMovieList>();
    mMoviesPresent = 0;
    // 8.
    if (mSoundPort)
        mSoundPort->PurgeAllSounds();
    // 9.
    CloseModuleResFile(GetCurrentModule());
    mDisplay->ClearBackground();
    if (mSoundPort)
        mSoundPort->DeleteBackupFiles();
    ReleaseSavedPage();
    mDisplay->DestroyColourCursors();
    // 10.
    mClickLimit.SetEmpty();
    mModuleDescriptor = nullptr;
    mSavedContext = std::move(saved);
    mExitingModule = 0;
}

void CCoreApp::RestoreContext()
{
    if (!mSavedContext)
        return;
    DispatchGuard guard(*this);
    // 1.
    mUpdatesSuspended = 1;
    mRestoringContext = 1;
    ResetSharedResources();
    // 2, 3.
    std::unique_ptr<SSavedContext> saved = std::move(mSavedContext);
    mIdleList = std::move(saved->idleList);
    // The sub-module's movies go with its list; the module's own come back.
    mMovieList = std::move(saved->movieList);
    if (!mMovieList)
        mMovieList = std::make_unique<CMovieList>();
    mMoviesPresent = mMovieList->IsEmpty() ? 0 : 1;
    mMovieList->SuspendAll(false);
    SetCurrentModule(saved->currentModule);
    mPreviousModule = saved->previousModule;
    mSpotHighlighting = saved->spotHighlighting;
    mBackdropId = saved->backdropId;
    mClickLimit = saved->clickLimit;
    mModuleDescriptor = saved->descriptor;
    mDisplay->RestoreDisplayContext(std::move(saved->display));
    // 4.
    mBusyCount = 0;
    FlushEvents(0xFFFF);
    BeginWatchCursor();
    // 5.
    if (GetCurrentModule() == GetHomeModule())
        ReadUserAppBlock();
    // 6.
    if (mNetworkInstall && !DownloadResourceFile(GetCurrentModule(), false)) {
        NoteFailure("the network copy of module " + std::to_string(GetCurrentModule()) + "'s file failed");
        mRestoringContext = 0;
        Quit();
        platform::SetSystemCursor(platform::SystemCursor::Arrow);
        return;
    }
    OpenModuleResFile(GetCurrentModule(), true);
    // 7.
    LoadScreenPalette(GetCurrentModule());
    LoadModuleOrigin(GetCurrentModule());
    mDisplay->SetBackground(mBackdropId);
    mDisplay->RedrawStatics();
    // 8.
    SetUpIcons(GetCurrentModule());
    // 9.
    mDisplay->FadeToBlack(kModuleFadeTicks);
    mUpdatesSuspended = 0;
    mRestoringContext = 0;
    // 10.
    if (mModuleDescriptor && mModuleDescriptor->state)
        mModuleDescriptor->state(kModuleResumed);
    // 11. Animations come with the display engine.
    mDisplay->AnimateAndUpdate();
    mDisplay->FadeFromBlack(kModuleFadeTicks);
    EndWatchCursor(false);
}

void CCoreApp::LoadScreenPalette(int32_t module)
{
    if (!mDisplay->LoadModulePalette(module * 1000, true)) {
        platform::Trace("Warning! No module palette was loaded for module %i!\n", static_cast<int>(module));
        mDisplay->LoadModulePalette(0, true);
    }
    mLoadedPaletteId = mDisplay->GetLoadedPaletteId();
    mRequestedPaletteId = mLoadedPaletteId;
}
