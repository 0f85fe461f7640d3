// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A movie played on the engine's own screen. The movie file is read and
// decoded in process (platform::MovieFile); there is no child window and no
// system movie device: this class is the device. Its pictures are drawn,
// through the screen palette, straight onto the screen at the movie's
// place (the screen update leaves that place alone while the movie shows),
// its sound plays on the mixer's voice that no sound channel uses, and its
// time runs on the program's clock in units of 1/600 second.
//
// What the movie device reports to its owner window (the end or failure
// of a play) reaches the movie through DispatchOwnerMessage and the owner
// table, as the view's paint and destroy messages do.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/CMovieList.h"
#include "Engine/Core/CRect16.h"

namespace platform {
class MovieFile;
struct PcmSound;
} // namespace platform
class CMoviePalette;

// A window that owns movies, as the owner table knows it.
using MovieWindow = const void*;

class CMciAvi : public CCoreMovie {
public:
    // Play flags.
    static constexpr uint32_t kFlagBackgroundPalette = 1;
    static constexpr uint32_t kFlagScreenPalette = 2;
    static constexpr uint32_t kFlagReverse = 4;
    static constexpr uint32_t kFlagVelocity = 8;
    // Notification codes of OnNotify.
    enum Notification { kOpened = 0, kClosed = 1, kAboutToPlay = 2, kPlayFailed = 3, kPlaying = 4, kEnded = 5 };
    // Owner-window messages.
    static constexpr uint32_t kWmDestroy = 2;
    static constexpr uint32_t kWmPaint = 15;
    static constexpr uint32_t kMmMciNotify = 0x3B9;
    // Codes of the device's notification message.
    static constexpr intptr_t kNotifySuccessful = 1;
    static constexpr intptr_t kNotifySuperseded = 2;
    static constexpr intptr_t kNotifyAborted = 4;
    static constexpr intptr_t kNotifyFailure = 8;
    // Results.
    static constexpr int32_t kErrFileNotFound = 275;
    static constexpr int32_t kErrNoDevice = 276;
    static constexpr int32_t kErrInvalidFile = 296;
    static constexpr int32_t kErrCannotPlay = 346;
    static constexpr int kOwnerTableSize = 5;
    // Speeds, in thousandths of normal, that a play accepts.
    static constexpr int32_t kMaxSpeed = 100000;
    // The mixer's voice the movie's sound plays on: the one after the
    // sound manager's channels.
    static constexpr int kSoundVoice = 8;

    explicit CMciAvi(bool autoDelete = false);
    ~CMciAvi() override;
    CMciAvi(const CMciAvi&) = delete;
    CMciAvi& operator=(const CMciAvi&) = delete;

    // ---- slots 3 to 7 ----
    // 0, or an error: the file is missing (275) or not a movie we read (296).
    virtual int32_t Open(MovieWindow owner, const std::string& path, int32_t x, int32_t y, int32_t width,
                         int32_t height, uint32_t flags);
    virtual int32_t OpenSimple(MovieWindow owner, const std::string& path);
    virtual void Close();
    // Plays on from the current picture, repeating until stopped.
    virtual int32_t Play(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags);
    virtual void OnNotify(int code);

    void Stop();
    int32_t GetVelocity() const;
    // In 1/600 second; 0 without a device or with a frame rate below one
    // frame a second.
    int32_t GetMovieLength() const;
    int32_t GetCurrentPosition() const;
    void SetCurrentPosition(int32_t time);
    int32_t SeekToStart();
    int32_t SeekToEnd();
    int32_t Seek(int32_t frame);
    // The movie's own picture size at (0, 0); false without a device.
    bool GetSourceRect(CRect16* rect) const;
    // The destination: the stored placement; 276 without a device.
    int32_t GetDestRectResult(CRect16* rect) const;
    bool GetDestRect(CRect16* rect) const override { return GetDestRectResult(rect) == 0; }
    void Show(bool show) override;
    // A new sprite holding the picture at that time, or -1.
    int16_t CreateSpriteFromPosition(int32_t time);
    // Destroy, paint and the device's notification for the movies of that
    // window; other messages are ignored.
    static void DispatchOwnerMessage(MovieWindow window, uint32_t message, intptr_t first, intptr_t second);

    void Tick() override;
    void Suspend(bool suspend) override;

    // ---- state ----
    bool IsAutoDelete() const { return mAutoDelete != 0; }
    uint16_t GetDeviceId() const { return mDeviceId; }
    MovieWindow GetOwner() const { return mOwner; }
    bool IsPlaying() const { return mPlaying != 0; }
    uint32_t GetPlayFlags() const { return mPlayFlags; }
    void ClearPlayFlags(uint32_t flags) { mPlayFlags &= ~flags; }
    int32_t GetStoredVelocity() const { return mVelocity; }
    void SetStoredVelocity(int32_t velocity) { mVelocity = velocity; }
    bool IsNotifiedPlaying() const { return mNotifiedPlaying != 0; }
    // The picture shown now and the speed of the device, in thousandths.
    int64_t GetCurrentFrame() const { return mFrame; }
    int64_t GetFrameCount() const;
    int32_t GetFrameRateThousandths() const;
    int32_t GetDeviceSpeed() const { return mSpeed; }
    bool IsDevicePlayingBackwards() const { return mDeviceReverse; }
    bool IsSoundPlaying() const;
    // Whether the owner table holds the window.
    static bool IsRegisteredWindow(MovieWindow window);

private:
    class CallGuard;
    void DoClose(bool notify);
    void Notify(int code);
    void Register();
    void Unregister();
    void SendDeviceNotify(intptr_t code);
    void HandleDeviceNotify(intptr_t code);
    int32_t PlaceDestination(int32_t x, int32_t y, int32_t width, int32_t height);
    // The device: seek, play, stop.
    int32_t DeviceSeek(int64_t frame);
    int32_t DevicePlay(bool reverse);
    void DeviceStop();
    int64_t FrameOfNow() const;
    void StartSound();
    void StopSound();
    // Draws the current picture at the destination, when shown.
    bool DrawFrame();
    bool DecodeCurrent();
    bool MapFrame(std::vector<uint8_t>& indexes);

    int32_t mAutoDelete = 0;
    uint16_t mDeviceId = 0;
    MovieWindow mOwner = nullptr;
    int32_t mPlaying = 0;
    uint32_t mPlayFlags = 0;
    int32_t mVelocity = 600;
    int32_t mX = 0;
    int32_t mY = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mNotifiedPlaying = 0;

    // The device.
    std::unique_ptr<platform::MovieFile> mFile;
    std::string mPath;
    int64_t mFrame = 0;
    bool mDevicePlaying = false;
    bool mDeviceReverse = false;
    bool mSuspended = false;
    int32_t mSpeed = 1000;
    uint64_t mPlayStartMs = 0;
    int64_t mPlayStartFrame = 0;
    std::vector<uint8_t> mPicture; // the decoded current frame
    int64_t mPictureFrame = -1;
    std::unique_ptr<CMoviePalette> mPalette;
    std::shared_ptr<const platform::PcmSound> mSound;
    bool mSoundDecoded = false;

    int mCallDepth = 0;
    bool mDeletePending = false;
    bool mDestroying = false;
};

// ---- the movie-handle interface; a null handle does nothing ----
CMciAvi* NewMovie(int16_t x, int16_t y, int16_t movieId);
void KillMovie(CMciAvi* movie);
void MovieStart(CMciAvi* movie);
void MovieStop(CMciAvi* movie);
void MovieReverse(CMciAvi* movie);
void MovieShow(CMciAvi* movie, bool show);
int32_t MovieGetVelocity(CMciAvi* movie);
void MovieSetVelocity(CMciAvi* movie, int32_t velocity);
int32_t MovieDuration(CMciAvi* movie);
int32_t MovieGetTime(CMciAvi* movie);
void MovieSetTime(CMciAvi* movie, int32_t time);
int16_t NewSpriteFromMovie(CMciAvi* movie, int32_t time);
bool MovieIsPlaying(CMciAvi* movie);
bool MovieExists(int16_t movieId);

// The file a MOV resource names, under the resource folder; empty when
// there is no such resource.
std::string MovieFilePath(int16_t movieId);
// The window the engine's movies belong to: the main view.
MovieWindow GetMovieView();
