// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine's application object: one per program, built before the
// program's main entry. It owns what is engine-wide (module files, user
// preferences, idle callbacks, the sound manager's connection), starts the
// engine from the view's initial update, enters the home module on the
// first paint and shuts everything down again. The program derives its own
// application class from it and supplies the names, the module table, the
// quit action and the screen size.
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Engine/Core/CMovieList.h"
#include "Engine/Core/CNetworkInstall.h"
#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"
#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/CUserPrefs.h"

#include "Engine/Core/ModuleJumpTable.h"
#include "Platform/VirtualKeys.h"

namespace platform {
struct Event;
}

class AppPrefsBlock;
class CIdleList;
struct SSavedContext;

// The PCM format record the sound manager is started with.
struct SCoreWaveFormat {
    uint16_t formatTag = 1;
    uint16_t channels = 1;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
};

// What the engine asks of its sound manager. The sound manager lives in the
// media library, which builds on this one, so the program connects the two
// (SetSoundPort); without a port the engine runs silent.
class CCoreSoundPort {
public:
    virtual ~CCoreSoundPort() = default;
    // 0 when the sound manager could not be started.
    virtual int Init(const SCoreWaveFormat& format) = 0;
    virtual bool VolumeSupported() = 0;
    virtual void Service() = 0;
    virtual void PurgeAllSounds() = 0;
    // Activation takes the sound driver back; deactivation empties the
    // queue and lets the driver go to the system.
    virtual void OnActivateApp(bool active) = 0;
    // The view is gone: empty the queue and release the driver.
    virtual void ReleaseDriver() = 0;

    // The module sounds. A port that plays none keeps these defaults.
    // Plays `id` on the first free channel; false when it cannot.
    virtual bool PlayOnFreeChannel(int16_t id) { (void)id; return false; }
    virtual bool IsAnySoundPlaying() { return false; }
    virtual void StopAllSounds() {}
    virtual void PreloadSound(int16_t id) { (void)id; }
    // Queues `id` on `channel` after what plays there, `times` times.
    virtual void QueueSound(int16_t id, int16_t channel, int16_t times) { (void)id; (void)channel; (void)times; }
    virtual void DeleteBackupFiles() {}
    // The short soft sound of a refused press (a click outside the limit).
    virtual void Beep() {}
};

// What the engine's tick and input handling ask of the display engine:
// single-switch scanning, the control-bar icons, the things on the screen a
// press can hit, and drawing. The display engine lives in libraries that
// build on this one and connects itself here (SetDisplayPort); without it
// scanning is never on, nothing on the screen takes a press and nothing is
// drawn.
// What a suspended module's display keeps (its sprite table and statics)
// while a sub-module runs on fresh ones.
class CDisplayContextState {
public:
    virtual ~CDisplayContextState() = default;
};

class CCoreDisplayPort {
public:
    virtual ~CCoreDisplayPort() = default;

    // ---- scanning ----
    virtual bool IsScanning() { return false; }
    virtual void SetScanning(bool on) { (void)on; }
    // Scanning is on and no scan item's action runs.
    virtual bool IsScanReady() { return false; }
    // Activates the highlighted item as a press on it would.
    virtual void SelectScanItem() {}
    // The scanning step, with the millisecond clock.
    virtual void ScanTick(uint32_t now) { (void)now; }
    // Milliseconds each item stays highlighted.
    virtual uint32_t GetScanDwell() { return 0; }
    virtual void SetScanDwell(uint32_t ms) { (void)ms; }
    // The highlighted item's point; false when none is highlighted.
    virtual bool GetScanPoint(CPoint16* point) { (void)point; return false; }
    // The highlight back to the shared sprite 1 at no offset.
    virtual void ResetScanHighlight() {}
    // Module entry: scanning as the user's preferences have it, and the
    // icons' scan items forgotten.
    virtual void ConfigureScanning(const CUserPrefs& prefs) { (void)prefs; }
    // Module exit: no highlight sprite and no scan items.
    virtual void ClearScanning() {}

    // ---- the control-bar icons ----
    enum Icon { kExitIcon = 0, kMiddleIcon = 1, kPrintIcon = 2 };
    // Module entry and context restore: the icons the settings allow, set
    // up with the module's pictures and taken into the screen palette.
    struct SIconSettings {
        bool homeExit = false; // the exit icon in the home module
        bool middle = false;
        bool print = false;
    };
    virtual void SetUpIcons(int32_t module, bool homeModule, const SIconSettings& settings)
    {
        (void)module; (void)homeModule; (void)settings;
    }
    // Module exit and context save: back into the base palette, hidden.
    virtual void TakeDownIcons() {}
    virtual bool IconHit(int icon, const CPoint16& point) { (void)icon; (void)point; return false; }
    // The icon's alternate (pressed) picture, or its normal one again.
    virtual void ShowIconPressed(int icon, bool pressed) { (void)icon; (void)pressed; }

    // ---- spots ----
    // Module entry: the module's spot group; module exit: every spot goes.
    virtual void LoadSpotGroup(int32_t id) { (void)id; }
    virtual void DeleteAllSpots() {}

    // ---- cursors ----
    // The colour arrow or watch when one is set, else the system's.
    virtual void SetArrowCursor();
    virtual void SetWatchCursor();
    // Module exit and context save: the colour cursors go.
    virtual void DestroyColourCursors() {}

    // ---- what lies on the screen ----
    enum Target { kSpot = 1, kStatic = 2, kAnimation = 4, kText = 8 };
    // The first text object with a word under the point, and the word's
    // index; null when none.
    virtual CText* TextHit(const CPoint16& point, int16_t* word)
    {
        (void)point;
        *word = -1;
        return nullptr;
    }
    // The defaults new text objects take (colour codes and background
    // mode); module entry sets 0, 14 and 4.
    virtual void SetTextDefaults(int16_t foregroundCode, int16_t backgroundCode, int16_t mode)
    {
        (void)foregroundCode; (void)backgroundCode; (void)mode;
    }
    // Deletes every text object (module exit).
    virtual void DeleteAllTexts() {}
    // Gives a press to the first animation, static or spot under the point
    // that takes one (tolerant: up to 5 pixels off the picture counts);
    // true when one did, with what it answered.
    virtual bool Click(int target, const CPoint16& point, bool tolerant, int16_t* result)
    {
        (void)target; (void)point; (void)tolerant; (void)result;
        return false;
    }
    // What lies under the point: a spot's id, a static's index, an
    // animation or a text object.
    virtual bool FindAt(int target, const CPoint16& point, intptr_t* value)
    {
        (void)target; (void)point; (void)value;
        return false;
    }

    // ---- drawing ----
    // Marks a screen area for drawing again.
    virtual void InvalRect(const CRect16& rect) { (void)rect; }
    // Draws the dirty rectangles at once.
    virtual void DrawDirty() {}
    // Steps every animation once and draws the dirty rectangles.
    virtual void AnimateAndUpdate() {}
    // Every animation has ended.
    virtual bool AnimationsEnded() { return true; }
    // Module exit: every animation goes.
    virtual void DeleteAllAnimations() {}
    // Module entry: the animations' default step delay is 2 ticks again.
    virtual void ResetAnimStepDelay() {}
    // Shows the work page with a transition effect (0 none); with
    // runAnimations the running animations are first stepped to their end.
    virtual void ShowWork(int16_t effect, bool runAnimations) { (void)effect; (void)runAnimations; }
    // Fills the backdrop with white and redraws the statics over it.
    virtual void WhiteOutBackground() {}
    // Fades the screen palette to black over `ticks` ticks.
    virtual void FadeToBlack(int16_t ticks) { (void)ticks; }
    // Fades it from black back to its colours (0 ticks: at once).
    virtual void FadeFromBlack(int16_t ticks) { (void)ticks; }
    // Keeps a copy of the work page for the dissolve transition; frees it.
    virtual void SaveWorkPage() {}
    virtual void ReleaseSavedPage() {}

    // ---- the screen: pages, palettes and the dirty list ----
    // Start-up: the screen palette and the base palette (both id 0), the
    // work and background pages at this size with the screen palette, and
    // an empty dirty list.
    virtual void CreateScreen(int32_t width, int32_t height) { (void)width; (void)height; }
    // Exit: frees the pages, the dirty list and both palettes.
    virtual void DestroyScreen() {}
    // Makes palette `id` the screen palette, with new pages when asked;
    // false, with nothing changed, when it cannot be loaded.
    virtual bool LoadModulePalette(int32_t id, bool rebuildPages) { (void)id; (void)rebuildPages; return false; }
    virtual int32_t GetLoadedPaletteId() { return 0; }
    // Takes a screen area off the dirty list; null empties the list.
    virtual void ValidRect(const CRect16* rect) { (void)rect; }
    // Paints the whole view black at once.
    virtual void PaintBlack() {}
    // The view's paint: the whole screen drawn again. False when there is
    // no display engine to draw it.
    virtual bool PaintScreen() { return false; }

    // ---- the backdrop, statics and sprites ----
    // Makes sprite `id` the backdrop, drawn into the background page.
    virtual void SetBackground(int32_t id) { (void)id; }
    // Forgets the backdrop's picture (module exit).
    virtual void ClearBackground() {}
    // The sprite origins of 'HT#' resource `id`.
    virtual void LoadSpriteHotSpots(int32_t id) { (void)id; }
    virtual void DeleteAllStatics() {}
    // Deletes every sprite with an id in [low, high].
    virtual void DeleteSprites(int32_t low, int32_t high) { (void)low; (void)high; }
    // Frees the pixels of every purgeable memory item.
    virtual void PurgeAllMemory() {}
    // Exit: every static and every sprite goes.
    virtual void FreeStaticsAndSprites() {}
    // The current sprite table and statics, handed over; fresh ones serve
    // from now on. Null when there is nothing to keep.
    virtual std::unique_ptr<CDisplayContextState> SaveDisplayContext() { return nullptr; }
    // Deletes the sub-module's and takes the kept ones back.
    virtual void RestoreDisplayContext(std::unique_ptr<CDisplayContextState> state) { (void)state; }
    // Every static drawn again into the background page.
    virtual void RedrawStatics() {}
};

// The host's version as the engine tests it. This system is reported as
// a Windows NT 4 host: settings are per user as there, and neither the
// Win32s nor the Windows 95 special cases apply.
class CSysInfo {
public:
    CSysInfo();
    explicit CSysInfo(uint32_t version) : mVersion(version) {}
    bool IsWinNT() const { return (mVersion & 0x80000000u) == 0; }
    uint16_t GetWindowsVersion() const { return static_cast<uint16_t>(mVersion & 0xFFFF); }
    int MajorVersion() const { return static_cast<int>(mVersion & 0xFF); }
    bool IsWin32s() const { return !IsWinNT() && MajorVersion() <= 3; }
    bool IsWin95() const { return !IsWinNT() && MajorVersion() >= 4; }

private:
    uint32_t mVersion;
};

class CCoreApp : public CResourceHost {
public:
    CCoreApp();
    // A derived application's destructor calls Exit itself: from here the
    // application's own operations can no longer be reached.
    ~CCoreApp() override;

    // ---- the application's operations, in slot order ----
    virtual const char* GetShortName() = 0;
    virtual const char* GetTitle() = 0;
    virtual const char* GetVersion() = 0;
    virtual void AfterInit() = 0;
    virtual void BeforeExit() = 0;
    virtual ModuleJumpTable* ApplicationJumpTable(unsigned module) = 0;
    void Quit() override = 0;
    // 0 home, 1 same module, 2 quit.
    virtual int16_t RunAdultSection() = 0;
    virtual int32_t GetHomeModule() { return 1; }
    virtual void PlayIntro() {}
    virtual AppPrefsBlock* GetAppPrefsBlock(int16_t* size);
    virtual void ResetAppPrefsBlock() {}
    // A 0x00BBGGRR colour: the system's button face.
    virtual uint32_t GetBackgroundColor() { return 0x00C0C0C0; }
    virtual int16_t GetHomeSoundRepeats() { return 1; }
    virtual int32_t SkipsResDownload(int32_t module);
    virtual int16_t GetSampleRate() { return 11050; }
    virtual int16_t GetBitsPerSample() { return 8; }
    virtual void GetWaveFormat(SCoreWaveFormat* format);
    virtual int32_t GetReservedTime() { return 1750; }
    virtual int32_t GetReservedValue() { return 0; }
    // GetResMgr is the resource host's: the manager of module id / 1000.
    virtual double GetGamma(int32_t paletteId);
    virtual bool GetUserNameAndPath(char* name, int nameSize, char* folder, int folderSize) = 0;
    virtual void GetScreenSize(int32_t* width, int32_t* height) = 0;
    virtual bool IsTPActive();
    virtual bool IsNetLaunched();
    virtual bool IsLauncherLaunched();
    // RemapResourceId is the resource host's: the id unchanged.

    // ---- life ----
    void Init();
    void Start();
    void Exit();
    bool IsRunning() const { return mStarted != 0; }
    // Init ran to its end: the engine may be started.
    bool IsInitComplete() const { return mInitComplete; }

    // ---- the guarded entry points the shell calls ----
    void SafeInit();
    void SafeExit();
    void SafeTick();
    // The key with the modifiers its event carried; without them, the
    // modifiers held now.
    int32_t SafeKeyDown(int32_t key, platform::KeyModifiers modifiers);
    int32_t SafeKeyDown(int32_t key);
    // A key event with the character it typed (text entries read it with
    // TypedCharOfKey while the module handles the key).
    int32_t SafeKeyDown(const platform::Event& event);
    int16_t SafeMouseDownAt(const CPoint16& point);
    int32_t SafeMouseDown(const CPoint16& point);
    void SafePaint();
    // Shows message 40001 for an out-of-memory failure, 40011 for any
    // other, and throws CCorExceptionExit.
    [[noreturn]] void ReportException(bool outOfMemory);
    // True while one of the entry points runs: a close arriving now must
    // not destroy the engine under the running call.
    bool IsInsideEntryPoint() const { return mEntryDepth > 0; }
    // Why the engine ended the program, in one line: a module file not
    // found or not opened, Cancel at a prompt, a failed network copy, a
    // failure report. Empty while nothing went wrong; the first reason is
    // the one kept.
    void NoteFailure(const std::string& reason);
    const std::string& GetFailure() const { return mFailure; }

    // ---- the tick and input ----
    void Tick();
    int32_t KeyDown(int32_t key, platform::KeyModifiers modifiers);
    int32_t KeyDown(int32_t key);
    int32_t KeyDown(int32_t key, platform::KeyModifiers modifiers, int32_t typed);
    int16_t MouseDown(const CPoint16& point);
    // The adult-section key: this letter with Ctrl and with Alt or Shift.
    static constexpr int32_t kAdultSectionKey = 'A';
    // Keypad minus and plus lengthen and shorten the scanning dwell by this
    // step, within these limits.
    static constexpr uint32_t kDwellStep = 15;
    static constexpr uint32_t kDwellLongest = 390;
    static constexpr uint32_t kDwellShortest = 30;
    int32_t CanClick(const CPoint16& point);
    // The pointer and the primary button, and with flags what lies under
    // the pointer (1 spot, 2 static, 4 animation, 8 text object).
    bool GetMouseHit(int16_t flags, int32_t* kind, intptr_t* value);
    void GetLastClick(int16_t* x, int16_t* y) const;
    // A scan selection stands in for a press at the item's point.
    void SetLastClick(int32_t x, int32_t y)
    {
        mLastClickX = x;
        mLastClickY = y;
    }
    void SetClickLimit(const CRect16* limit);
    // The whole screen drawn again; the first one starts the engine.
    void UpdateScreen();

    // ---- modules ----
    void GoToModule(int32_t module, bool notify);
    void ExitModule(bool ask);
    void GoBack();
    void SaveContext();
    void RestoreContext();
    void SetExitRequest() { mExitRequest = 1; }
    bool HasExitRequest() const { return mExitRequest != 0; }
    bool HasSavedContext() const { return mSavedContext != nullptr; }
    int32_t GetPreviousModule() const { return mPreviousModule; }
    ModuleJumpTable* GetModuleDescriptor() { return mModuleDescriptor; }
    int16_t GetModuleOriginX() const { return mModuleOriginX; }
    int16_t GetModuleOriginY() const { return mModuleOriginY; }
    int32_t ScreenToModuleX(int32_t x) const { return x - mModuleOriginX; }
    int32_t ScreenToModuleY(int32_t y) const { return y - mModuleOriginY; }
    int32_t GetBackdropId() const { return mBackdropId; }
    void SetBackdropId(int32_t id) { mBackdropId = id; }
    // Module switches (and the exit request) asked for while the module is
    // being called (a click, a key, its tick, an idle walk, any of its
    // entries) or while a switch is under way wait until that is over:
    // nothing the module owns is deleted under a call into it. Elsewhere
    // they run at once.
    void RunOrDefer(void (*action)(int32_t), int32_t argument);
    bool IsDispatching() const { return mDispatchDepth > 0; }
    bool IsModuleTickRunning() const { return mModuleTickRunning != 0; }
    // The module's origin from its PNT resources.
    void LoadModuleOrigin(int32_t module);
    // Longest wait for the module-transition sound, in milliseconds.
    static constexpr uint32_t kTransitionSoundLimit = 10000;
    // Longest wait for the entry sound, and for a module's animations to end
    // before it is left, in milliseconds: a sound or an animation that never
    // reports its end cannot hold the program.
    static constexpr uint32_t kEntrySoundLimit = 60000;
    static constexpr uint32_t kAnimationEndLimit = 10000;
    // Ticks of the palette fades around module entry and the adult section.
    static constexpr int16_t kModuleFadeTicks = 20;

    // ---- module resource files ----
    // With `prompt`, a file that cannot be opened is asked for again as
    // long as the user answers OK; Cancel notes the failure, quits and
    // throws the exit exception, ending the start or the run at once.
    bool OpenModuleResFile(int32_t module, bool prompt) override;
    void CloseModuleResFile(int32_t module) override;
    // Says, with an OK button alone, that the module's file is damaged,
    // naming it and its folder; once a run for each file, however often its
    // damaged ids are met. The program goes on without what they name.
    void ReportDamagedModuleFile(int32_t module) override;
    // The same for an on-demand module's file that could not be opened:
    // named missing from its folder, or damaged when it is there. Once a
    // run for each file, whichever of the two named it first.
    void ReportUnopenedModuleFile(int32_t module) override;
    // The module's file name, in the letter case the data folder has it.
    std::string FoundModuleResFileName(int32_t module) const;
    bool DownloadResourceFile(int32_t module, bool announce) override;
    bool DeleteLocalResourceFile(int32_t module);
    bool IsNetworkInstall() const override { return mNetworkInstall != 0; }
    const std::string& GetNetworkSourceFolder() const { return mNetworkSourceFolder; }
    void ServiceSound() override;

    // ---- accessors ----
    const std::string& GetAppFolder() const { return mAppFolder; }
    const std::string& GetShortNameCopy() const { return mShortName; }
    CUserPrefs& GetUserPrefs() { return mUserPrefs; }
    CIdleList* GetIdleList() { return mIdleList.get(); }
    // The open movies (null before Init and after Exit) and whether any
    // exists; the movie player keeps both.
    CMovieList* GetMovieList() { return mMovieList.get(); }
    bool AreMoviesPresent() const { return mMoviesPresent != 0; }
    void SetMoviesPresent(bool present) { mMoviesPresent = present ? 1 : 0; }
    int32_t GetScreenWidth() const { return mScreenWidth; }
    int32_t GetScreenHeight() const { return mScreenHeight; }
    bool IsBusy() const { return mBusyCount != 0; }
    int32_t GetBusyCount() const { return mBusyCount; }
    // Busy count + 1 and the watch; - 1, pending input dropped, and the
    // arrow once no longer busy. The end of a module entry keeps the input:
    // a press or key that cut the entry sounds short is left for the module.
    void BeginWatchCursor();
    void EndWatchCursor(bool dropInput = true);
    void SetBusy(bool busy) { mBusyCount += busy ? 1 : -1; }
    void SuspendScreenUpdate() { mUpdatesSuspended = 1; }
    // Puts the suspension back to what it was (printing's message boxes).
    void SetUpdatesSuspended(bool suspended) { mUpdatesSuspended = suspended ? 1 : 0; }
    // Set for the length of a print: every screen update then composes the
    // work page without showing it.
    void SetComposeOnly(bool on) { mComposeOnly = on ? 1 : 0; }
    bool IsComposeOnly() const { return mComposeOnly != 0; }
    bool AreUpdatesSuspended() const { return mUpdatesSuspended != 0; }
    bool IsResourcePathFromIni() const { return mResPathFromIni != 0; }
    bool IsCreatingModule() const { return mCreatingModule != 0; }
    bool IsExitingModule() const { return mExitingModule != 0; }
    bool IsOutsideSection() const { return mOutsideSection != 0; }
    bool IsSpotHighlighting() const { return mSpotHighlighting != 0; }
    void SetSpotHighlighting(bool on) { mSpotHighlighting = on ? 1 : 0; }
    void SetFadeSteps(int32_t steps) { mFadeSteps = steps; }
    void SetFadeStepTime(int32_t ms) { mFadeStepTime = ms; }
    int32_t GetFadeSteps() const { return mFadeSteps; }
    int32_t GetFadeStepTime() const { return mFadeStepTime; }
    void SaveWorkPage() { mDisplay->SaveWorkPage(); }
    void ReleaseSavedPage() { mDisplay->ReleaseSavedPage(); }
    void EnableAdultSectionKey(bool allowed) { mAdultKeyAllowed = allowed ? 1 : 0; }
    void EnableQuitKey(bool allowed) { mQuitKeyAllowed = allowed ? 1 : 0; }
    bool IsWinNT() const { return mSysInfo.IsWinNT(); }
    bool IsWin32s() const { return mSysInfo.IsWin32s(); }
    bool IsWin95() const { return mSysInfo.IsWin95(); }
    bool IsWinNT4() const { return mSysInfo.IsWinNT() && mSysInfo.MajorVersion() > 3; }
    CNetworkInstall& GetNetworkInstall() { return mNetwork; }

    // The display engine connects itself here (null: none).
    void SetDisplayPort(CCoreDisplayPort* port) { mDisplay = port ? port : &mNoDisplay; }
    CCoreDisplayPort& GetDisplay() { return *mDisplay; }
    bool IsScanningSuspended() const { return mScanningSuspended != 0; }
    void SetScanningSuspended(bool suspended) { mScanningSuspended = suspended ? 1 : 0; }
    // Scanning blocked by the module, and whether it ran when blocked.
    bool IsScanningBlocked() const { return mScanningBlocked != 0; }
    bool ScanningWasActive() const { return mScanningWasActive != 0; }
    void SetScanningBlocked(bool blocked, bool wasActive)
    {
        mScanningBlocked = blocked ? 1 : 0;
        mScanningWasActive = wasActive ? 1 : 0;
    }
    bool IsRestoringContext() const { return mRestoringContext != 0; }
    int32_t GetRequestedPaletteId() const { return mRequestedPaletteId; }
    void SetRequestedPaletteId(int32_t id) { mRequestedPaletteId = id; }
    // The palette index the last loaded palette gives to black.
    void SetBlackIndex(uint8_t index) { mBlackIndex = index; }
    uint8_t GetBlackIndex() const { return mBlackIndex; }
    // The program connects its sound manager here (null: none).
    void SetSoundPort(CCoreSoundPort* port) { mSoundPort = port; }
    CCoreSoundPort* GetSoundPort() { return mSoundPort; }
    // The shell's way of delivering waiting close and activation messages
    // from inside the tick (and so from inside the engine's own loops).
    using SystemMessagePump = void (*)();
    static void SetSystemMessagePump(SystemMessagePump pump);
    // Where the module files built with the program are looked for first.
    // Defaults to the platform's resource folder; tests point it elsewhere.
    void SetLocalResourceFolder(const std::string& folder) { mLocalResFolder = folder; }

    // The engine's font file, in the resource folder.
    static constexpr char kEngineFontFile[] = "BRVLFNT1.FON";

    // The registry key and INI section the engine keeps its resource path
    // and network setting in.
    std::string EngineRegistryKey();

private:
    class EntryGuard;
    template <typename Fn>
    auto Guarded(Fn&& fn) -> decltype(fn());
    void ConnectPrefsHost();
    bool FindModuleZero();
    bool TryModuleZeroAt(const std::string& path);
    // The alert of a module's file, damaged or (`unopened`) not to be had.
    void ReportModuleFileOnce(int32_t module, bool unopened);
    // What the last search for module 0's file found missing, as one line.
    std::string mModuleZeroProblem;
    // The module files already named this run, damaged or missing.
    std::vector<bool> mDamagedFilesReported = std::vector<bool>(kResModuleCount, false);
    void EnterHomeModule();
    // Counts the calls into the module and the switches under way; the
    // last one to end carries out what was deferred meanwhile.
    class DispatchGuard {
    public:
        explicit DispatchGuard(CCoreApp& app) : mApp(app) { ++mApp.mDispatchDepth; }
        ~DispatchGuard() noexcept(false)
        {
            if (--mApp.mDispatchDepth == 0 && std::uncaught_exceptions() == 0)
                mApp.RunDeferred();
        }
        DispatchGuard(const DispatchGuard&) = delete;
        DispatchGuard& operator=(const DispatchGuard&) = delete;

    private:
        CCoreApp& mApp;
    };
    void RunDeferred();
    void RunAdultSectionKey();
    void ReadUserAppBlock();
    void PlayEntrySounds(int32_t module);
    // Module palette module x 1000 as the screen palette (palette 0 when it
    // is missing); the requested palette becomes the loaded one.
    void LoadScreenPalette(int32_t module);
    // The control-bar icons of the module as the user's settings allow.
    void SetUpIcons(int32_t module);

    std::string mAppFolder;
    std::string mShortName;
    int32_t mPreviousModule = 0;
    int32_t mExitRequest = 0;
    int16_t mModuleOriginX = 0;
    int16_t mModuleOriginY = 0;
    int32_t mSpotHighlighting = 0;
    std::unique_ptr<CIdleList> mIdleList;
    std::unique_ptr<CMovieList> mMovieList;
    int32_t mScreenWidth = 0;
    int32_t mScreenHeight = 0;
    ModuleJumpTable* mModuleDescriptor = nullptr;
    int32_t mLastClickX = 0;
    int32_t mLastClickY = 0;
    uint32_t mLastModuleTick = 0;
    int32_t mStarted = 0;
    int32_t mCreatingModule = 0;
    int32_t mOutsideSection = 0;
    int32_t mExitingModule = 0;
    int32_t mPaletteIndexBase = 10;
    CUserPrefs mUserPrefs;
    int32_t mBusyCount = 0;
    CCoreSoundPort* mSoundPort = nullptr;
    CCoreDisplayPort mNoDisplay;
    CCoreDisplayPort* mDisplay = &mNoDisplay;
    int32_t mLauncherFound = 0;
    std::string mLauncherSwapFile;
    int32_t mResPathFromIni = 0;
    CSysInfo mSysInfo;
    std::new_handler mPreviousNewHandler = nullptr;
    bool mNewHandlerInstalled = false;
    int32_t mUpdatesSuspended = 1;
    int32_t mRestoringContext = 0;
    int32_t mModuleTickRunning = 0;
    int32_t mLoadedPaletteId = 0;
    int32_t mRequestedPaletteId = 0;
    uint8_t mBlackIndex = 0;
    int32_t mComposeOnly = 0;
    int32_t mScanningSuspended = 0;
    int32_t mScanningWasActive = 0;
    int32_t mScanningBlocked = 0;
    CRect16 mClickLimit{0, 0, 0, 0};
    int32_t mMoviesPresent = 0;
    int32_t mAdultKeyAllowed = 1;
    int32_t mQuitKeyAllowed = 1;
    int32_t mFadeSteps = 10;
    int32_t mFadeStepTime = 30;
    int32_t mNetworkInstall = 0;
    int32_t mNetworkLaunched = 0;
    std::string mNetworkSourceFolder;
    CNetworkInstall mNetwork;

    int32_t mBackdropId = 0;
    std::unique_ptr<SSavedContext> mSavedContext;
    int mDispatchDepth = 0;
    void (*mDeferredAction)(int32_t) = nullptr;
    int32_t mDeferredArgument = 0;

    bool mInitComplete = false;
    int mEntryDepth = 0;
    std::string mFailure;
    std::string mLocalResFolder;
    // The engine's font file as it was added at start-up; empty when it
    // was not.
    std::string mFontFile;
};

// The global application pointer every procedural engine call goes through.
CCoreApp* GetCoreApp();
