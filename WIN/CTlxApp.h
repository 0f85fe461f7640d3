// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The framework application: it makes sure only one copy runs, keeps the
// program's settings store, builds the main frame and the view (whose
// initial update starts the engine), runs the message loop that drives the
// engine, and offers the program's quit action.
#include <iosfwd>
#include <memory>
#include <string>

#include "Platform/EventLoop.h"

class COrvanPrefs;
class CMainFrame;
class CTlxDoc;
namespace platform {
class SingleInstanceLock;
}

class CTlxApp : public platform::MessageTarget {
public:
    CTlxApp();
    ~CTlxApp() override;
    CTlxApp(const CTlxApp&) = delete;
    CTlxApp& operator=(const CTlxApp&) = delete;

    // False when the program must end at once (another copy runs, the lock
    // against a second copy cannot be taken safely, no display, too few
    // colours, no window).
    virtual bool InitInstance();
    // The message loop; its result is the program's exit code.
    virtual int Run();
    // One engine tick; always asks for more idle time.
    bool OnIdle(long count) override;

    // Writes the settings store and posts a close to the main window.
    void Quit();
    COrvanPrefs* GetPrefs() { return mPrefs.get(); }
    CMainFrame* GetMainFrame() { return mFrame.get(); }
    // The main window closes: the view goes (the engine stops), then the frame.
    void DestroyMainWindow();
    // Why the program could not run, in one line: its own reasons (another
    // copy runs, an unsafe lock, no display, too few colours, no window),
    // else the engine's. Empty when nothing went wrong.
    std::string GetFailure() const;

    // The message loop's side.
    void OnEvent(const platform::Event& event) override;
    bool AfterPass() override;

private:
    std::unique_ptr<platform::SingleInstanceLock> mLock;
    std::unique_ptr<COrvanPrefs> mPrefs;
    std::unique_ptr<CTlxDoc> mDoc;
    std::unique_ptr<CMainFrame> mFrame;
    bool mExitAtOnce = false;
    std::string mFailure;
};

// The whole program as its main entry runs it: the start, the message loop,
// and the exit status. A program that could not start, or that was ended by
// a failure (a module file missing, Cancel at a prompt, a second copy, a
// failure report), ends with status 1 and writes the reason to `errors` as
// one line; otherwise the status is the message loop's.
int RunProgram(CTlxApp& framework, std::ostream& errors);

// The framework application object; null before it is built and after it ends.
CTlxApp* GetTlxApp();

// On the first run (no printer in the user's preferences) takes the
// platform's default printer into the preferences.
void SetDefaultPrinterFromIni();
