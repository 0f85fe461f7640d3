#pragma once
// The framework application: it makes sure only one copy runs, keeps the
// program's settings store, builds the main frame and the view (whose
// initial update starts the engine), runs the message loop that drives the
// engine, and offers the program's quit action.
#include <memory>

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

    // False when the program must end at once (another copy runs, too few
    // colours).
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

    // The message loop's side.
    void OnEvent(const platform::Event& event) override;
    bool AfterPass() override;

private:
    std::unique_ptr<platform::SingleInstanceLock> mLock;
    std::unique_ptr<COrvanPrefs> mPrefs;
    std::unique_ptr<CTlxDoc> mDoc;
    std::unique_ptr<CMainFrame> mFrame;
    bool mExitAtOnce = false;
};

// The framework application object; null before it is built and after it ends.
CTlxApp* GetTlxApp();

// On the first run (no printer in the user's preferences) takes the
// platform's default printer into the preferences.
void SetDefaultPrinterFromIni();
