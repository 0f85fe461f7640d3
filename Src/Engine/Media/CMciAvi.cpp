// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Media/CMciAvi.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CSpriteTablePort.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Core/ResourceId.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Media/CMoviePalette.h"
#include "Engine/Media/CSoundMgr.h"
#include "Platform/AudioDriver.h"
#include "Platform/Clock.h"
#include "Platform/Files.h"
#include "Platform/MovieFile.h"
#include "Platform/PaletteDevice.h"
#include "Platform/Paths.h"
#include "Platform/Trace.h"
#include "Platform/Window.h"

using platform::Trace;

namespace {

// Plays movies by decoding the file here, with no system device behind it. The frame to show is
// worked out from the clock on each Tick, mapped to screen palette indexes and copied onto the
// main window, while the sound runs on one voice of the sound manager's driver. An open movie is
// entered under its owner window and a device id, and messages find it through that table. Calls
// that may close a movie hold a CallGuard, so an auto-delete movie is only marked and goes when
// the outermost guard ends. The functions at the end serve movies owned by the application's list.
struct OwnerEntry {
    MovieWindow window = nullptr;
    std::map<uint16_t, CMciAvi*> movies;
};

// The table is built on first use, so it is ready however early a caller asks for it.
std::array<OwnerEntry, CMciAvi::kOwnerTableSize>& OwnerTable()
{
    static std::array<OwnerEntry, CMciAvi::kOwnerTableSize> table;
    return table;
}

OwnerEntry* FindOwner(MovieWindow window)
{
    // A null window marks a free slot, so searching for null would find one of those.
    if (!window)
        return nullptr;
    for (int i = CMciAvi::kOwnerTableSize - 1; i >= 0; --i)
        if (OwnerTable()[size_t(i)].window == window)
            return &OwnerTable()[size_t(i)];
    return nullptr;
}

std::set<uint16_t>& DevicesInUse()
{
    static std::set<uint16_t> devices;
    return devices;
}

// Ids count on from the last one given, so a freed id comes back only after the counter has gone
// round, and a late message for a closed movie finds no one. 0 is skipped because it means no
// device.
uint16_t NewDeviceId()
{
    static uint16_t next = 0;
    // 65536 tries visit each 16-bit value once; if all are taken the result is 0.
    for (int tries = 0; tries < 65536; ++tries) {
        next = uint16_t(next + 1);
        if (next != 0 && !DevicesInUse().count(next)) {
            DevicesInUse().insert(next);
            return next;
        }
    }
    return 0;
}

// The movie whose sound the mixer's movie voice plays.
const CMciAvi* gSoundOwner = nullptr;

// Starting a sound asks for a driver that is held. Stopping one and asking for its status do not,
// so a voice can still be ended after the driver was given up.
platform::AudioDriver* MovieDriver(bool mustBeHeld)
{
    CSoundMgr* manager = GetSoundMgr();
    if (!manager || !manager->Driver())
        return nullptr;
    if (mustBeHeld && !manager->IsDriverHeld())
        return nullptr;
    return manager->Driver();
}

// The colours the screen shows for each index: the screen palette's
// entries, with the display's static colours in their places.
CMoviePalette::Entries ScreenColours()
{
    CMoviePalette::Entries entries{};
    CCoreApp* app = GetCoreApp();
    auto* display = app ? dynamic_cast<CDisplayEngine*>(&app->GetDisplay()) : nullptr;
    if (display && display->GetScreenPalette()) {
        entries = display->GetScreenPalette()->GetPalette().Entries();
    } else if (platform::Window* window = platform::Window::Main()) {
        entries = window->Palette();
    }
    // The static colours go in last so that they win over whatever the palette holds in their
    // places.
    for (int i = 0; i < platform::kPaletteSize; ++i)
        if (platform::IsStaticEntry(i))
            entries[size_t(i)] = platform::StaticColorAt(i);
    return entries;
}

bool SameColours(const CMoviePalette::Entries& a, const CMoviePalette::Entries& b)
{
    // Flags are not compared: a change in them alone does not alter what is seen and must not
    // cause a new mapping.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].red != b[i].red || a[i].green != b[i].green || a[i].blue != b[i].blue)
            return false;
    return true;
}

} // namespace

// Counts the calls into a movie; an auto-delete movie that closed itself
// during one is deleted when the outermost call is over, so no call goes on
// with a movie that is gone.
class CMciAvi::CallGuard {
public:
    explicit CallGuard(CMciAvi& movie) : mMovie(movie) { ++mMovie.mCallDepth; }
    ~CallGuard()
    {
        // The count drops first, so with nested calls only the outermost guard sees 0. The
        // mDestroying test matters because the destructor itself runs guarded calls.
        if (--mMovie.mCallDepth == 0 && mMovie.mDeletePending && !mMovie.mDestroying)
            delete &mMovie;
    }
    // A copy would lower the count twice for one raise.
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

private:
    CMciAvi& mMovie;
};

CMciAvi::CMciAvi(bool autoDelete) : mAutoDelete(autoDelete ? 1 : 0) {}

CMciAvi::~CMciAvi()
{
    // This must come first. DoClose calls Stop, whose guard brings the depth back to 0; with
    // mDeletePending still set it would otherwise delete the movie a second time.
    mDestroying = true;
    DoClose(true);
    // DoClose leaves early when no file is open, so the pointer is cleared here as well.
    if (gSoundOwner == this)
        gSoundOwner = nullptr;
}

// ---- opening and closing ----

int32_t CMciAvi::OpenSimple(MovieWindow owner, const std::string& path)
{
    CallGuard guard(*this);
    // 1. Whatever was open is closed; a movie opened again is not deleted
    // by that close.
    const int32_t autoDelete = mAutoDelete;
    mAutoDelete = 0;
    DoClose(true);
    mAutoDelete = autoDelete;
    // The owner is set after the close, which needs the old one to unregister and then clears it.
    mOwner = owner;
    // 2. No system movie device: the file is read and decoded here.
    int32_t error = 0;
    std::string why;
    // Through the one open of files we read: a pipe in the movie's place
    // is refused at once instead of holding the program in the open.
    const int probe = platform::OpenFileForReading(path);
    if (probe < 0) {
        // errno is saved at once, before another call can change it.
        const int reason = errno;
        error = platform::IsMissingFileError(reason) ? kErrFileNotFound : kErrInvalidFile;
        why = error == kErrFileNotFound ? "the file does not exist"
                                        : std::string("the file cannot be read: ") + std::strerror(reason);
    } else {
        ::close(probe);
        mFile = platform::MovieFile::Open(path, &why);
        if (!mFile)
            error = kErrInvalidFile;
    }
    if (error) {
        Trace("CMciAvi::Open(): %s cannot be played: %s\n", path.c_str(), why.c_str());
        mOwner = nullptr;
        // A failed open also ends an auto-delete movie: it is deleted when the outermost guard
        // goes, so the caller must not use its pointer after an error.
        if (mAutoDelete)
            mDeletePending = true;
        return error;
    }
    // 3.
    mPath = path;
    // The id has to exist before Register, which files the movie under it.
    mDeviceId = NewDeviceId();
    mFrame = 0;
    // -1 says no picture is decoded, so a picture left from an earlier file is never taken for
    // frame 0.
    mPictureFrame = -1;
    mSound.reset();
    mSoundDecoded = false;
    // 4.
    Register();
    Notify(kOpened);
    return 0;
}

int32_t CMciAvi::Open(MovieWindow owner, const std::string& path, int32_t x, int32_t y, int32_t width,
                      int32_t height, uint32_t flags)
{
    // This guard is the outer one, so a failing OpenSimple cannot delete the movie while Open is
    // still running.
    CallGuard guard(*this);
    const int32_t opened = OpenSimple(owner, path);
    if (opened != 0)
        return opened;
    // 1.
    mX = x;
    mY = y;
    mWidth = width;
    mHeight = height;
    // Flags of 0 keep those set before.
    if (flags)
        mPlayFlags = flags;
    // 2, 3. No child window and no system movie device: the window and
    // video steps have nothing to act on. The picture is drawn on the
    // engine's own screen only once the movie is shown (not hidden), so
    // placing it draws nothing. The way through a stage window and the
    // movie support library is never taken: the host is never Win32s.
    int32_t result = PlaceDestination(x, y, width, height);
    // On this path the file stays open and registered; closing it is left to the caller.
    if (result != 0)
        return result;
    // 4, 5. The pictures are always mapped into the screen palette; there
    // is no palette of the movie's own to realise.
    // 6. To the start; showing the window has no counterpart (see 2).
    result = DeviceSeek(0);
    return result;
}

void CMciAvi::Close()
{
    CallGuard guard(*this);
    DoClose(true);
}

void CMciAvi::DoClose(bool notify)
{
    // With no file there is nothing to announce: no kClosed is sent and an auto-delete movie is
    // not marked.
    if (!mFile) {
        mOwner = nullptr;
        return;
    }
    // The end notification of this stop must not delete the movie.
    const int32_t autoDelete = mAutoDelete;
    mAutoDelete = 0;
    Stop();
    mAutoDelete = autoDelete;
    DeviceStop();
    StopSound();
    mFile.reset();
    mPicture.clear();
    mPictureFrame = -1;
    mSound.reset();
    mSoundDecoded = false;
    // Unregister looks the movie up by mOwner and mDeviceId, so both are cleared only afterwards.
    Unregister();
    DevicesInUse().erase(mDeviceId);
    mDeviceId = 0;
    mOwner = nullptr;
    // The notification comes last, when the movie already reads as closed.
    if (notify)
        Notify(kClosed);
    // Only a mark is set here. The caller's guard does the deleting, so the code above it on the
    // stack can finish.
    if (mAutoDelete && !mDestroying)
        mDeletePending = true;
}

// ---- the owner table and notifications ----

void CMciAvi::Register()
{
    OwnerEntry* entry = FindOwner(mOwner);
    // A window that already has an entry shares it among its movies; a free slot is taken only for
    // a new one.
    if (!entry && mOwner) {
        for (OwnerEntry& e : OwnerTable())
            if (!e.window) {
                e.window = mOwner;
                entry = &e;
                break;
            }
    }
    if (!entry) {
        Trace("CMciAvi: no room in the owner table for another window; the movie gets no messages\n");
        return;
    }
    entry->movies.emplace(mDeviceId, this);
}

void CMciAvi::Unregister()
{
    if (OwnerEntry* entry = FindOwner(mOwner)) {
        auto it = entry->movies.find(mDeviceId);
        // The pointer is compared too, so an entry under the same id that belongs to another movie
        // stays.
        if (it != entry->movies.end() && it->second == this)
            entry->movies.erase(it);
    }
}

bool CMciAvi::IsRegisteredWindow(MovieWindow window) { return FindOwner(window) != nullptr; }

void CMciAvi::OnNotify(int code)
{
    if (code == kPlaying)
        mNotifiedPlaying = 1;
    else if (code == kEnded)
        mNotifiedPlaying = 0;
}

void CMciAvi::Notify(int code)
{
    OnNotify(code);
    // The callers clear mPlaying before they send kEnded, so the Stop inside this close finds
    // nothing playing and sends no second one.
    if (code == kEnded && mAutoDelete)
        DoClose(true);
}

void CMciAvi::SendDeviceNotify(intptr_t code)
{
    // Only a movie whose owner window has a table entry hears its device.
    DispatchOwnerMessage(mOwner, kMmMciNotify, code, mDeviceId);
}

void CMciAvi::HandleDeviceNotify(intptr_t code)
{
    // The mPlaying test lets one play end once: a notification that arrives after Stop, or a
    // second one, is ignored.
    if ((code == kNotifySuccessful || code == kNotifySuperseded || code == kNotifyFailure) && mPlaying) {
        mPlaying = 0;
        Notify(kEnded);
    }
}

void CMciAvi::DispatchOwnerMessage(MovieWindow window, uint32_t message, intptr_t first, intptr_t second)
{
    OwnerEntry* entry = FindOwner(window);
    if (!entry)
        return;
    if (message == kMmMciNotify) {
        // For a device notification the second value is the device id and the first the code.
        auto it = entry->movies.find(uint16_t(second));
        if (it == entry->movies.end())
            return;
        CMciAvi* movie = it->second;
        // The end of play may close an auto-delete movie; the guard holds the deletion back until
        // the handler has returned.
        CallGuard guard(*movie);
        movie->HandleDeviceNotify(first);
        return;
    }
    if (message != kWmDestroy && message != kWmPaint)
        return;
    // The list is copied because DoClose takes movies out of the map, which would upset a loop
    // running over it.
    std::vector<CMciAvi*> movies;
    for (const auto& [id, movie] : entry->movies)
        movies.push_back(movie);
    for (CMciAvi* movie : movies) {
        // A movie an earlier one's message closed is not reached again.
        bool stillThere = false;
        for (const auto& [id, m] : entry->movies)
            stillThere = stillThere || m == movie;
        if (!stillThere)
            continue;
        CallGuard guard(*movie);
        if (message == kWmDestroy)
            movie->DoClose(true);
        else if (movie->mHidden == 0)
            movie->DrawFrame();
    }
}

// ---- placing and playing ----

int32_t CMciAvi::PlaceDestination(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!mFile)
        return kErrNoDevice;
    // A size of 0 is the movie's own.
    mX = x;
    mY = y;
    mWidth = width != 0 ? width : mFile->Width();
    mHeight = height != 0 ? height : mFile->Height();
    // A negative size, or one more than four screens wide or high, falls back to the movie's own
    // and is reported as an error. The new position is kept all the same.
    if (mWidth < 0 || mHeight < 0 || mWidth > 4 * platform::kScreenWidth || mHeight > 4 * platform::kScreenHeight) {
        mWidth = mFile->Width();
        mHeight = mFile->Height();
        return kErrCannotPlay;
    }
    return 0;
}

int32_t CMciAvi::Play(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags)
{
    // The steps below keep a fixed order: destination, speed, kAboutToPlay, device, then kPlaying
    // or kPlayFailed. A bad destination or too high a speed returns before kAboutToPlay is sent.
    CallGuard guard(*this);
    // 1.
    mHidden = 0;
    if (flags)
        mPlayFlags = flags;
    if (!mFile) {
        Notify(kPlayFailed);
        return kErrNoDevice;
    }
    // 2.
    int32_t result = PlaceDestination(x, y, width, height);
    if (result != 0)
        return result;
    int64_t speed = 1000;
    if (mPlayFlags & kFlagVelocity) {
        // Widening before the sign change keeps the lowest 32-bit value from overflowing.
        const int64_t v = mVelocity < 0 ? -int64_t(mVelocity) : int64_t(mVelocity);
        // 600 is normal speed, and mSpeed counts in thousandths: a velocity of 300 gives 500, half
        // speed, and -600 gives 1000 with the reverse flag. 0 holds the picture still.
        speed = v * 1000 / 600;
        if (mVelocity < 0)
            mPlayFlags |= kFlagReverse;
    }
    if (speed > kMaxSpeed) {
        Trace("CMciAvi::Play(): the speed %lld is more than the movie can play\n", static_cast<long long>(speed));
        // This close sends no kClosed; the error returned is the only sign of it.
        DoClose(false);
        return kErrCannotPlay;
    }
    mSpeed = int32_t(speed);
    // 4.
    Notify(kAboutToPlay);
    // 5.
    result = DevicePlay((mPlayFlags & kFlagReverse) != 0);
    // 6.
    if (result == 0) {
        // Set before kPlaying is sent, so GetVelocity already answers for a running movie.
        mPlaying = 1;
        Notify(kPlaying);
        DrawFrame();
    } else {
        Notify(kPlayFailed);
    }
    return result;
}

void CMciAvi::Stop()
{
    // An end notification can close an auto-delete movie, and the guard keeps the object until
    // this call is over.
    CallGuard guard(*this);
    if (mFile)
        DeviceStop();
    if (mPlaying) {
        mPlaying = 0;
        Notify(kEnded);
    }
}

int32_t CMciAvi::GetVelocity() const
{
    if (!mPlaying)
        return 0;
    if (mPlayFlags & kFlagVelocity)
        return mVelocity;
    return (mPlayFlags & kFlagReverse) ? -600 : 600;
}

int64_t CMciAvi::GetFrameCount() const { return mFile ? mFile->FrameCount() : 0; }
int32_t CMciAvi::GetFrameRateThousandths() const { return mFile ? mFile->RateThousandths() : 0; }

int32_t CMciAvi::GetMovieLength() const
{
    // Times are in 1/600 second and use the whole-number rate. A rate of 29970 counts as 29, so
    // 290 frames last 290 x 600 / 29 = 6000.
    const int64_t fps = GetFrameRateThousandths() / 1000;
    // Below one frame a second the whole-number rate is 0: no time.
    if (!mFile || fps <= 0)
        return 0;
    return int32_t(std::min<int64_t>(GetFrameCount() * 600 / fps, INT32_MAX));
}

int32_t CMciAvi::GetCurrentPosition() const
{
    const int64_t fps = GetFrameRateThousandths() / 1000;
    if (!mFile || fps <= 0)
        return 0;
    // FrameOfNow is used instead of mFrame so that the time moves on between ticks too.
    return int32_t(std::min<int64_t>(FrameOfNow() * 600 / fps, INT32_MAX));
}

void CMciAvi::SetCurrentPosition(int32_t time)
{
    CallGuard guard(*this);
    if (!mFile)
        return;
    const int64_t fps = GetFrameRateThousandths() / 1000;
    // The division rounds down: at 15 frames a second, time 300 gives frame 7, which reads back as
    // 280.
    const int64_t frame = fps > 0 ? int64_t(time) * fps / 600 : 0;
    // A time outside the movie lands on the first or last frame and is reported, but the picture
    // is still drawn.
    if (DeviceSeek(frame) != 0)
        Trace("CMciAvi::SetCurrentPosition() failed to seek\n");
    if (mHidden == 0)
        DrawFrame();
    // The seek stops the device but leaves mPlaying set, so the play is started again from the new
    // frame. The flags given replace the old ones, so it goes on forwards at normal speed.
    if (mPlaying)
        Play(mX, mY, mWidth, mHeight, kFlagBackgroundPalette | kFlagScreenPalette);
}

int32_t CMciAvi::SeekToStart()
{
    CallGuard guard(*this);
    // Stop can close an auto-delete movie through its end notification, which is why mFile is
    // tested only after it.
    Stop();
    return mFile ? DeviceSeek(0) : kErrNoDevice;
}

int32_t CMciAvi::SeekToEnd()
{
    CallGuard guard(*this);
    Stop();
    return mFile ? DeviceSeek(GetFrameCount() - 1) : kErrNoDevice;
}

int32_t CMciAvi::Seek(int32_t frame)
{
    CallGuard guard(*this);
    Stop();
    return mFile ? DeviceSeek(frame) : kErrNoDevice;
}

bool CMciAvi::GetSourceRect(CRect16* rect) const
{
    if (!mFile || !rect)
        return false;
    *rect = CRect16(0, 0, mFile->Width(), mFile->Height());
    return true;
}

int32_t CMciAvi::GetDestRectResult(CRect16* rect) const
{
    if (!mFile)
        return kErrNoDevice;
    if (rect)
        *rect = CRect16(int(mX), int(mY), int(mX + mWidth), int(mY + mHeight));
    return 0;
}

void CMciAvi::Show(bool show)
{
    CallGuard guard(*this);
    if (!mFile)
        return;
    if (show) {
        // A movie already on show is not drawn again.
        if (mHidden) {
            mHidden = 0;
            DrawFrame();
        }
        return;
    }
    Stop();
    mHidden = 1;
    // The place the movie covered is marked for redrawing, since its pixels went straight onto the
    // screen. If Stop has closed the movie there is no rectangle and nothing is marked.
    CRect16 rect;
    if (GetDestRect(&rect))
        if (CCoreApp* app = GetCoreApp())
            app->GetDisplay().InvalRect(rect);
}

// ---- the device ----

int64_t CMciAvi::FrameOfNow() const
{
    // While stopped or suspended the frame stands still in mFrame; otherwise it follows from the
    // start time and start frame.
    if (!mFile || !mDevicePlaying || mSuspended)
        return mFrame;
    const int64_t frames = mFile->FrameCount();
    const uint64_t elapsed = platform::NowMilliseconds() - mPlayStartMs;
    // Frames passed = ms x frames a second (thousandths) x speed
    // (thousandths) / 10^9; in 128 bits nothing overflows.
    const unsigned __int128 passed128 =
        static_cast<unsigned __int128>(elapsed) * uint64_t(std::max(mFile->RateThousandths(), 0)) * uint64_t(mSpeed) /
        1000000000u;
    // 2000 ms at 15000 and speed 1000 pass 30 frames; in a movie of 20 that leaves 10. Backwards
    // from frame 3 with 5 passed, -2 becomes 18: the added count is needed because % keeps the
    // minus sign. The movie must have at least one frame.
    const int64_t passed = int64_t(passed128 % static_cast<unsigned __int128>(frames));
    // The play repeats: past the end it is at the start again.
    if (mDeviceReverse)
        return ((mPlayStartFrame - passed) % frames + frames) % frames;
    return (mPlayStartFrame + passed) % frames;
}

int32_t CMciAvi::DeviceSeek(int64_t frame)
{
    // The device is stopped first because DeviceStop writes mFrame and would otherwise overwrite
    // the target.
    DeviceStop();
    if (!mFile)
        return kErrNoDevice;
    mFrame = std::clamp<int64_t>(frame, 0, mFile->FrameCount() - 1);
    // In a movie of 20 frames, frame 25 is held to 19 and gives the error, although the position
    // has moved.
    return frame == mFrame ? 0 : kErrCannotPlay;
}

int32_t CMciAvi::DevicePlay(bool reverse)
{
    // Stopping a running play brings mFrame up to date, so the new play starts from the picture
    // reached.
    DeviceStop();
    mPlayStartMs = platform::NowMilliseconds();
    mPlayStartFrame = mFrame;
    mDevicePlaying = true;
    mDeviceReverse = reverse;
    // When suspended, the play is only noted here; Suspend(false) restarts the clock and the
    // sound.
    if (!mSuspended)
        StartSound();
    return 0;
}

void CMciAvi::DeviceStop()
{
    if (!mDevicePlaying)
        return;
    // The frame must be read while mDevicePlaying is still set, or FrameOfNow would give back the
    // old mFrame.
    mFrame = FrameOfNow();
    mDevicePlaying = false;
    StopSound();
}

void CMciAvi::Tick()
{
    if (!mFile || !mDevicePlaying || mSuspended)
        return;
    CallGuard guard(*this);
    const int64_t frame = FrameOfNow();
    // Several ticks may fall within one frame; the picture is drawn only when it changes.
    if (frame == mFrame)
        return;
    mFrame = frame;
    // A hidden movie keeps counting frames but neither decodes nor draws them.
    if (mHidden == 0 && !DrawFrame()) {
        // A picture that cannot be decoded ends the play, as a failing
        // device would.
        Trace("CMciAvi: picture %lld of %s cannot be decoded; the play ends\n", static_cast<long long>(frame),
              mPath.c_str());
        // The notification comes after the stop and travels through the owner table to
        // HandleDeviceNotify, which ends the play for the owner.
        DeviceStop();
        SendDeviceNotify(kNotifyFailure);
    }
}

void CMciAvi::Suspend(bool suspend)
{
    if (suspend == mSuspended)
        return;
    if (suspend) {
        // Taken before mSuspended is set, since FrameOfNow gives only the stored frame afterwards.
        mFrame = FrameOfNow();
        mSuspended = true;
        StopSound();
        return;
    }
    mSuspended = false;
    if (mDevicePlaying) {
        // The clock starts afresh from the stored frame, so the time spent suspended is not played
        // through.
        mPlayStartMs = platform::NowMilliseconds();
        mPlayStartFrame = mFrame;
        StartSound();
    }
    if (mHidden == 0)
        DrawFrame();
}

// ---- sound ----

void CMciAvi::StartSound()
{
    // This ends only a sound of this movie; another movie's is replaced further down, when the
    // voice is set up anew.
    StopSound();
    // Backwards and held still the movie is silent.
    if (!mFile || mDeviceReverse || mSpeed <= 0 || !mFile->HasSound() || mFile->RateThousandths() <= 0)
        return;
    CSoundMgr* manager = GetSoundMgr();
    platform::AudioDriver* driver = MovieDriver(true);
    if (!manager || !driver)
        return;
    if (!mSoundDecoded) {
        // Set before the attempt, so a sound that fails to decode is not tried again at each
        // start.
        mSoundDecoded = true;
        auto sound = std::make_shared<platform::PcmSound>();
        if (mFile->DecodeSound(manager->GetSampleRate(), *sound))
            mSound = std::move(sound);
        else
            Trace("CMciAvi: the sound of %s cannot be decoded; the movie plays silent\n", mPath.c_str());
    }
    if (!mSound || mSound->Frames() == 0)
        return;
    const int v = kSoundVoice;
    driver->InitVoice(v);
    driver->SetSound(v, mSound);
    driver->SetLoopCount(v, 0); // the pictures repeat, so does their sound
    // Speed changes the sound's rate too: 22050 at speed 500 plays at 11025. The result is held to
    // at least 1.
    driver->SetRate(v, uint32_t(std::max<int64_t>(1, int64_t(mSound->rate) * mSpeed / 1000)));
    driver->Start(v);
    // Turns the frame into a sample position: frame 30 at 15000 with a rate of 22050 gives 44100,
    // two seconds in.
    const uint64_t at = uint64_t(mFrame) * mSound->rate * 1000u / uint64_t(mFile->RateThousandths());
    // The sound may be shorter than the pictures, so the position stops at its end.
    driver->SetPosition(v, size_t(std::min<uint64_t>(at, mSound->Frames())));
    // From here on StopSound of the movie that had the voice before returns early and leaves this
    // sound alone.
    gSoundOwner = this;
}

void CMciAvi::StopSound()
{
    if (gSoundOwner != this)
        return;
    gSoundOwner = nullptr;
    if (platform::AudioDriver* driver = MovieDriver(false)) {
        driver->End(kSoundVoice);
        driver->InitVoice(kSoundVoice);
    }
}

bool CMciAvi::IsSoundPlaying() const
{
    platform::AudioDriver* driver = MovieDriver(false);
    return gSoundOwner == this && driver && driver->Status(kSoundVoice) == platform::VoiceStatus::Playing;
}

// ---- pictures ----

bool CMciAvi::DecodeCurrent()
{
    if (!mFile)
        return false;
    // The last picture is kept, so drawing the same frame again does not decode it again.
    if (mPictureFrame == mFrame && !mPicture.empty())
        return true;
    if (!mFile->DecodeFrame(mFrame, mPicture)) {
        // A failed decode may have left mPicture half written, so it no longer counts as any
        // frame.
        mPictureFrame = -1;
        return false;
    }
    mPictureFrame = mFrame;
    return true;
}

bool CMciAvi::MapFrame(std::vector<uint8_t>& indexes)
{
    if (!DecodeCurrent() || mWidth <= 0 || mHeight <= 0)
        return false;
    const CMoviePalette::Entries colours = ScreenColours();
    // The mapping is kept from frame to frame and made anew only when the screen's colours have
    // changed.
    if (!mPalette || !SameColours(mPalette->GetEntries(), colours))
        mPalette = std::make_unique<CMoviePalette>(colours);
    const int sw = mFile->Width();
    const int sh = mFile->Height();
    indexes.assign(size_t(mWidth) * size_t(mHeight), 0);
    std::vector<uint8_t> row(static_cast<size_t>(sw));
    int lastSource = -1;
    for (int y = 0; y < mHeight; ++y) {
        // A destination of another size takes the nearest source pixels.
        const int sy = int(int64_t(y) * sh / mHeight);
        // When the picture is enlarged several rows share one source row: from 120 rows to 240
        // each is converted once and used twice.
        if (sy != lastSource) {
            mPalette->ConvertRow(mPicture.data() + size_t(sy) * size_t(sw) * 3, 24, sw, row.data());
            lastSource = sy;
        }
        uint8_t* out = indexes.data() + size_t(y) * size_t(mWidth);
        // Otherwise column x takes source column x * sw / mWidth: shrinking 320 to 160 takes
        // columns 0, 2, 4 and so on.
        if (mWidth == sw)
            std::copy(row.begin(), row.end(), out);
        else
            for (int x = 0; x < mWidth; ++x)
                out[x] = row[size_t(int64_t(x) * sw / mWidth)];
    }
    return true;
}

bool CMciAvi::DrawFrame()
{
    // False means only that no picture could be made. Hidden, suspended, off the screen or without
    // a window counts as true, so Tick does not end the play for these.
    if (mHidden || mSuspended)
        return true;
    std::vector<uint8_t> indexes;
    if (!MapFrame(indexes))
        return false;
    platform::Window* window = platform::Window::Main();
    if (!window)
        return true;
    // Onto the screen itself, clipped to it.
    const int x0 = std::max(mX, 0);
    const int y0 = std::max(mY, 0);
    const int x1 = std::min(mX + mWidth, window->Width());
    const int y1 = std::min(mY + mHeight, window->Height());
    if (x0 >= x1 || y0 >= y1)
        return true;
    for (int y = y0; y < y1; ++y) {
        // The part cut off at the left and top is skipped in the source as well: with mX at -10,
        // x0 is 0 and each row starts at its column 10.
        const uint8_t* from = indexes.data() + size_t(y - mY) * size_t(mWidth) + size_t(x0 - mX);
        // Window rows are Pitch() bytes apart, which need not equal the width.
        std::copy(from, from + (x1 - x0), window->Pixels() + size_t(y) * size_t(window->Pitch()) + size_t(x0));
    }
    window->Present();
    return true;
}

int16_t CMciAvi::CreateSpriteFromPosition(int32_t time)
{
    CallGuard guard(*this);
    // 1.
    if (!mFile)
        return -1;
    // 2.
    SetCurrentPosition(time);
    if (!mFile)
        return -1;
    // 3 to 5. The picture, mapped into the screen palette at the
    // destination's size.
    std::vector<uint8_t> indexes;
    if (!MapFrame(indexes)) {
        Trace("Could not create memory bmp in CMciAvi::CreateSpriteFromPosition()!\n");
        return -1;
    }
    // 6.
    CSpriteTablePort* sprites = GetSpriteTablePort();
    // CreateSprite takes 16-bit sizes; a larger one would change its value in the cast, so it is
    // refused first.
    const int16_t sprite = sprites && mWidth <= INT16_MAX && mHeight <= INT16_MAX
                               ? sprites->CreateSprite(int16_t(mWidth), int16_t(mHeight), false)
                               : CSpriteTablePort::kNoNewSprite;
    if (sprite < 0) {
        Trace("Couldn't create sprite in CMciAvi::CreateSpriteFromPosition()\n");
        return -1;
    }
    const int32_t stride = sprites->GetSpriteRowBytes(sprite);
    uint8_t* bits = sprites->GetSpriteBits(sprite);
    // A row shorter than the picture would let the copy below run into the next row and past the
    // last one.
    if (!bits || stride < mWidth) {
        // The bits are given back before the sprite that owns them is deleted.
        if (bits)
            sprites->ReleaseSpriteBits(sprite);
        sprites->DeleteSprite(sprite);
        Trace("Couldn't create sprite in CMciAvi::CreateSpriteFromPosition()\n");
        return -1;
    }
    for (int y = 0; y < mHeight; ++y)
        std::copy(indexes.begin() + ptrdiff_t(y) * mWidth, indexes.begin() + ptrdiff_t(y + 1) * mWidth,
                  bits + size_t(y) * size_t(stride));
    sprites->ReleaseSpriteBits(sprite);
    return sprite;
}

// ---- the movie-handle interface ----

namespace {

// True means the pointer was null and has been reported, so callers leave on true.
bool NullParm(const CMciAvi* movie, const char* function)
{
    if (movie)
        return false;
    Trace("%s() called with a NULL parm\n", function);
    return true;
}

void InvalidateMovieRect(const CRect16& rect)
{
    if (CCoreApp* app = GetCoreApp())
        app->GetDisplay().InvalRect(rect);
}

} // namespace

// The address of a static byte serves as an owner key that is never null and never changes; the
// byte itself is not read.
MovieWindow GetMovieView()
{
    static const char view = 0;
    return &view;
}

std::string MovieFilePath(int16_t movieId)
{
    CCoreApp* app = GetCoreApp();
    if (!app)
        return {};
    const ResTag tag = MakeResTag("MOV");
    const int16_t id = ResolveResourceId(movieId, tag);
    const uint32_t size = GetResourceSize(tag, id);
    void* data = size ? LoadResourceCopy(tag, id) : nullptr;
    if (!data)
        return {};
    // The name runs to its zero byte or to the end of the resource.
    const auto* bytes = static_cast<const char*>(data);
    std::string name(bytes, std::find(bytes, bytes + size, '\0'));
    // The name has been copied into the string by now, so the resource can go.
    FreeResourceCopy(data);
    // Names may be stored with backslashes, which do not separate folders here.
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty())
        return {};
    // A network installation copies only module files into its cache: the
    // movies are read where the installation keeps them.
    std::string folder = app->IsNetworkInstall() ? app->GetNetworkSourceFolder() : app->GetResourcePath();
    if (folder.empty())
        folder = ".";
    if (folder.back() != '/')
        folder += '/';
    if (auto found = platform::FindFileNoCase(folder, name))
        return found->string();
    // A file that is not found still gives a path, so a non-empty result does not prove that the
    // movie exists; the open reports it.
    return folder + name;
}

CMciAvi* NewMovie(int16_t x, int16_t y, int16_t movieId)
{
    CCoreApp* app = GetCoreApp();
    CMovieList* list = app ? app->GetMovieList() : nullptr;
    const std::string path = MovieFilePath(movieId);
    if (!list || path.empty()) {
        Trace("NewMovie() failed!\n");
        return nullptr;
    }
    // The list owns the movie, so it must not be an auto-delete one: both would delete it.
    auto owned = std::make_unique<CMciAvi>(false);
    CMciAvi* movie = owned.get();
    list->AddHead(std::move(owned));
    // Width and height of 0 ask for the movie's own size.
    if (movie->Open(GetMovieView(), path, x, y, 0, 0, CMciAvi::kFlagBackgroundPalette | CMciAvi::kFlagScreenPalette) !=
        0) {
        list->Remove(movie); // deleted here, by the list's hand-over
        Trace("NewMovie() failed!\n");
        return nullptr;
    }
    CRect16 rect;
    if (movie->GetDestRect(&rect))
        InvalidateMovieRect(rect);
    app->SetMoviesPresent(true);
    return movie;
}

void KillMovie(CMciAvi* movie)
{
    if (NullParm(movie, "KillMovie"))
        return;
    movie->Stop();
    CRect16 rect;
    // The rectangle is read now because the movie is gone by the time it is needed.
    const bool hasRect = movie->GetDestRect(&rect);
    CCoreApp* app = GetCoreApp();
    CMovieList* list = app ? app->GetMovieList() : nullptr;
    std::unique_ptr<CCoreMovie> taken = list ? list->Remove(movie) : nullptr;
    if (!taken) {
        Trace("WARNING: Couldn't find movie specified in KillMovie()\n");
        return;
    }
    taken.reset();
    // The list is not null here: the movie was taken from it.
    if (list->IsEmpty())
        app->SetMoviesPresent(false);
    if (hasRect)
        InvalidateMovieRect(rect);
}

namespace {

void PlayAtDestination(CMciAvi* movie, uint32_t flags)
{
    // Without a destination the rectangle is empty, and Play takes a size of 0 as the movie's own
    // or reports that no file is open.
    CRect16 r;
    if (!movie->GetDestRect(&r))
        r = CRect16();
    movie->Play(r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
}

} // namespace

void MovieStart(CMciAvi* movie)
{
    if (!NullParm(movie, "MovieStart"))
        PlayAtDestination(movie, CMciAvi::kFlagBackgroundPalette | CMciAvi::kFlagScreenPalette);
}

void MovieStop(CMciAvi* movie)
{
    if (!NullParm(movie, "MovieStop"))
        movie->Stop();
}

void MovieReverse(CMciAvi* movie)
{
    if (!NullParm(movie, "MovieReverse"))
        PlayAtDestination(movie,
                          CMciAvi::kFlagBackgroundPalette | CMciAvi::kFlagScreenPalette | CMciAvi::kFlagReverse);
}

void MovieShow(CMciAvi* movie, bool show)
{
    if (!NullParm(movie, "MovieShow"))
        movie->Show(show);
}

int32_t MovieGetVelocity(CMciAvi* movie)
{
    return NullParm(movie, "MovieGetVelocity") ? -1 : movie->GetVelocity();
}

void MovieSetVelocity(CMciAvi* movie, int32_t velocity)
{
    if (NullParm(movie, "MovieSetVelocity"))
        return;
    // The movie is stopped under its old velocity before the new one is stored.
    movie->Stop();
    movie->SetStoredVelocity(velocity);
    PlayAtDestination(movie,
                      CMciAvi::kFlagBackgroundPalette | CMciAvi::kFlagScreenPalette | CMciAvi::kFlagVelocity);
    // Play has already turned the velocity into mSpeed. With the flag gone, a later Play with
    // flags of 0 does not pick the stored velocity up again.
    movie->ClearPlayFlags(CMciAvi::kFlagVelocity);
}

int32_t MovieDuration(CMciAvi* movie)
{
    return NullParm(movie, "MovieDuration") ? -1 : movie->GetMovieLength();
}

int32_t MovieGetTime(CMciAvi* movie)
{
    return NullParm(movie, "MovieGetTime") ? -1 : movie->GetCurrentPosition();
}

void MovieSetTime(CMciAvi* movie, int32_t time)
{
    if (!NullParm(movie, "MovieSetTime"))
        movie->SetCurrentPosition(time);
}

int16_t NewSpriteFromMovie(CMciAvi* movie, int32_t time)
{
    // -1 stands both for a null movie and for a sprite that could not be made.
    return NullParm(movie, "NewSpriteFromMovie") ? -1 : movie->CreateSpriteFromPosition(time);
}

bool MovieIsPlaying(CMciAvi* movie)
{
    return NullParm(movie, "MovieIsPlaying") ? false : movie->IsPlaying();
}

bool MovieExists(int16_t movieId)
{
    const std::string path = MovieFilePath(movieId);
    if (path.empty())
        return false;
    // Opening the file proves more than that its name is there: it can also be read. The
    // descriptor is closed again at once.
    const int file = platform::OpenFileForReading(path);
    if (file < 0)
        return false;
    ::close(file);
    return true;
}
