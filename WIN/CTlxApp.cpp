// SPDX-License-Identifier: GPL-3.0-or-later
#include "WIN/CTlxApp.h"

#include <cstring>
#include <ostream>
#include <string>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CCoreException.h"
#include "Engine/Core/CMathPrefs.h"
#include "Engine/Core/CUserPrefs.h"
#include "Engine/Core/FileHelpers.h"
#include "Engine/Core/PrefsHost.h"
#include "Engine/Display/Printing.h"
#include "Platform/Trace.h"
#include "Platform/DisplayLoss.h"
#include "Platform/Files.h"
#include "Platform/OneLine.h"
#include "Platform/MessageBox.h"
#include "Platform/Paths.h"
#include "Platform/Printer.h"
#include "Platform/Settings.h"
#include "Platform/SingleInstance.h"
#include "Platform/VirtualKeys.h"
#include "Platform/Window.h"
#include "Platform/WindowAlert.h"
#include "WIN/AlertFont.h"
#include "WIN/CMainFrame.h"
#include "WIN/COrvanPrefs.h"
#include "WIN/CTlxDoc.h"
#include "WIN/CTrellisView.h"
#include "WIN/StringTable.h"

namespace {

CTlxApp* gTlxApp = nullptr;

// The frame's exit accelerator, Ctrl+X (with or without Shift), and Alt+F4,
// which closes the window.
bool IsCtrlX(const platform::Event& e)
{
    return e.kind == platform::EventKind::KeyDown && e.control && !e.alt && e.key == 'X';
}
bool IsAltF4(const platform::Event& e)
{
    return e.kind == platform::EventKind::SysKeyDown && e.alt && e.key == platform::kVkF1 + 3;
}
bool IsQuitKey(const platform::Event& e) { return IsCtrlX(e) || IsAltF4(e); }
// Alt with the period of either keyboard: the cancel key of the lab's file
// screens, which, unlike the other system keys, the view is given.
bool IsAltPeriod(const platform::Event& e)
{
    return e.kind == platform::EventKind::SysKeyDown && e.alt &&
           (e.key == platform::kVkOemPeriod || e.key == platform::kVkDecimal);
}

std::string WindowSystemReason()
{
    std::string why = platform::WindowSystemError();
    return why.empty() ? "the window system refused" : why;
}

std::string Title() { return LoadStringResource(kIdsAppTitle); }

// Takes the quit keys waiting (Ctrl+X, Alt+F4), then at most one waiting
// close, activation and deactivation, in that order, and hands them to the
// frame: they must arrive even while an engine loop (the intro, a wait, a
// drag) keeps the message loop from running. A quit key left in the queue
// would be thrown away with the other keys when the next module is entered.
void PumpSystemMessages()
{
    CTlxApp* app = GetTlxApp();
    if (!app)
        return;
    platform::PumpEvents();
    platform::Event quitKey;
    bool quitAsked = false;
    platform::RemoveEvents([&](const platform::Event& e) {
        if (!IsQuitKey(e))
            return false;
        if (!quitAsked)
            quitKey = e;
        quitAsked = true;
        return true;
    });
    if (quitAsked)
        app->OnEvent(quitKey);
    const platform::EventKind kinds[] = {platform::EventKind::Close, platform::EventKind::Activate,
                                         platform::EventKind::Deactivate};
    for (platform::EventKind kind : kinds) {
        platform::Event e;
        if (platform::TakeEventOfKind(kind, e))
            app->OnEvent(e);
    }
}

// The settings, trace and message-box state that the destructors of the
// two application objects still use at the end of the program. Made here,
// while the framework application is being built, it outlives both.
void KeepSharedStateAlive()
{
    GetFrameworkProfile();
    GetPrefsHost();
    LoadPrefsString(kStrGeneral);
    platform::Trace("%s", "");
    platform::SetMessageBoxHandler(platform::SetMessageBoxHandler({}));
}

// An alert that ends the start: its line on standard error is the reason
// the program ends with, so that the reason is written once.
void ShowStartAlert(const std::string& text, platform::MessageIcon icon, const std::string& reason)
{
    platform::MessageRequest request;
    request.text = text;
    request.caption = Title();
    request.buttons = platform::MessageButtons::Ok;
    request.icon = icon;
    request.errorLine = reason;
    platform::ShowMessageBox(request);
}

} // namespace

CTlxApp* GetTlxApp() { return gTlxApp; }

CTlxApp::CTlxApp()
{
    gTlxApp = this;
    KeepSharedStateAlive();
    InstallStringTable();
    // Alerts drawn in the window need no data folder.
    platform::SetAlertFontData(kAlertFontData, kAlertFontSize);
}

CTlxApp::~CTlxApp()
{
    platform::SetDisplayLostAction({});
    DestroyMainWindow();
    CCoreApp::SetSystemMessagePump(nullptr);
    if (mPrefs) {
        SetAppPrefs(nullptr);
        mPrefs.reset(); // writes itself once more
    }
    // Held to the very end, so that no second copy starts while this one
    // still writes its files.
    mLock.reset();
    if (gTlxApp == this) {
        gTlxApp = nullptr;
        platform::ShutdownWindowSystem();
    }
}

bool CTlxApp::InitInstance()
{
    // One copy only, decided before anything is read or started: a second
    // copy ends without touching the first copy's files.
    mLock = std::make_unique<platform::SingleInstanceLock>(Title());
    switch (mLock->TryAcquire()) {
    case platform::SingleInstanceLock::Result::Acquired:
        break;
    case platform::SingleInstanceLock::Result::HeldElsewhere:
        mLock.reset();
        mFailure = "another copy is already running";
        ShowStartAlert(LoadStringResource(kIdsAlreadyRunning), platform::MessageIcon::Information, mFailure);
        return false;
    case platform::SingleInstanceLock::Result::Unsafe:
        // Not another copy: something (a planted link, a folder open to
        // others) keeps the lock from being taken safely. Running without
        // it could let two copies write one user's files, so the start
        // ends, saying where the lock should have been.
        mFailure = mLock->Path().empty()
                       ? "the single-instance lock cannot be taken safely: there is no private runtime folder "
                         "(XDG_RUNTIME_DIR) for it"
                       : "the single-instance lock " + mLock->Path().string() + " cannot be taken safely";
        mLock.reset();
        ShowStartAlert("The lab cannot start: " + mFailure + ".", platform::MessageIcon::Error, mFailure);
        return false;
    }
    // What writes of a run killed half way left in the program's own
    // folders goes now; only now, as this copy alone writes there. A folder
    // the user made a link to somewhere else is not the program's own and
    // is left alone (the sweep says so on standard error).
    platform::SweepStaleWrites(platform::ConfigFolder());
    platform::SweepStaleWrites(platform::DataFolder());
    // Whether anything can be kept, asked once; the child is told once the
    // window shows.
    const bool canKeep = platform::CanKeepFilesIn(platform::ConfigFolder()) && platform::CanKeepFilesIn(platform::DataFolder());
    // 1. The registry key, and the profile name the store's sections sit under.
    GetFrameworkProfile().registryKey = "Brivel";
    GetFrameworkProfile().profileName = Title();
    // 2.
    mPrefs = std::make_unique<COrvanPrefs>();
    SetAppPrefs(mPrefs.get());
    mPrefs->Reset();
    mPrefs->Read();
    // 3. A depth that cannot be read means there is no display to show the
    // lab on (no X server, an unknown video driver): the start fails, as
    // a program without a window would otherwise run unseen for ever.
    const int depth = platform::DesktopColorDepth();
    if (depth <= 0) {
        mFailure = "no window can be made: " + WindowSystemReason();
        return false;
    }
    // From here on the window system is up: should the display server go
    // away (even under a message box), the program writes its settings and
    // ends at once, rather than through the X library's exit(), which would
    // run this object's destructor on the dead connection.
    platform::SetDisplayLostAction([this] {
        if (mPrefs)
            mPrefs->Write();
    });
    // Where the X library's handler cannot be replaced, its exit() is what
    // ends a lost connection: exit() then ends the program the same way,
    // until the program's own end (RunProgram) takes the guard off.
    if (!platform::CatchDisplayLoss() && platform::VideoDriverName() == "x11") {
        platform::Trace("The broken-connection handler could not be put in place; exit() ends the program instead\n");
        platform::GuardExitForLostDisplay(true);
    }
    if (depth < 8) {
        mFailure = "the display shows fewer than 256 colours";
        platform::ShowMessageBox(LoadStringResource(kIdsNeed256Colors), GetCoreApp() ? GetCoreApp()->GetTitle() : Title(),
                                 platform::MessageButtons::Ok, platform::MessageIcon::Information);
        return false;
    }
    // 4, 5. Dialog colours and the show command have no counterpart here.
    // 6. The document, the frame and the view; the view's initial update
    // starts the engine.
    CCoreApp::SetSystemMessagePump(&PumpSystemMessages);
    mDoc = std::make_unique<CTlxDoc>();
    mDoc->OnNewDocument();
    mFrame = std::make_unique<CMainFrame>();
    if (!mFrame->LoadFrame()) {
        mFailure = "the main window could not be created: " + WindowSystemReason();
        return false;
    }
    try {
        mFrame->GetActiveView()->OnInitialUpdate();
    } catch (CCorExceptionBase& e) {
        // Reported already; the program ends through its message loop.
        e.Report();
        mExitAtOnce = true;
        return true;
    }
    mFrame->ShowWindow();
    // A newly shown main window makes the program the active one.
    mFrame->OnActivateApp(true);
    // The lab runs on, but the child should not make a lab in vain.
    if (!canKeep)
        platform::ShowMessageBox(LoadStringResource(kIdsCannotKeepFiles), Title(), platform::MessageButtons::Ok,
                                 platform::MessageIcon::Warning);
    // 7. The page is laid out landscape (the printer back end's pages are).
    // 8.
    SetDefaultPrinterFromIni();
    return true;
}

int CTlxApp::Run()
{
    int result = 0;
    if (!mExitAtOnce) {
        try {
            result = platform::RunMessageLoop(*this);
        } catch (CCorExceptionBase& e) {
            e.Report();
            result = 0;
        }
    }
    DestroyMainWindow();
    platform::ClearEvents();
    platform::SetQuitPending(false);
    return result;
}

bool CTlxApp::OnIdle(long /*count*/)
{
    if (CCoreApp* app = GetCoreApp())
        app->SafeTick();
    return true;
}

void CTlxApp::Quit()
{
    if (mPrefs)
        mPrefs->Write();
    if (mFrame && !mFrame->IsDestroyed()) {
        platform::Event close;
        close.kind = platform::EventKind::Close;
        platform::PostEvent(close);
    }
}

void CTlxApp::DestroyMainWindow()
{
    if (!mFrame)
        return;
    std::unique_ptr<CMainFrame> frame = std::move(mFrame);
    frame->DestroyWindow();
}

void CTlxApp::OnEvent(const platform::Event& e)
{
    using platform::EventKind;
    CMainFrame* frame = mFrame.get();
    if (!frame)
        return;
    CTrellisView* view = frame->GetActiveView();
    switch (e.kind) {
    case EventKind::Close:
        frame->OnClose();
        break;
    case EventKind::Activate:
    case EventKind::Deactivate:
        frame->OnActivateApp(e.kind == EventKind::Activate);
        break;
    case EventKind::KeyDown:
        // The frame's accelerators come first: Ctrl+X (with or without
        // Shift) is the exit command, Ctrl+D a command that does nothing.
        if (e.control && !e.alt && (e.key == 'X' || e.key == 'D')) {
            frame->OnCommand(e.key == 'X' ? CMainFrame::kIdAppExit : CMainFrame::kIdNothing);
            break;
        }
        if (view)
            view->OnKeyDown(e);
        break;
    case EventKind::Char:
        // Text typed without a key of its own (an input method, AltGr).
        if (view)
            view->OnKeyDown(e);
        break;
    case EventKind::SysKeyDown:
        if (IsAltF4(e))
            frame->OnClose(); // Alt+F4 closes directly
        else if (IsAltPeriod(e) && view)
            view->OnKeyDown(e);
        break;
    case EventKind::LButtonDown:
    case EventKind::LButtonDoubleClick:
        if (e.outsideView)
            frame->OnLButtonDown(CPoint16(e.x, e.y));
        else if (view && e.kind == EventKind::LButtonDown)
            view->OnLButtonDown(CPoint16(e.x, e.y));
        else if (view)
            view->OnLButtonDblClk(CPoint16(e.x, e.y));
        break;
    case EventKind::Timer:
        if (view)
            view->OnTimer(e.timerId);
        break;
    case EventKind::Paint:
        if (view)
            view->OnDraw();
        break;
    default:
        break;
    }
}

bool CTlxApp::AfterPass()
{
    // A close that came inside an engine call is carried out here, once no
    // engine call runs any more.
    if (platform::IsQuitPending()) {
        CCoreApp* app = GetCoreApp();
        if (!app || !app->IsInsideEntryPoint()) {
            platform::SetQuitPending(false);
            DestroyMainWindow();
        }
    }
    return false;
}

std::string CTlxApp::GetFailure() const
{
    if (!mFailure.empty())
        return mFailure;
    if (CCoreApp* app = GetCoreApp())
        return app->GetFailure();
    return {};
}

int RunProgram(CTlxApp& framework, std::ostream& errors)
{
    const bool started = framework.InitInstance();
    const int result = started ? framework.Run() : 0;
    // The window is gone: from here the program's end runs its destructors.
    platform::GuardExitForLostDisplay(false);
    // One line, whatever a file name in it holds: by the rule the alerts
    // write theirs with, so that the same words compare equal.
    const std::string failure = platform::OneLine(framework.GetFailure());
    if (failure.empty())
        return result;
    // The alert that ended the program has said it on standard error
    // already, in these words: once is enough.
    if (failure != platform::LastAlertErrorLine())
        errors << "zaravi: " << failure << '\n' << std::flush;
    return 1;
}

void SetDefaultPrinterFromIni()
{
    CCoreApp* app = GetCoreApp();
    if (!app)
        return;
    CUserPrefs& prefs = app->GetUserPrefs();
    SUserPrefsRecord record;
    prefs.CopyTo(record);
    bool chosen = record.driverName[0] || record.deviceName[0] || record.port[0];
    for (uint8_t b : record.devMode)
        chosen = chosen || b != 0;
    if (chosen)
        return;
    record.printMode = 1;
    SetPrintMode(1);
    // The framework's default printer settings do not exist here; the
    // device mode stays empty. The platform's default printer entry (the
    // user's WIN.INI, else the printing system's default printer):
    std::string device = platform::GetPrintBackEnd().DefaultDevice();
    if (device.size() > 80)
        device.resize(80);
    auto comma = device.find(',');
    if (comma != std::string::npos) {
        std::string name = device.substr(0, comma);
        std::string rest = device.substr(comma + 1);
        auto sep = rest.find(", ");
        if (sep == std::string::npos)
            sep = rest.find(',');
        if (sep != std::string::npos) {
            std::string driver = rest.substr(0, sep);
            std::string port = rest.substr(sep + (rest.compare(sep, 2, ", ") == 0 ? 2 : 1));
            if (!name.empty() && !driver.empty() && !port.empty()) {
                auto put = [](char* field, size_t size, const std::string& v) {
                    std::memset(field, 0, size);
                    CopyOut(v, field, size);
                };
                put(record.deviceName, sizeof record.deviceName, name);
                put(record.driverName, sizeof record.driverName, driver);
                put(record.port, sizeof record.port, port);
            }
        }
    }
    prefs.CopyFrom(record);
    prefs.Save();
}
