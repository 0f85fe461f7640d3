// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recording screen: the user records a sound of their own for a
// recorded-sound reference, stops, plays it back, then saves or cancels.
// It works on a temporary copy (made with mkstemp), so the user's file
// changes only on Save, and then in one step (a new file beside it, synced
// and renamed over it): Cancel or a failure leaves the old sound whole.
//
// Recording is 8-bit mono at the application's rate through the platform's
// audio capture; playback goes through the sound manager. Every write of a
// recording is checked: a failed write ends the recording with message
// 40031 and the take can not be saved. Lengths are 64-bit throughout.
#include "Engine/Core/CRect16.h"
#include "Platform/AudioCapture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CRecordDlg {
public:
    enum Button : int { kRecord, kStop, kPlay, kSave, kCancel, kButtonCount };
    // Sound id the take is played under in the sound manager.
    static constexpr int16_t kPlaybackSoundId = 32767;
    static constexpr size_t kBufferBytes = 10240;

    CRecordDlg(std::string title, std::string destination, uint32_t longestMs, uint32_t refreshMs,
               uint32_t levelColour);
    ~CRecordDlg();
    CRecordDlg(const CRecordDlg&) = delete;
    CRecordDlg& operator=(const CRecordDlg&) = delete;

    // Runs the screen until Save or Cancel (or a quit): 1 saved, 0 not.
    // Each pass runs the engine tick and sleeps; `press` gives the button the
    // user pressed in that pass, or -1 (the screen's own input, or a script).
    // The loop is bounded by `maxPasses`.
    using PressSource = std::function<int()>;
    int DoModal(const PressSource& press, uint64_t maxPasses = 60ull * 60 * 60);

    // The steps of the screen, open for its own entry and its tests.
    bool Init();                  // false: the screen ends at once with 0
    void OnRecord();
    void OnStop();
    void OnPlay();
    bool OnOK();                  // true when saved and ended
    void OnCancel();
    // One pass of the running loop: moves captured samples to the
    // temporary file, follows playback, refreshes the level, and stops at
    // the longest time.
    void Service();

    bool Enabled(Button button) const { return mEnabled[button]; }
    bool Recording() const { return mRecording; }
    bool Playing() const { return mPlaying; }
    bool Ended() const { return mEnded; }
    int Result() const { return mResult; }
    uint64_t BytesRecorded() const { return mBytesRecorded; }
    uint32_t ShownMs() const { return mShownMs; }
    const std::string& TempPath() const { return mTempPath; }
    const std::string& Title() const { return mTitle; }
    const std::string& Caption() const { return mCaption; }
    uint32_t LongestMs() const { return mLongestMs; }

    // Width of the level bar's filled part: ms × width / longest, in 64
    // bits; 0 when there is no longest time.
    static int64_t LevelWidth(uint64_t ms, uint64_t longestMs, int64_t width);
    // Where each button and the level bar sit on the 640 x 480 screen; with
    // no title the buttons move up into the title's line.
    static CRect16 ButtonRect(Button button, bool titled);
    static CRect16 LevelRect();
    static CRect16 FrameRect();

private:
    void Message(unsigned id, const char* fallback, int icon);
    bool MakeTempFile();
    void RemoveTempFile(const char* failureTrace);
    void CloseTemp();
    void Drain();
    void SetButtons(bool record, bool stop, bool play, bool save);
    uint64_t BytesPerSecond() const { return mRate; }
    uint32_t Now() const;

    std::string mTitle;
    std::string mDestination;
    uint32_t mLongestMs;
    uint32_t mRefreshMs;
    uint32_t mLevelColour;
    uint32_t mRate = 22050;
    std::string mCaption;

    bool mEnabled[kButtonCount] = {true, false, false, false, true};
    bool mRecording = false;
    bool mPlaying = false;
    bool mRunning = false;
    bool mEnded = false;
    bool mWriteFailed = false;
    // Save is offered only for something recorded or played here.
    bool mTouched = false;
    int mResult = 0;

    uint64_t mBytesRecorded = 0;
    uint32_t mShownMs = 0;
    uint32_t mStartMs = 0;
    uint32_t mNextRefreshMs = 0;

    std::string mTempPath;
    int mTempFd = -1;
    std::unique_ptr<platform::AudioCapture> mCapture;
};

// The user's input on the screen: a click on an enabled button's place
// presses it (the engine's click queue and pointer).
CRecordDlg::PressSource RecordScreenInput(bool titled);

// The message boxes of the screen, by number (the string table's texts).
void ShowRecordMessage(unsigned id, const char* fallback, int icon);
