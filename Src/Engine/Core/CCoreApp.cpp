// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/CCoreApp.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <system_error>
#include <utility>

#include "Engine/Core/AppPrefsBlock.h"
#include "Engine/Core/CCoreException.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/CIdleList.h"
#include "Engine/Core/FileHelpers.h"
#include "Engine/Core/Launcher.h"
#include "Engine/Core/PrefsHost.h"
#include "Engine/Core/SSavedContext.h"
#include "Engine/Core/ResFileIo.h"
#include "Engine/Core/ResourceId.h"
#include "Engine/Core/Toolbox.h"
#include "Platform/Clock.h"
#include "Platform/Cursor.h"
#include "Platform/CommandLine.h"
#include "Platform/EventLoop.h"
#include "Platform/Fonts.h"
#include "Platform/MessageBox.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "Platform/Trace.h"
#include "Platform/VirtualKeys.h"
#include "Platform/Window.h"

namespace {

CCoreApp* gCoreApp = nullptr;
CCoreApp::SystemMessagePump gSystemPump = nullptr;

[[noreturn]] void ThrowOutOfMemory() { throw std::bad_alloc(); }

std::string Caption() { return GetCoreApp() ? GetCoreApp()->GetTitle() : LoadAppString(kStrAppTitle, ""); }

constexpr const char* kCancelledAtDiscPrompt = "a module file could not be read (cancelled at the prompt to try again)";

// The prompt for a module file that cannot be had, and the one line that
// says the same on standard error and as the program's failure: which file,
// in which folder, whether the file or the whole folder is missing or the
// file is there but unreadable, and that reinstalling the lab puts it back.
// The texts as the engine words them when the string table lacks them: %1
// is the file's name, %2 the folder.
constexpr const char* kModuleFileMissingText =
    "The lab's file %1 is missing from the folder %2.\nReinstalling the lab puts it back.\n\n"
    "Press OK to look again, or Cancel to end the lab.";
constexpr const char* kDataFolderMissingText =
    "The lab's data folder %2 is missing, and its file %1 with it.\nReinstalling the lab puts it back.\n\n"
    "Press OK to look again, or Cancel to end the lab.";
constexpr const char* kModuleFileUnreadableText =
    "The lab's file %1 in the folder %2 cannot be read.\nReinstalling the lab puts it back.\n\n"
    "Press OK to try again, or Cancel to end the lab.";

constexpr const char* kModuleFileDamagedText =
    "The lab's file %1 in the folder %2 is damaged: some of its pictures or sounds are left out.\n"
    "Reinstalling the lab puts it back.";
constexpr const char* kModuleFileLackedText =
    "The lab's file %1 is missing from the folder %2: some of its pictures or sounds are left out.\n"
    "Reinstalling the lab puts it back.";

// The text of string `id` (or `fallback`) with %1 the file's name, %2 its folder.
std::string FillModuleFileText(unsigned id, const char* fallback, const std::string& fileName,
                               const std::string& folder)
{
    std::string text = LoadAppString(id, fallback);
    if (text.empty())
        text = fallback;
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"%1", fileName}, {"%2", folder}})
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    return text;
}

struct ModuleFileProblem {
    std::string text;
    std::string line;
};

ModuleFileProblem DescribeModuleFileProblem(const std::string& folderPath, const std::string& fileName)
{
    std::string folder = folderPath;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        folder = ".";
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::path(folder) / fileName;
    const bool folderThere = std::filesystem::is_directory(folder, ec);
    const bool fileThere = folderThere && (std::filesystem::exists(file, ec) ||
                                           platform::FindFileNoCase(folder, fileName).has_value());
    unsigned id = kMsgModuleFileMissing;
    const char* fallback = kModuleFileMissingText;
    std::string line = fileName + " is missing from the folder " + folder;
    if (!folderThere) {
        id = kMsgDataFolderMissing;
        fallback = kDataFolderMissingText;
        line = "the data folder " + folder + " is missing, and " + fileName + " with it";
    } else if (fileThere) {
        id = kMsgCannotOpenResFile;
        fallback = kModuleFileUnreadableText;
        line = fileName + " in the folder " + folder + " cannot be read";
    }
    return {FillModuleFileText(id, fallback, fileName, folder), line + " (reinstalling the lab puts it back)"};
}

// The damaged-file alert of a module file that was read: which file, in
// which folder, and that reinstalling the lab puts it back.
ModuleFileProblem DescribeDamagedModuleFile(const std::string& path)
{
    const std::filesystem::path file(path);
    const std::string name = file.filename().string();
    const std::string folder = file.has_parent_path() ? file.parent_path().string() : std::string(".");
    return {FillModuleFileText(kMsgModuleFileDamaged, kModuleFileDamagedText, name, folder),
            name + " in the folder " + folder + " is damaged; what it names that the lab lacks is left out"
                   " (reinstalling the lab puts it back)"};
}

// The alert for a file the program has that could not be opened for an id
// read elsewhere: missing from its folder (or the folder gone), else there
// but unreadable, which is damaged.
ModuleFileProblem DescribeUnopenedModuleFile(const std::string& path)
{
    const std::filesystem::path file(path);
    const std::string name = file.filename().string();
    const std::string folder = file.has_parent_path() ? file.parent_path().string() : std::string(".");
    std::error_code ec;
    if (std::filesystem::exists(file, ec))
        return DescribeDamagedModuleFile(path);
    return {FillModuleFileText(kMsgModuleFileLacked, kModuleFileLackedText, name, folder),
            name + " is missing from the folder " + folder + "; what the lab shows of it is left out"
                   " (reinstalling the lab puts it back)"};
}

// OK looks for the file again; Cancel, the default, gives up.
platform::MessageAnswer AskAboutModuleFile(const ModuleFileProblem& problem, const std::string& caption)
{
    platform::MessageRequest request;
    request.text = problem.text;
    request.caption = caption;
    request.buttons = platform::MessageButtons::OkCancel;
    request.icon = platform::MessageIcon::Error;
    request.defaultButton = 1;
    request.errorLine = problem.line;
    return platform::ShowMessageBox(request);
}

} // namespace

CCoreApp* GetCoreApp() { return gCoreApp; }

// Counts the engine calls under way, so that a close arriving inside one of
// them is deferred to the top-level loop.
class CCoreApp::EntryGuard {
public:
    explicit EntryGuard(CCoreApp& app) : mApp(app) { ++mApp.mEntryDepth; }
    ~EntryGuard() { --mApp.mEntryDepth; }
    EntryGuard(const EntryGuard&) = delete;
    EntryGuard& operator=(const EntryGuard&) = delete;

private:
    CCoreApp& mApp;
};

// This system is reported as Windows NT 4.0 (see the header).
CSysInfo::CSysInfo() : mVersion(0x00000004u) {}

CCoreApp::CCoreApp()
{
    mLocalResFolder = WithSlash(platform::DefaultResourceFolder().string());
    gCoreApp = this;
    // Cancel at the insert-the-disc prompt of a module-file read ends the
    // program through the exit exception.
    resio::SetCancelAction([] {
        if (CCoreApp* app = GetCoreApp())
            app->NoteFailure(kCancelledAtDiscPrompt);
        throw CCorExceptionExit();
    });
    // The screen stays still while the prompt is up, and is drawn again
    // whole once the user has put the disc back.
    resio::PromptHooks hooks;
    // The pointer shows over the prompt and is hidden again after it.
    hooks.suspendScreen = [this] {
        bool was = AreUpdatesSuspended();
        SuspendScreenUpdate();
        platform::ShowCursor();
        return was;
    };
    hooks.restoreScreen = [this](bool was) {
        platform::HideCursor();
        mUpdatesSuspended = was ? 1 : 0;
        GetDisplay().InvalRect(kScreenRect);
    };
    resio::SetPromptHooks(std::move(hooks));
    ConnectPrefsHost();
}

// The preference code asks its questions of the engine through this host.
void CCoreApp::ConnectPrefsHost()
{
    PrefsHost& host = GetPrefsHost();
    host.isNetworkInstall = [this] { return IsNetworkInstall(); };
    host.isTPActive = [this] { return IsTPActive(); };
    host.isNetLaunched = [this] { return IsNetLaunched(); };
    host.isLauncherLaunched = [this] { return IsLauncherLaunched(); };
    host.launcherSwapFile = [this] { return mLauncherSwapFile; };
    host.appBlock = [this] {
        int16_t size = 0;
        return GetAppPrefsBlock(&size);
    };
    host.userPrefs = &mUserPrefs;
}

CCoreApp::~CCoreApp()
{
    // Exit has run (the derived destructor's duty); what it would have
    // undone is put right here without calling the application.
    if (mNewHandlerInstalled) {
        std::set_new_handler(mPreviousNewHandler);
        mNewHandlerInstalled = false;
    }
    if (gCoreApp == this) {
        gCoreApp = nullptr;
        resio::SetCancelAction({});
        resio::SetPromptHooks({});
        PrefsHost& host = GetPrefsHost();
        host.isNetworkInstall = nullptr;
        host.isTPActive = nullptr;
        host.isNetLaunched = nullptr;
        host.isLauncherLaunched = nullptr;
        host.launcherSwapFile = nullptr;
        host.appBlock = nullptr;
        host.userPrefs = nullptr;
    }
}

AppPrefsBlock* CCoreApp::GetAppPrefsBlock(int16_t* /*size*/) { return nullptr; }

int32_t CCoreApp::SkipsResDownload(int32_t /*module*/) { return 0; }

void CCoreApp::GetWaveFormat(SCoreWaveFormat* f)
{
    f->formatTag = 1;
    f->channels = 1;
    f->samplesPerSec = static_cast<uint32_t>(GetSampleRate());
    f->bitsPerSample = static_cast<uint16_t>(GetBitsPerSample());
    f->blockAlign = static_cast<uint16_t>(f->channels * f->bitsPerSample / 8);
    f->avgBytesPerSec = f->samplesPerSec * f->blockAlign;
    f->extraSize = 0;
}

double CCoreApp::GetGamma(int32_t /*paletteId*/) { return 1.8; }

bool CCoreApp::IsTPActive() { return mLauncherFound != 0 || mNetworkLaunched != 0; }
bool CCoreApp::IsNetLaunched() { return mNetworkLaunched != 0; }
bool CCoreApp::IsLauncherLaunched() { return mLauncherFound != 0; }

void CCoreApp::SetSystemMessagePump(SystemMessagePump pump) { gSystemPump = pump; }

// The engine keeps its two settings in a key of its own below the title
// and version. The preference store keeps its sections below the
// application's name, which is also the title: with both directly under
// "title\version" the store's "Resource Path" would overwrite the engine's.
std::string CCoreApp::EngineRegistryKey()
{
    return std::string("Software\\Brivel\\") + GetTitle() + "\\" + GetVersion() + "\\Engine";
}

// ---------------------------------------------------------------- life

void CCoreApp::Init()
{
    // 1.
    platform::SetSystemCursor(platform::SystemCursor::Wait);
    // 2. A failed allocation throws the out-of-memory exception that the
    // entry points report.
    if (!mNewHandlerInstalled) {
        mPreviousNewHandler = std::set_new_handler(&ThrowOutOfMemory);
        mNewHandlerInstalled = true;
    }
    // 3. The launcher's swap file (none exists on this system).
    {
        char path[260] = {};
        mLauncherFound = FindLauncherSwapFile(path, sizeof path) ? 1 : 0;
        mLauncherSwapFile = mLauncherFound ? path : "";
    }
    // 4.
    SetSharedResStart(1000);
    SetSharedResModule(0);
    mPaletteIndexBase = 10;
    mStarted = 0;
    mUpdatesSuspended = 1;
    mExitRequest = 0;
    mUserPrefs.Reset();
    SetCurrentModule(0);
    mResPathFromIni = 0;
    mInitComplete = false;
    // 5. The display lists come with the display engine.
    mIdleList = std::make_unique<CIdleList>();
    mMovieList = std::make_unique<CMovieList>();
    // 6.
    std::srand(platform::TimeGetTime() & 0xFFFF);
    // 7.
    mShortName = GetShortName();
    SetResShortName(mShortName);
    GetPrefsHost().shortName = mShortName;
    mAppFolder = WithSlash(platform::ProgramFolder().string());

    // 8. The registry.
    const std::string title = GetTitle();
    std::string resourcePath;
    mNetworkInstall = 0;
    mNetworkLaunched = 0;
    platform::Registry registry = platform::Registry::User();
    const std::string key = EngineRegistryKey();
    const bool keyOpens = registry.KeyExists(key);
    if (keyOpens) {
        resourcePath = registry.GetString(key, "Resource Path").value_or("");
        if (resourcePath.size() > 259)
            resourcePath.resize(259);
        std::string net = registry.GetString(key, "Network Installation").value_or("");
        if (net.size() > 9)
            net.resize(9);
        if (platform::EqualsNoCase(net, "TRUE")) {
            mNetworkInstall = 1;
            if (platform::CommandLineHas("/NETLAUNCH")) {
                const std::string launcher = "Software\\Brivel\\Network Launcher";
                std::string user = registry.GetString(launcher, "User Name").value_or("");
                std::string prefs = registry.GetString(launcher, "Prefs Directory").value_or("");
                mNetworkLaunched = (!user.empty() && !prefs.empty()) ? 1 : 0;
            }
        }
    }
    // 9. BRIVEL.INI when the registry gave no path. Its default is the
    // content built with the program.
    if (resourcePath.empty()) {
        platform::IniFile ini = platform::IniFile::Named("BRIVEL.INI");
        resourcePath = ini.GetString(title, "Resource Path", mLocalResFolder);
        if (resourcePath != mLocalResFolder)
            mResPathFromIni = 1;
        if (platform::EqualsNoCase(ini.GetString(title, "Network Installation", "False"), "TRUE"))
            mNetworkInstall = 1;
        if (platform::CommandLineHas("/NETLAUNCH")) {
            platform::IniFile launch = platform::IniFile::Named("bvlaunch.ini");
            mNetworkLaunched = (!launch.GetString("General", "User Name", "").empty() &&
                                !launch.GetString("General", "Prefs Directory", "").empty())
                                   ? 1
                                   : 0;
        }
    }
    // 10.
    resourcePath = WithSlash(resourcePath);
    SetResourcePath(resourcePath);

    // 11. A network installation copies module 0 first, into our cache.
    if (mNetworkInstall) {
        mNetworkSourceFolder = resourcePath + mShortName + "/";
        mNetwork.Configure(mNetworkSourceFolder, CNetworkInstall::DefaultCacheFolder(), mShortName, GetHomeModule(),
                           title);
        if (!DownloadResourceFile(0, false)) {
            NoteFailure("the network copy of module 0's file failed");
            Quit();
            platform::SetSystemCursor(platform::SystemCursor::Arrow);
            return;
        }
    }
    // 12. Find module 0's file, without the insert-the-disc prompt.
    const bool prompting = resio::IsPromptEnabled();
    resio::SetPromptEnabled(false);
    const bool found = FindModuleZero();
    resio::SetPromptEnabled(prompting);
    if (!found) {
        NoteFailure(mModuleZeroProblem.empty() ? "module file " +
                                                     std::filesystem::path(GetModuleResFileName(0)).filename().string() +
                                                     " was not found"
                                               : mModuleZeroProblem);
        Quit();
        platform::SetSystemCursor(platform::SystemCursor::Arrow);
        return;
    }

    // 13. The dirty list is created with the pages (step 16).
    mUserPrefs.Load();
    // 14.
    if (mSoundPort) {
        SCoreWaveFormat format;
        GetWaveFormat(&format);
        if (!mSoundPort->Init(format))
            platform::Trace("Could not initialize sound manager\n");
        platform::Trace(mSoundPort->VolumeSupported() ? "Volume control supported\n"
                                                      : "Volume control not supported\n");
    } else {
        platform::Trace("Could not initialize sound manager\n");
    }
    // 15.
    GetScreenSize(&mScreenWidth, &mScreenHeight);
    // 16, 17. The screen and base palettes, the two pages and the dirty
    // list, 18 the sprite table and the static array.
    mDisplay->CreateScreen(mScreenWidth, mScreenHeight);
    // 19. A network installation copies only module files into its cache:
    // the font is read where the installation keeps it.
    mFontFile = (mNetworkInstall ? mNetworkSourceFolder : GetResourcePath()) + kEngineFontFile;
    if (!platform::AddFontResource(mFontFile)) {
        platform::Trace("Could not add font resource: BRVLFNT1.FON\n");
        mFontFile.clear();
    }
    mLoadedPaletteId = mDisplay->GetLoadedPaletteId();
    mRequestedPaletteId = mLoadedPaletteId;
    // 20.
    mDisplay->ValidRect(nullptr);
    mLastClickX = mLastClickY = 0;
    // 21.
    mDisplay->ResetScanHighlight();
    // 22.
    mUpdatesSuspended = 0;
    platform::SetSystemCursor(platform::SystemCursor::Arrow);
    mInitComplete = true;
}

bool CCoreApp::TryModuleZeroAt(const std::string& path)
{
    SetResourcePath(path);
    return OpenModuleResFile(0, false);
}

bool CCoreApp::FindModuleZero()
{
    const std::string configured = GetResourcePath();
    // Where our own copies are (the network cache), else the content built
    // with the program, wins over the configured path.
    const std::string local =
        mNetworkInstall ? WithSlash(mNetwork.CacheFolder().string()) : mLocalResFolder;
    for (;;) {
        if (TryModuleZeroAt(local))
            return true;
        if (TryModuleZeroAt(configured))
            return true;
        if (TryModuleZeroAt(configured + mShortName + "/"))
            return true;
        // The original went on through the CD-ROM drives here and wrote the
        // drive's root back to the setting it came from. This system has no
        // drive letters, so there is nothing to scan and nothing to write:
        // the prompt says which file is missing from which folder.
        const ModuleFileProblem problem = DescribeModuleFileProblem(
            local, std::filesystem::path(ModuleResFileName(local, mShortName, 0)).filename().string());
        mModuleZeroProblem = problem.line;
        // Cancel is the default: without a display (or a user) to insert
        // anything, repeating the search for ever would hang the start.
        if (AskAboutModuleFile(problem, GetTitle()) != platform::MessageAnswer::Ok) {
            SetResourcePath(configured);
            return false;
        }
    }
}

void CCoreApp::Start()
{
    AfterInit();
    mStarted = 1;
    PlayIntro();
    // A quit asked for while the intro played ends the program from here:
    // loading the home module first would only keep the user waiting.
    if (platform::IsQuitPending())
        return;
    EnterHomeModule();
}

void CCoreApp::EnterHomeModule() { GoToModule(GetHomeModule(), true); }

void CCoreApp::Exit()
{
    if (!mStarted)
        return;
    {
        // A switch the leaving module asks for is not carried out.
        DispatchGuard guard(*this);
        // 1.
        if (!mOutsideSection)
            ExitModule(false);
        // 2.
        mStarted = 0;
        mExitRequest = 0;
        mDeferredAction = nullptr;
    }
    mUpdatesSuspended = 1;
    mDisplay->SetScanning(false);
    // 3.
    BeforeExit();
    // 4.
    if (mSoundPort)
        mSoundPort->PurgeAllSounds();
    // 5.
    mDisplay->FreeStaticsAndSprites();
    CloseModuleResFile(0);
    // 6. Only the copies this run made.
    if (mNetworkInstall)
        mNetwork.DeleteAll();
    // 8.
    mUserPrefs.Save();
    // 7, 9. The pages' bits, the dirty list and both palettes.
    mDisplay->DestroyScreen();
    // 10.
    // The file added at start-up, removed once.
    if (!mFontFile.empty()) {
        if (!platform::RemoveFontResource(mFontFile))
            platform::Trace("Could not remove font resource: BRVLFNT1.FON\n");
        mFontFile.clear();
    }
    // 11.
    mIdleList.reset();
    mMovieList.reset();
    mMoviesPresent = 0;
    // 12.
    if (mNewHandlerInstalled) {
        std::set_new_handler(mPreviousNewHandler);
        mNewHandlerInstalled = false;
    }
    // 13.
    for (int32_t m = 0; m < kResModuleCount; ++m)
        if (CResMgr* mgr = GetModuleResMgr(m); mgr && mgr->IsOpen())
            mgr->Close();
}

// ---------------------------------------------------------------- entry points

template <typename Fn>
auto CCoreApp::Guarded(Fn&& fn) -> decltype(fn())
{
    EntryGuard guard(*this);
    try {
        return fn();
    } catch (const CCorExceptionBase&) {
        throw; // already reported (or nothing to report): on to the message loop
    } catch (const CResourcePromptCancelled&) {
        NoteFailure(kCancelledAtDiscPrompt);
        throw CCorExceptionExit();
    } catch (const std::bad_alloc&) {
        ReportException(true);
    } catch (...) {
        ReportException(false);
    }
}

void CCoreApp::SafeInit()
{
    Guarded([this] { Init(); });
}

void CCoreApp::SafeExit()
{
    Guarded([this] { Exit(); });
}

void CCoreApp::SafeTick()
{
    Guarded([this] { Tick(); });
}

int32_t CCoreApp::SafeKeyDown(int32_t key, platform::KeyModifiers modifiers)
{
    return Guarded([this, key, modifiers] { return KeyDown(key, modifiers); });
}

int32_t CCoreApp::SafeKeyDown(int32_t key) { return SafeKeyDown(key, platform::HeldModifiers()); }

int32_t CCoreApp::SafeKeyDown(const platform::Event& event)
{
    const int32_t key = event.key;
    const platform::KeyModifiers modifiers = event.Modifiers();
    const int32_t typed = event.text;
    return Guarded([this, key, modifiers, typed] { return KeyDown(key, modifiers, typed); });
}

int16_t CCoreApp::SafeMouseDownAt(const CPoint16& point)
{
    return Guarded([this, &point] { return MouseDown(point); });
}

int32_t CCoreApp::SafeMouseDown(const CPoint16& point)
{
    return Guarded([this, &point] { return CanClick(point); });
}

void CCoreApp::SafePaint()
{
    Guarded([this] { UpdateScreen(); });
}

void CCoreApp::NoteFailure(const std::string& reason)
{
    if (mFailure.empty())
        mFailure = reason;
}

void CCoreApp::ReportException(bool outOfMemory)
{
    mUpdatesSuspended = 1;
    NoteFailure(outOfMemory ? "out of memory" : "an unexpected error stopped the program");
    if (outOfMemory) {
        std::string text = LoadAppString(kMsgOutOfMemory, kOutOfMemoryText);
        platform::ShowMessageBox(text, Caption());
    } else {
        platform::ShowMessageBox(LoadAppString(kMsgUnhandledException, "UNHANDELED EXCEPTION IN TRELLIS!"),
                                 Caption());
    }
    throw CCorExceptionExit();
}

// ---------------------------------------------------------------- tick and input

void CCoreApp::RunOrDefer(void (*action)(int32_t), int32_t argument)
{
    // One switch at a time: the latest request wins, as it would have
    // overridden the earlier one had both run at once.
    mDeferredAction = action;
    mDeferredArgument = argument;
    if (mDispatchDepth == 0)
        RunDeferred();
}

void CCoreApp::RunDeferred()
{
    while (mDeferredAction) {
        auto action = mDeferredAction;
        const int32_t argument = mDeferredArgument;
        mDeferredAction = nullptr;
        // The switch counts as a call into the module: what its entries ask
        // for waits until the whole switch is done, and is taken here.
        ++mDispatchDepth;
        struct Depth {
            int& depth;
            ~Depth() { --depth; }
        } depth{mDispatchDepth};
        action(argument);
    }
}

void CCoreApp::Tick()
{
    // 1.
    if (!mStarted)
        return;
    // 2. Waiting close and activation messages reach their windows even
    // while one of the engine's loops keeps the message loop from running.
    if (gSystemPump)
        gSystemPump();
    if (!mStarted)
        return;
    // 3.
    if (mModuleDescriptor && !mExitingModule && !mExitRequest && !mCreatingModule && !mOutsideSection) {
        const uint32_t now = TickCount();
        // A new tick on the wrapping count: later by less than half its range.
        if (!mModuleTickRunning && static_cast<int32_t>(now - mLastModuleTick) > 0) {
            mLastModuleTick = now;
            // The guard is cleared before what the tick entry deferred runs
            // (the guard's end): a module entered then gets its own ticks
            // during the waits of its started entry.
            DispatchGuard guard(*this);
            mModuleTickRunning = 1;
            struct Clear {
                int32_t& flag;
                ~Clear() { flag = 0; }
            } clear{mModuleTickRunning};
            if (mModuleDescriptor && mModuleDescriptor->tick)
                mModuleDescriptor->tick();
        }
        // 3.
        // The dwell is in milliseconds, not ticks.
        if (mDisplay->IsScanning())
            mDisplay->ScanTick(platform::TimeGetTime());
        // 4.
        if (mIdleList) {
            DispatchGuard guard(*this);
            mIdleList->RunDue();
        }
    }
    // 4. An exit request is served before anything is drawn, by a tick
    // that runs outside every call into the module: one asked for by a
    // handler that then waits is served once that handler has returned.
    if (mExitRequest && mDispatchDepth == 0) {
        mExitRequest = 0;
        GoBack();
        return;
    }
    // 5.
    ServiceSound();
    // The playing movies move on to the pictures of their time.
    if (mMovieList)
        mMovieList->TickAll();
    // 6.
    if (!mRestoringContext)
        mDisplay->AnimateAndUpdate();
}

void CCoreApp::ServiceSound()
{
    if (mSoundPort)
        mSoundPort->Service();
}

int32_t CCoreApp::KeyDown(int32_t key) { return KeyDown(key, platform::HeldModifiers()); }

void CCoreApp::RunAdultSectionKey()
{
    // 1. The movies that show are hidden.
    if (mMovieList)
        mMovieList->HideShown();
    // 2. The screen fades to black, the view is painted black and the
    // colours come back at once.
    mDisplay->FadeToBlack(kModuleFadeTicks);
    mDisplay->PaintBlack();
    mDisplay->FadeFromBlack(0);
    const int32_t current = GetCurrentModule();
    const int32_t previous = mPreviousModule;
    ExitModule(false);
    SetCurrentModule(0);
    mPreviousModule = current;
    mOutsideSection = 1;
    const int16_t result = RunAdultSection();
    mOutsideSection = 0;
    SetCurrentModule(current);
    mPreviousModule = previous;
    if (result == 0) {
        GoToModule(GetHomeModule(), true);
        mPreviousModule = previous;
    } else if (result == 1) {
        GoToModule(current, true);
        mPreviousModule = previous;
    } else if (result == 2) {
        mOutsideSection = 1;
        Quit();
    }
}

int32_t CCoreApp::KeyDown(int32_t key, platform::KeyModifiers modifiers, int32_t typed)
{
    const KeyMessageScope message(key, typed, modifiers.alt);
    return KeyDown(key, modifiers);
}

int32_t CCoreApp::KeyDown(int32_t key, platform::KeyModifiers modifiers)
{
    // 1.
    if (mBusyCount != 0)
        return 1;
    DispatchGuard guard(*this);
    // The modifiers are those the key was pressed with, not those held by
    // the time its event is handled.
    const bool control = modifiers.control;
    const bool altOrShift = modifiers.alt || modifiers.shift;
    // 2. The adult section leaves the module: like every switch it waits
    // until no call into the module runs (here, the end of this key).
    if (key == kAdultSectionKey && control && altOrShift && mAdultKeyAllowed) {
        RunOrDefer([](int32_t) {
            if (CCoreApp* app = GetCoreApp())
                app->RunAdultSectionKey();
        }, 0);
        return 0;
    }
    // 3.
    if (key == 'Q' && control && mQuitKeyAllowed) {
        Quit();
        return 0;
    }
    // 4. The frame turns Ctrl+X into its exit command; loops that handle
    // keys themselves get here.
    if (key == 'X' && control) {
        Quit();
        return 0;
    }
    // 5. Scanning on and off.
    if (key == 'S' && control && altOrShift && mUserPrefs.ScanningOn() && !mScanningSuspended) {
        mDisplay->SetScanning(!mDisplay->IsScanning());
        if (mModuleDescriptor && mModuleDescriptor->state)
            mModuleDescriptor->state(mDisplay->IsScanning() ? kScanningOn : kScanningOff);
        return 0;
    }
    // 6. The dwell, kept within its limits when it starts from a multiple
    // of the step.
    if (mDisplay->IsScanReady()) {
        const uint32_t dwell = mDisplay->GetScanDwell();
        if (key == platform::kVkSubtract && dwell < kDwellLongest)
            mDisplay->SetScanDwell(dwell + kDwellStep);
        else if (key == platform::kVkAdd && dwell > kDwellShortest)
            mDisplay->SetScanDwell(dwell - kDwellStep);
    }
    // 7. The switch.
    if (mDisplay->IsScanReady() &&
        (key == platform::kVkSpace || (key >= platform::kVkF1 && key <= platform::kVkF10)))
        mDisplay->SelectScanItem();
    // 8. Keys of steps 6 and 7 reach the module too.
    if (mModuleDescriptor && mModuleDescriptor->key)
        return mModuleDescriptor->key(static_cast<int16_t>(key));
    return 0;
}

int16_t CCoreApp::MouseDown(const CPoint16& point)
{
    // 1.
    if (mBusyCount != 0)
        return 1;
    // 2. Right and bottom edges lie outside.
    if (!mClickLimit.IsEmpty() && !mClickLimit.Contains(point)) {
        if (mSoundPort)
            mSoundPort->Beep();
        return 0;
    }
    DispatchGuard guard(*this);
    // 3.
    mLastClickX = point.x;
    mLastClickY = point.y;
    // 4. While scanning a press is the switch.
    if (mDisplay->IsScanReady()) {
        mDisplay->SelectScanItem();
        return 0;
    }
    // 5. The exit icon; going back waits until the press is over.
    if (mDisplay->IconHit(CCoreDisplayPort::kExitIcon, point)) {
        mDisplay->ShowIconPressed(CCoreDisplayPort::kExitIcon, true);
        mDisplay->DrawDirty();
        RunOrDefer([](int32_t) {
            if (CCoreApp* app = GetCoreApp())
                app->GoBack();
        }, 0);
        return 1;
    }
    // 6. The print icon.
    if (mDisplay->IconHit(CCoreDisplayPort::kPrintIcon, point)) {
        mDisplay->ShowIconPressed(CCoreDisplayPort::kPrintIcon, true);
        mDisplay->DrawDirty();
        if (mModuleDescriptor && mModuleDescriptor->print)
            mModuleDescriptor->print();
        mDisplay->ShowIconPressed(CCoreDisplayPort::kPrintIcon, false);
        return 1;
    }
    // 7.
    int16_t result = 0;
    if (mModuleDescriptor && mModuleDescriptor->click) {
        result = mModuleDescriptor->click(point);
        if (result != 0)
            return result;
    }
    // 8. A word of a text object.
    int16_t word = -1;
    if (CText* text = mDisplay->TextHit(point, &word); text && mModuleDescriptor && mModuleDescriptor->textClick) {
        result = mModuleDescriptor->textClick(text, word);
        if (result != 0)
            return result;
    }
    // 9 to 12. Animations, statics and spots, exactly; then animations and
    // statics with some tolerance.
    using Port = CCoreDisplayPort;
    const struct {
        int target;
        bool tolerant;
    } order[] = {{Port::kAnimation, false}, {Port::kStatic, false}, {Port::kSpot, false},
                 {Port::kAnimation, true},  {Port::kStatic, true}};
    for (const auto& step : order) {
        result = 0;
        if (mDisplay->Click(step.target, point, step.tolerant, &result))
            return result;
    }
    return 0;
}

int32_t CCoreApp::CanClick(const CPoint16& /*point*/)
{
    if (mBusyCount != 0)
        return 1;
    DispatchGuard guard(*this);
    if (mDisplay->IsScanReady())
        mDisplay->SelectScanItem();
    return 0;
}

bool CCoreApp::GetMouseHit(int16_t flags, int32_t* kind, intptr_t* value)
{
    // 1. While scanning the highlighted item stands in for the pointer,
    // with the button up.
    CPoint16 point(0, 0);
    bool down = false;
    if (mDisplay->IsScanning()) {
        if (!mDisplay->GetScanPoint(&point))
            point = CPoint16(0, 0);
    } else {
        int x = 0, y = 0;
        platform::GetMousePosition(x, y);
        point = CPoint16(static_cast<int16_t>(x), static_cast<int16_t>(y));
        down = platform::IsKeyDown(platform::kVkLButton);
    }
    int32_t foundKind = 0;
    intptr_t foundValue = 0;
    // 2, 3.
    for (int target : {CCoreDisplayPort::kSpot, CCoreDisplayPort::kStatic, CCoreDisplayPort::kAnimation,
                       CCoreDisplayPort::kText}) {
        intptr_t v = 0;
        if ((flags & target) && mDisplay->FindAt(target, point, &v)) {
            foundKind = target;
            foundValue = v;
            break;
        }
    }
    if (kind)
        *kind = foundKind;
    if (value)
        *value = foundValue;
    return down;
}

void CCoreApp::GetLastClick(int16_t* x, int16_t* y) const
{
    if (x)
        *x = static_cast<int16_t>(mLastClickX);
    if (y)
        *y = static_cast<int16_t>(mLastClickY);
}

void CCoreApp::SetClickLimit(const CRect16* limit)
{
    if (limit)
        mClickLimit = *limit;
    else
        mClickLimit.SetEmpty();
}

void CCoreApp::UpdateScreen()
{
    // The first paint starts the engine, once Init has run to its end; an
    // Init that gave up has already asked to quit.
    if (!mStarted && mInitComplete && !mUpdatesSuspended) {
        mInitComplete = false; // one start per Init
        Start();
    }
    if (mUpdatesSuspended)
        return;
    if (!mDisplay->PaintScreen())
        if (platform::Window* w = platform::Window::Main())
            w->Present();
}

void CCoreApp::BeginWatchCursor()
{
    ++mBusyCount;
    if (mBusyCount != 0)
        mDisplay->SetWatchCursor();
}

void CCoreApp::EndWatchCursor(bool dropInput)
{
    // Paired with BeginWatchCursor; an unpaired end cannot make the count
    // negative, which would keep the engine from ever being idle again.
    if (mBusyCount > 0)
        --mBusyCount;
    // What was pressed while the watch showed is not carried out later.
    if (dropInput)
        FlushEvents(0xFFFF);
    if (mBusyCount == 0)
        mDisplay->SetArrowCursor();
}

void CCoreDisplayPort::SetArrowCursor() { platform::SetSystemCursor(platform::SystemCursor::Arrow); }
void CCoreDisplayPort::SetWatchCursor() { platform::SetSystemCursor(platform::SystemCursor::Wait); }

// ---------------------------------------------------------------- module files

std::string CCoreApp::FoundModuleResFileName(int32_t module) const
{
    std::string name = GetModuleResFileName(module);
    // Content may have been copied with other letter case. A name that
    // cannot even be looked at (a link loop, a folder that may not be
    // read) is tried all the same, and refused like any unreadable file.
    std::error_code missing;
    if (!std::filesystem::exists(name, missing)) {
        auto found = platform::FindFileNoCase(GetResourcePath().empty() ? "." : GetResourcePath(),
                                              std::filesystem::path(name).filename().string());
        if (found)
            name = found->string();
    }
    return name;
}

bool CCoreApp::OpenModuleResFile(int32_t module, bool prompt)
{
    CResMgr* mgr = GetModuleResMgr(module);
    if (!mgr)
        return false;
    for (;;) {
        const std::string name = FoundModuleResFileName(module);
        if (mgr->IsOpen())
            mgr->Close();
        if (mgr->Open(name.c_str()))
            return true;
        if (!prompt)
            return false;
        const std::string shortName = std::filesystem::path(name).filename().string();
        const std::filesystem::path inFolder = std::filesystem::path(name).parent_path();
        const ModuleFileProblem problem = DescribeModuleFileProblem(
            inFolder.empty() ? (GetResourcePath().empty() ? std::string(".") : GetResourcePath()) : inFolder.string(),
            shortName);
        if (AskAboutModuleFile(problem, GetTitle()) != platform::MessageAnswer::Ok) {
            // Cancel ends the start or the run here, as Cancel at the
            // prompt for a file that cannot be read does: going on without
            // the module's file would only ask again at its next resource.
            NoteFailure(problem.line);
            Quit();
            throw CCorExceptionExit();
        }
    }
}

void CCoreApp::ReportDamagedModuleFile(int32_t module)
{
    ReportModuleFileOnce(module, false);
}

void CCoreApp::ReportUnopenedModuleFile(int32_t module)
{
    ReportModuleFileOnce(module, true);
}

void CCoreApp::ReportModuleFileOnce(int32_t module, bool unopened)
{
    CResMgr* mgr = GetModuleResMgr(module);
    if (!mgr || mDamagedFilesReported[static_cast<size_t>(module)])
        return;
    mDamagedFilesReported[static_cast<size_t>(module)] = true;
    const std::string name = FoundModuleResFileName(module);
    const ModuleFileProblem problem = unopened ? DescribeUnopenedModuleFile(name) : DescribeDamagedModuleFile(name);
    platform::MessageRequest request;
    request.text = problem.text;
    request.caption = GetTitle();
    request.buttons = platform::MessageButtons::Ok;
    request.icon = platform::MessageIcon::Warning;
    request.errorLine = problem.line;
    platform::ShowMessageBox(request);
}

void CCoreApp::CloseModuleResFile(int32_t module)
{
    if (CResMgr* mgr = GetModuleResMgr(module))
        mgr->Close();
}

bool CCoreApp::DownloadResourceFile(int32_t module, bool announce)
{
    if (!mNetworkInstall)
        return true;
    return mNetwork.Download(module, announce, SkipsResDownload(module) != 0);
}

bool CCoreApp::DeleteLocalResourceFile(int32_t module)
{
    // Only a copy this run made is ever deleted.
    return mNetwork.DeleteLocal(module, SkipsResDownload(module) != 0);
}
