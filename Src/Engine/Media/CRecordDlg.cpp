// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Media/CRecordDlg.h"

#include "Engine/Core/CCoreException.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/CCorAnim.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/DialogFrame.h"
#include "Engine/Display/MouseCalls.h"
#include "Engine/Display/SpriteCalls.h"
#include "Engine/Display/TextCalls.h"
#include "Engine/Media/CSoundMgr.h"
#include "Foundation/EWeakRef.h"
#include "Platform/Clock.h"
#include "Platform/EventLoop.h"
#include "Platform/Files.h"
#include "Platform/MessageBox.h"
#include "Platform/Trace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using platform::Trace;

namespace {

// Writes all of `size` bytes; false on any short or failed write.
bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    // A single write may take only part of the data, so the loop advances by what was accepted. An
    // interrupted call is repeated, and a result of 0 counts as failure so that the loop cannot
    // spin forever.
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        size -= size_t(done);
    }
    return true;
}

// Replaces `out` with the file's bytes. An empty file succeeds with an empty vector; after a read
// error the result is false and `out` may hold the part read so far.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& out)
{
    const int fd = platform::OpenFileForReading(path);
    if (fd < 0)
        return false;
    out.clear();
    uint8_t block[16384];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ok = false;
        if (got <= 0)
            break;
        out.insert(out.end(), block, block + got);
    }
    ::close(fd);
    return ok;
}

platform::MessageIcon IconOf(int icon)
{
    switch (icon) {
    case 1: return platform::MessageIcon::Information;
    case 2: return platform::MessageIcon::Warning;
    default: return platform::MessageIcon::None;
    }
}

} // namespace

void ShowRecordMessage(unsigned id, const char* fallback, int icon)
{
    platform::ShowMessageBox(LoadAppString(id, fallback), LoadAppString(kStrAppTitle, ""),
                             platform::MessageButtons::Ok, IconOf(icon));
}

// A refresh interval of 0 is replaced by 50 ms, and the title is cut to 255 bytes.
CRecordDlg::CRecordDlg(std::string title, std::string destination, uint32_t longestMs, uint32_t refreshMs,
                       uint32_t levelColour)
    : mTitle(std::move(title)), mDestination(std::move(destination)), mLongestMs(longestMs),
      mRefreshMs(refreshMs == 0 ? 50 : refreshMs), mLevelColour(levelColour)
{
    if (mTitle.size() > 255)
        mTitle.resize(255);
}

CRecordDlg::~CRecordDlg()
{
    // A screen left without Save or Cancel still cleans up like Cancel.
    if (!mEnded)
        OnCancel();
}

uint32_t CRecordDlg::Now() const { return platform::TimeGetTime(); }

void CRecordDlg::Message(unsigned id, const char* fallback, int icon) { ShowRecordMessage(id, fallback, icon); }

// Scales a time to pixels of the level bar. The time is capped first, so the result never exceeds
// `width`: 5000 ms of 20000 on a 316-pixel bar gives 79. A zero longest time or an empty bar gives
// 0, which also avoids dividing by zero.
int64_t CRecordDlg::LevelWidth(uint64_t ms, uint64_t longestMs, int64_t width)
{
    if (longestMs == 0 || width <= 0)
        return 0;
    ms = std::min(ms, longestMs);
    return int64_t((ms * uint64_t(width)) / longestMs);
}

// Cancel has no parameter because every state leaves it enabled.
void CRecordDlg::SetButtons(bool record, bool stop, bool play, bool save)
{
    mEnabled[kRecord] = record;
    mEnabled[kStop] = stop;
    mEnabled[kPlay] = play;
    mEnabled[kSave] = save;
    mEnabled[kCancel] = true;
}

bool CRecordDlg::MakeTempFile()
{
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec)
        folder = "/tmp";
    // mkstemp replaces the six X characters in place and creates and opens the file in one step.
    // The members are set only on success, so a non-empty mTempPath means that a working file was
    // made.
    std::string name = (folder / "sndXXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    mTempPath = name;
    mTempFd = fd;
    return true;
}

// Closes the descriptor but keeps mTempPath, so the take can still be read back by name. Calling
// it again does nothing.
void CRecordDlg::CloseTemp()
{
    if (mTempFd >= 0) {
        ::close(mTempFd);
        mTempFd = -1;
    }
}

// Closes and deletes the working copy. A file already missing is not reported, and the path is
// forgotten even if the deletion fails, so a second call has nothing to do.
void CRecordDlg::RemoveTempFile(const char* failureTrace)
{
    CloseTemp();
    if (!mTempPath.empty()) {
        if (::unlink(mTempPath.c_str()) != 0 && errno != ENOENT)
            Trace("%s\n", failureTrace);
        mTempPath.clear();
    }
}

// Returns false only when the input device cannot be opened; the dialog is then already ended with
// result 0. Trouble copying the old recording still returns true, just with Play left disabled.
bool CRecordDlg::Init()
{
    mRecording = mPlaying = mRunning = false;
    SetButtons(true, false, false, false);
    if (CSoundMgr* manager = GetSoundMgr())
        mRate = manager->Host().GetSampleRate();
    // Without a sound manager, or with one reporting rate 0, recording uses 22050. A zero rate
    // must not get through to the length calculations, which divide by the bytes per second.
    if (mRate == 0)
        mRate = 22050;

    // The input device must be there before anything else is offered.
    platform::CaptureError error;
    auto probe = platform::OpenAudioCapture(platform::AudioFormat{mRate, 1, 8}, error);
    if (!probe) {
        switch (error) {
        case platform::CaptureError::BadDevice: Message(40014, "", 1); break;
        case platform::CaptureError::Allocated: Message(40015, "", 1); break;
        case platform::CaptureError::NoMemory: Message(40016, "", 1); break;
        case platform::CaptureError::BadFormat: Message(40017, "", 1); break;
        default: Message(0, "An unknown error occurred while trying to open input device.", 1); break;
        }
        mEnded = true;
        mResult = 0;
        return false;
    }
    // The probe only tests the device. It is released here because OnRecord opens the device
    // itself.
    probe.reset();

    // The old recording becomes the working copy, so that PLAY plays it.
    struct stat info;
    if (::stat(mDestination.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        std::vector<uint8_t> old;
        if (!MakeTempFile())
            return true;
        if (!ReadWhole(mDestination, old) || !WriteAll(mTempFd, old.data(), old.size())) {
            RemoveTempFile("Could not remove temp file");
            return true;
        }
        CloseTemp();
        mBytesRecorded = old.size();
        // The length is worked out from the size in 64 bits: at 22050 bytes a second, 44100 bytes
        // show as 2000 ms. mTouched stays unset, so Save is not offered for an old recording that
        // was only loaded.
        mShownMs = uint32_t(std::min<uint64_t>(uint64_t(old.size()) * 1000 / BytesPerSecond(), UINT32_MAX));
        mEnabled[kPlay] = true;
    }
    return true;
}

// Ignored while recording, playing or ended. The device is opened before the earlier take is
// deleted, so a device that fails to open costs the user nothing.
void CRecordDlg::OnRecord()
{
    if (mRecording || mPlaying || mEnded)
        return;
    platform::CaptureError error;
    mCapture = platform::OpenAudioCapture(platform::AudioFormat{mRate, 1, 8}, error);
    if (!mCapture) {
        Message(error == platform::CaptureError::Allocated ? 40015 : 40014, "", 1);
        return;
    }
    if (!mTempPath.empty()) {
        CloseTemp();
        if (::unlink(mTempPath.c_str()) != 0 && errno != ENOENT)
            Message(40028, "", 0);
        mTempPath.clear();
    }
    if (!MakeTempFile()) {
        Message(40029, "", 1);
        mCapture.reset();
        return;
    }
    // From here the working file is new and empty, so the failure flag and byte count of the
    // previous take are reset with it.
    mRecording = true;
    mWriteFailed = false;
    mTouched = true;
    mBytesRecorded = 0;
    SetButtons(false, true, false, false);
    mCaption = "Recording...";
    mCapture->Start();
    mStartMs = Now();
    mNextRefreshMs = mStartMs + mRefreshMs;
    mShownMs = 0;
    mRunning = true;
}

void CRecordDlg::Drain()
{
    if (!mCapture)
        return;
    uint8_t block[kBufferBytes];
    // The time limit in bytes: 10000 ms at 22050 bytes a second is 220500. If 220000 bytes are
    // already kept and a block of 1000 arrives, only its first 500 are written.
    const uint64_t limit = uint64_t(mLongestMs) * BytesPerSecond() / 1000;
    for (;;) {
        size_t got = mCapture->Read(block, sizeof block);
        if (got == 0)
            break;
        // Nothing past the longest time is kept.
        if (mBytesRecorded + got > limit)
            got = size_t(limit - std::min(limit, mBytesRecorded));
        if (got == 0)
            break;
        if (!mWriteFailed && !WriteAll(mTempFd, block, got)) {
            mWriteFailed = true;
            break;
        }
        mBytesRecorded += got;
    }
}

// One pass of the dialog's work, called repeatedly by DoModal. Captured data is drained before the
// time limit is checked, so what arrived by then is stored before the recording stops.
void CRecordDlg::Service()
{
    if (!mRunning)
        return;
    const uint32_t now = Now();
    // Unsigned subtraction gives the right elapsed time even when the millisecond clock wraps past
    // zero between the two readings.
    const uint32_t elapsed = now - mStartMs;
    if (mRecording) {
        Drain();
        if (mWriteFailed) {
            // Recording is stopped first, so the device is released and the buttons are reset
            // before the message box appears.
            OnStop();
            Message(40031, "", 1);
            return;
        }
    }
    // A wrap-proof test for "now has reached the refresh time": a difference in the lower half of
    // the range means reached. With the refresh due at 0xFFFFFFF0 and now at 0x10 the difference
    // is 0x20, so it is due; at 0xFFFFFFE0 the difference is huge, so it is not.
    if (now - mNextRefreshMs < 0x80000000u) {
        mShownMs = std::min(elapsed, mLongestMs);
        // The next moment is counted from the planned one, not from now, so late passes do not
        // make the rhythm drift.
        mNextRefreshMs += mRefreshMs;
    }
    if (mRecording && elapsed >= mLongestMs) {
        mShownMs = mLongestMs;
        OnStop();
        return;
    }
    if (mPlaying) {
        CSoundMgr* manager = GetSoundMgr();
        if (manager)
            manager->Service();
        // The end of playback is found by polling after the manager has been serviced. A manager
        // that has disappeared counts as the end too, so the dialog cannot stay stuck in the
        // playing state.
        if (!manager || !manager->IsSoundPlaying(-1)) {
            mPlaying = false;
            mRunning = false;
            SetButtons(true, false, true, mTouched && !mWriteFailed);
        }
    }
}

// Ends a recording or a playback and sets the buttons to match what is left. It may be called in
// any state; OnCancel and OnOK rely on that.
void CRecordDlg::OnStop()
{
    mRunning = false;
    if (mRecording) {
        mRecording = false;
        // The device is stopped first and drained afterwards, so that data captured since the last
        // pass still reaches the file. Only then is the device released.
        mCapture->Stop();
        Drain();
        mCapture.reset();
        // The file holds exactly what was kept; a failed write shows.
        if (!mWriteFailed && ::fsync(mTempFd) != 0)
            mWriteFailed = true;
        // The file is closed after the sync, which needs the open descriptor.
        CloseTemp();
        mCaption.clear();
        // The final length comes from the bytes kept, not from the clock, so it agrees with what
        // Play will read.
        mShownMs = uint32_t(std::min<uint64_t>(mBytesRecorded * 1000 / BytesPerSecond(), UINT32_MAX));
    } else if (mPlaying) {
        mPlaying = false;
        if (CSoundMgr* manager = GetSoundMgr())
            manager->SilenceChannel(-1);
    }
    // Play needs a working file. Save also needs a recording or playback begun in this dialog and
    // no failed write.
    SetButtons(true, false, !mTempPath.empty(), mTouched && !mWriteFailed && !mTempPath.empty());
}

// Plays the working file through the sound manager under a private sound id. The whole take is
// read into memory first, so a missing or unreadable file is reported before the manager is
// touched.
void CRecordDlg::OnPlay()
{
    if (mRecording || mPlaying || mEnded)
        return;
    std::vector<uint8_t> take;
    if (mTempPath.empty() || !ReadWhole(mTempPath, take)) {
        Message(40027, "", 2);
        return;
    }
    CSoundMgr* manager = GetSoundMgr();
    if (!manager || !manager->IsStarted()) {
        Message(40023, "", 1);
        return;
    }
    // The entry of an earlier playback is freed first, since the take may have been recorded anew
    // since then.
    if (SSoundEntry* old = manager->FindEntry(kPlaybackSoundId))
        manager->FreeSoundResource(old);
    if (!manager->LoadSoundFromData(kPlaybackSoundId, take.data(), uint32_t(take.size()))) {
        Message(40026, "", 2);
        return;
    }
    // Listening counts as touching the take, so an old recording can be saved again after it has
    // been played.
    mTouched = true;
    SetButtons(false, true, false, false);
    // A negative result means that the sound did not start. The buttons then return to the idle
    // state, and the clock is never started.
    mPlaying = manager->PlaySound(kPlaybackSoundId, -1, 0, mRate, -1) >= 0;
    if (!mPlaying) {
        Message(40025, "", 1);
        SetButtons(true, false, true, !mWriteFailed);
        return;
    }
    mStartMs = Now();
    mNextRefreshMs = mStartMs + mRefreshMs;
    mShownMs = 0;
    mRunning = true;
}

// OnStop comes first: it closes the working file and silences playback before the file and the
// sound entry are removed. Setting mEnded keeps the destructor from cancelling a second time.
void CRecordDlg::OnCancel()
{
    OnStop();
    RemoveTempFile("Could not remove temp file");
    if (CSoundMgr* manager = GetSoundMgr())
        if (SSoundEntry* entry = manager->FindEntry(kPlaybackSoundId))
            manager->FreeSoundResource(entry);
    mEnded = true;
    mResult = 0;
}

// Saves the take over the destination. On failure it returns false without setting mEnded, so the
// dialog stays open and the working file is kept for another try.
bool CRecordDlg::OnOK()
{
    OnStop();
    // Checked after OnStop, because the last drain or the sync there may be what failed.
    if (mWriteFailed) {
        Message(40031, "", 1);
        return false;
    }
    std::vector<uint8_t> take;
    if (mTempPath.empty() || !ReadWhole(mTempPath, take)) {
        Message(40030, "", 1);
        return false;
    }
    // One step: a new file beside the destination, synced and renamed over
    // it; any failure leaves the old recording as it was.
    if (platform::WriteFileAtomically(mDestination, take.data(), take.size(), 0600) != platform::WriteResult::Ok) {
        Message(40031, "", 1);
        return false;
    }
    // The working copy is deleted only once the destination has been written, so a failed save
    // never loses the take.
    RemoveTempFile("Could not delete temporary recording file!");
    if (CSoundMgr* manager = GetSoundMgr())
        if (SSoundEntry* entry = manager->FindEntry(kPlaybackSoundId))
            manager->FreeSoundResource(entry);
    mEnded = true;
    mResult = 1;
    return true;
}

namespace {

// The screen's pictures (module-local sprite ids of every module's file).
constexpr int16_t kPanelSprite = 120;
// Button 1, for example, uses 124 up, 125 pressed and 126 disabled. Cancel has no disabled picture
// because it is never disabled.
constexpr int16_t kFirstButtonSprite = 121;   // three each: up, down, disabled
constexpr int16_t kCancelSprite = 133;        // up, down
constexpr uint8_t kLevelTrough = 21;          // light grey
constexpr uint8_t kLevelFill = 17;            // blue
constexpr uint8_t kDimColour = 10;

// Draws the screen with the engine's animations over a dimmed lab, and
// follows the dialog's state pass by pass. Nothing without a display.
// The animations live across the loop's ticks, which may delete them (a
// module switch, the module deleting every animation): they are held by
// checked handles, and the screen is gone once one of them is.
class CRecordScreen {
public:
    CRecordScreen(const CRecordDlg& dialog) : mDialog(dialog)
    {
        // Without a display mShown stays false, which turns Press, Update and the destructor into
        // no-ops.
        if (!CDisplayEngine::Current())
            return;
        mShown = true;
        const bool titled = !dialog.Title().empty();
        DimScreenOn(kDimColour);
        const CRect16 frame = CRecordDlg::FrameRect();
        CCorAnim* panel = NewAnim(frame.left, frame.top, kPanelSprite);
        mPanel = Held(panel);
        for (int b = 0; b < CRecordDlg::kButtonCount; ++b) {
            const CRect16 r = CRecordDlg::ButtonRect(CRecordDlg::Button(b), titled);
            mButtons[b] = Held(NewAnim(r.left, r.top, SpriteOf(b)));
            mButtonSprite[b] = SpriteOf(b);
        }
        const CRect16 level = CRecordDlg::LevelRect();
        // The bar is inset by two pixels on each side: the 320 by 30 rectangle leaves 316 by 26.
        mLevelWidth = int16_t(level.right - level.left - 4);
        mLevelHeight = int16_t(level.bottom - level.top - 4);
        mLevelSprite = CreateSprite(mLevelWidth, mLevelHeight, false);
        mLevel = Held(NewAnim(int16_t(level.left + 2), int16_t(level.top + 2), mLevelSprite));
        if (titled)
            mTitle = NewText(dialog.Title().c_str(), CRect16(frame.left + 56, frame.top + 14, frame.right - 16,
                                                             frame.top + 48), 0);
        SetModalClipFromSprite(panel);
        Update();
    }
    // Takes the screen down, with the clip lifted first. Animations are fetched through their
    // handles at this moment, because a tick may have deleted some already. The level animation
    // goes before the sprite it shows.
    ~CRecordScreen()
    {
        if (!mShown)
            return;
        SetModalClipFromSprite(nullptr);
        if (mTitle)
            DeleteText(mTitle);
        DeleteAnim(mLevel.Get());
        if (mLevelSprite > 0)
            DeleteSprite(mLevelSprite);
        for (const EWeakRef<CCorAnim>& anim : mButtons)
            DeleteAnim(anim.Get());
        DeleteAnim(mPanel.Get());
        DimScreenOff();
    }
    CRecordScreen(const CRecordScreen&) = delete;
    CRecordScreen& operator=(const CRecordScreen&) = delete;

    // Whether a tick deleted one of the screen's animations: the screen
    // cannot be used any more.
    bool Gone() const
    {
        // mMade lists only animations that were really created, so one that could not be made at
        // the start is not mistaken for one deleted later.
        for (const EWeakRef<CCorAnim>& anim : mMade)
            if (!anim.Get())
                return true;
        return false;
    }

    // Pressed look of a button while the user holds it.
    void Press(int button)
    {
        if (mShown && button >= 0 && button < CRecordDlg::kButtonCount) {
            const int16_t base = button == CRecordDlg::kCancel ? kCancelSprite
                                                               : int16_t(kFirstButtonSprite + 3 * button);
            AnimChangeSprite(mButtons[button].Get(), int16_t(base + 1));
            // Recording the pressed sprite makes the next Update see a difference and put back the
            // up or disabled picture.
            mButtonSprite[button] = int16_t(base + 1);
            // Long enough for the press to be seen.
            Wait(6);
        }
    }

    // Brings the pictures in line with the dialog's state. Only a button whose sprite differs, or
    // a bar whose time has changed, is touched, so calling it on every pass costs little.
    void Update()
    {
        if (!mShown)
            return;
        for (int b = 0; b < CRecordDlg::kButtonCount; ++b) {
            const int16_t sprite = SpriteOf(b);
            if (sprite != mButtonSprite[b]) {
                AnimChangeSprite(mButtons[b].Get(), sprite);
                mButtonSprite[b] = sprite;
            }
        }
        const uint32_t shown = mDialog.ShownMs();
        if (shown != mLevelMs && mLevelSprite > 0) {
            mLevelMs = shown;
            const int64_t filled = CRecordDlg::LevelWidth(shown, mDialog.LongestMs(), mLevelWidth);
            if (uint8_t* bits = GetSpriteBits(mLevelSprite)) {
                // Rows are stepped by the sprite's own row size, which need not equal the bar's
                // width.
                const int32_t row = GetSpriteRowBytes(mLevelSprite);
                for (int16_t y = 0; y < mLevelHeight; ++y)
                    for (int16_t x = 0; x < mLevelWidth; ++x)
                        bits[int64_t(y) * row + x] = x < filled ? kLevelFill : kLevelTrough;
                ReleaseSpriteBits(mLevelSprite);
            }
            // The bar's sprite id stays the same while its pixels change, so the animation has to
            // be told to redraw.
            InvalidateAnim(mLevel.Get());
        }
    }

private:
    // An animation the screen made, held from now on.
    EWeakRef<CCorAnim> Held(CCorAnim* anim)
    {
        if (anim)
            mMade.emplace_back(anim);
        return EWeakRef<CCorAnim>(anim);
    }

    int16_t SpriteOf(int b) const
    {
        if (b == CRecordDlg::kCancel)
            return kCancelSprite;
        // Button 2 gives 127 when enabled and 129 when disabled; the pressed picture between them
        // is set only by Press.
        return int16_t(kFirstButtonSprite + 3 * b + (mDialog.Enabled(CRecordDlg::Button(b)) ? 0 : 2));
    }

    const CRecordDlg& mDialog;
    bool mShown = false;
    EWeakRef<CCorAnim> mPanel;
    EWeakRef<CCorAnim> mButtons[CRecordDlg::kButtonCount];
    int16_t mButtonSprite[CRecordDlg::kButtonCount] = {};
    EWeakRef<CCorAnim> mLevel;
    std::vector<EWeakRef<CCorAnim>> mMade;
    int16_t mLevelSprite = -1;
    int16_t mLevelWidth = 0;
    int16_t mLevelHeight = 0;
    // This start value differs from any ordinary time, so the first Update paints the bar even at
    // 0 ms.
    uint32_t mLevelMs = UINT32_MAX;
    CText* mTitle = nullptr;
};

} // namespace

// Runs the dialog until it ends, a quit is pending, the pictures are lost or maxPasses is used up.
// The result is 1 only after a successful save. When Init fails, no screen is built.
int CRecordDlg::DoModal(const PressSource& press, uint64_t maxPasses)
{
    if (!Init())
        return 0;
    CRecordScreen screen(*this);
    for (uint64_t pass = 0; pass < maxPasses && !mEnded; ++pass) {
        if (platform::IsQuitPending()) {
            OnCancel();
            break;
        }
        Service();
        const int button = press ? press() : -1;
        // A press on a disabled button is dropped here, so the handlers run only for buttons
        // currently on offer.
        if (button >= 0 && button < kButtonCount && mEnabled[button]) {
            screen.Press(button);
            // The pressed look's ticks took the screen away: the press is
            // not carried out, and the screen ends as cancelled.
            if (screen.Gone())
                break;
            switch (button) {
            case kRecord: OnRecord(); break;
            case kStop: OnStop(); break;
            case kPlay: OnPlay(); break;
            // The return value is not needed: a failed save leaves mEnded unset, and the loop
            // simply goes on.
            case kSave: OnOK(); break;
            default: OnCancel(); break;
            }
        }
        screen.Update();
        // The engine tick (and its sleep) keeps the program alive.
        Wait(1);
        if (screen.Gone())
            break;
    }
    if (screen.Gone())
        platform::Trace("The recording screen's pictures were deleted under it: cancelled\n");
    // Covers the exits that did not end the dialog themselves, such as running out of passes. A
    // save already completed keeps its result.
    if (!mEnded)
        OnCancel();
    return mResult;
}

CRect16 CRecordDlg::FrameRect() { return CRect16(140, 120, 500, 360); }
CRect16 CRecordDlg::LevelRect() { return CRect16(160, 260, 480, 290); }

CRect16 CRecordDlg::ButtonRect(Button button, bool titled)
{
    // A title pushes the upper row down by 40 pixels, to 180 through 242, still clear of the level
    // bar at 260. Save and Cancel stay where they are.
    const int top = titled ? 180 : 140;
    switch (button) {
    case kRecord: return CRect16(160, int(top), 256, top + 62);
    case kStop: return CRect16(272, int(top), 368, top + 62);
    case kPlay: return CRect16(384, int(top), 480, top + 62);
    case kSave: return CRect16(194, 306, 318, 342);
    case kCancel: return CRect16(322, 306, 446, 342);
    default: return CRect16(0, 0, 0, 0);
    }
}

// Builds the press source that DoModal asks once per pass. `titled` must match the dialog's own
// title state, or clicks would be tested against a row drawn elsewhere.
CRecordDlg::PressSource RecordScreenInput(bool titled)
{
    return [titled] {
        if (!IsClickPending(1))
            return -1;
        int16_t x = 0;
        int16_t y = 0;
        GetMouse(&x, &y);
        for (int b = 0; b < CRecordDlg::kButtonCount; ++b) {
            const CRect16 rect = CRecordDlg::ButtonRect(CRecordDlg::Button(b), titled);
            // Right and bottom edges are exclusive: in the upper row x = 255 still hits Record,
            // while 256 falls in the gap before Stop at 272.
            if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom)
                return b;
        }
        return -1;
    };
}
