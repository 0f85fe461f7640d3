// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Media/CSoundMgr.h"

#include "Platform/Clock.h"
#include "Platform/Trace.h"

#include <cmath>

using platform::AudioDriver;
using platform::Trace;
using platform::VoiceStatus;

namespace {

// Words of the per-voice user data, as the manager uses them.
enum UserWord {
    // These words tie a voice to the sound it plays. StartEntry fills them, SoundEndCallback
    // copies them on the audio thread, and Service compares them. A serial of 0 means that no
    // sound owns the channel, which is why ClearUserData is enough to make a late end event miss.
    kUserOwner = 0,
    kUserAddress = 1,
    kUserChannel = 2,
    kUserSize = 3,
    kUserStartMs = 4,
    kUserPausedMs = 5,
    kUserSerial = 6,   // which start of the channel an end event belongs to
};

// One pointer is shared by all managers. A later manager does not displace the first, and when the
// current one is destroyed no other takes over: the pointer stays null until SetSoundMgr is called
// or a new manager is made.
CSoundMgr*& Current()
{
    static CSoundMgr* manager = nullptr;
    return manager;
}

bool ValidChannel(int channel) { return channel >= 0 && channel < CSoundMgr::kChannels; }

} // namespace

std::array<CSoundMgr::EndSlot, CSoundMgr::kEndSlots> CSoundMgr::kEndOfSampleSlots;

CSoundMgr* GetSoundMgr() { return Current(); }
void SetSoundMgr(CSoundMgr* manager) { Current() = manager; }

CSoundMgr::CSoundMgr(CSoundHost* host) : mHost(host ? host : &DefaultSoundHost())
{
    if (!Current())
        Current() = this;
}

// The order matters: purging silences the voices through mDriver, so it has to come before
// CloseDriver resets it.
CSoundMgr::~CSoundMgr()
{
    PurgeAllSounds();
    DeleteBackupFiles();
    CloseDriver();
    if (Current() == this)
        Current() = nullptr;
}

void CSoundMgr::SetHost(CSoundHost* host) { mHost = host ? host : &DefaultSoundHost(); }

platform::AudioFormat CSoundMgr::OutputFormat() const
{
    platform::AudioFormat format;
    format.rate = mOutRate;
    format.channels = mOutChannels;
    format.bits = mOutBits;
    return format;
}

void CSoundMgr::CloseDriver()
{
    // The driver goes before the slots are cleared. Cleared the other way round, a voice ending in
    // between could leave a new event behind.
    mDriver.reset();
    // Events the closed driver left behind belong to no channel any more.
    for (EndSlot& slot : kEndOfSampleSlots)
        if (slot.owner.load(std::memory_order_relaxed) == intptr_t(this))
            slot.used.store(0, std::memory_order_release);
}

// Opens the output device and resets the channel state; returns 1 on success and 0 when no device
// opens. A second call first drops all sounds, held ones included, and closes the old driver.
// Because mStarted is cleared before the new device is tried, a failed restart leaves the manager
// stopped rather than half working.
int CSoundMgr::Init(void* window, const SWaveFormat& format)
{
    (void)window;
    if (mStarted) {
        PurgeAllSounds();
        CloseDriver();
        mStarted = 0;
    }
    mDriverNotHeld = 0;
    mReleasedOnRequest = 0;
    mOutChannels = format.channels == 2 ? 2 : 1;
    mOutRate = format.samplesPerSec ? format.samplesPerSec : 22050;
    // The device is opened in the application's own format (8-bit mono at
    // 22050 Hz for this program); SDL converts to what the hardware has.
    mOutBits = format.bitsPerSample == 16 ? 16 : 8;
    Trace("Sound device initializing:\n\tBits : %d\n", int(mOutBits));
    mDriver = platform::OpenAudioDriver(OutputFormat());
    if (!mDriver) {
        Trace("Warning!!!!!  Could not get wave driver from OS!!!  There is another application using sound "
              "or there are no sound drivers installed.\n");
        return 0;
    }
    for (auto& busy : mBusy)
        busy.store(0, std::memory_order_relaxed);
    for (int channel = 0; channel < AudioDriver::kVoices; ++channel)
        ClearUserData(channel);
    mPlaying = {};
    mChannelCount = kChannels;
    for (EndSlot& slot : kEndOfSampleSlots)
        slot.used.store(0, std::memory_order_release);
    mStarted = 1;
    return 1;
}

void CSoundMgr::ClearUserData(int channel)
{
    if (!mDriver)
        return;
    for (int word = 0; word < AudioDriver::kUserWords; ++word)
        mDriver->SetUserData(channel, word, 0);
}

// The voice's words are copied into a slot, not looked up later, because SilenceChannel or
// StartEntry may overwrite them before Service gets to the event. The channel is not freed here:
// the serial check and the start of the next sound belong to the main thread.
void CSoundMgr::SoundEndCallback(AudioDriver& driver, int voice)
{
    // Runs on the audio thread. A looping sample never reports an end.
    if (driver.LoopCount(voice) != 1)
        return;
    EndSlot* slot = &kEndOfSampleSlots[kEndSlots - 1];
    for (EndSlot& candidate : kEndOfSampleSlots) {
        if (candidate.used.load(std::memory_order_acquire) == 0) {
            slot = &candidate;
            break;
        }
    }
    slot->owner.store(driver.UserData(voice, kUserOwner), std::memory_order_relaxed);
    slot->data.store(driver.UserData(voice, kUserAddress), std::memory_order_relaxed);
    slot->serial.store(driver.UserData(voice, kUserSerial), std::memory_order_relaxed);
    slot->channel.store(int32_t(driver.UserData(voice, kUserChannel)), std::memory_order_relaxed);
    // The flag last: the main thread reads the fields only after seeing it.
    slot->used.store(1, std::memory_order_release);
}

// The main thread has to call this regularly, since a sound that ends by itself frees its channel
// only here. Events are drained before the list is scanned, so a channel freed in this pass can
// take its next queued sound in the same pass.
void CSoundMgr::Service()
{
    if (!mDriver)
        return;
    mDriver->Serve();
    // Retries a device that could not be taken back. A device given away on request is left alone
    // until SetDriverOwnership is called with a nonzero value.
    if (!mReleasedOnRequest && mDriverNotHeld)
        SetDriverOwnership(1);

    for (EndSlot& slot : kEndOfSampleSlots) {
        if (slot.used.load(std::memory_order_acquire) == 0)
            continue;
        const int channel = slot.channel.load(std::memory_order_relaxed);
        const intptr_t serial = slot.serial.load(std::memory_order_relaxed);
        // Only the event of the sound the channel still plays frees it: an
        // event that raced with a silence belongs to a sound already gone.
        if (slot.owner.load(std::memory_order_relaxed) == intptr_t(this) && ValidChannel(channel) &&
            serial != 0 && mDriver->UserData(channel, kUserSerial) == serial) {
            mBusy[channel].store(0, std::memory_order_relaxed);
            ClearUserData(channel);
            mDriver->SetEndCallback(channel, nullptr);
        }
        slot.used.store(0, std::memory_order_release);
    }

    if (!mStarted)
        return;
    // List order is queue order. StartEntry marks the channel busy, so a second entry waiting for
    // the same channel stays pending until a later pass. If an entry fails to start, the channel
    // stays free and the next one waiting gets its turn at once.
    for (auto& entry : mSounds)
        if (entry->pending && ValidChannel(entry->channel) && !Busy(entry->channel))
            StartEntry(*entry);
}

namespace {

// Decodes a block once per output format; the voices share the result.
const platform::PcmSound* Decode(SSoundBlock& block, size_t size, const platform::AudioFormat& format)
{
    // A failed decode is remembered too: decoded is then null and is returned as it is, so a bad
    // block is not decoded again on each play. Only the format is compared, not the size, so
    // frames that share a block must also agree on their size, as queued copies do.
    if (block.decoded || block.decodeFailed) {
        if (block.decodedFor.rate == format.rate && block.decodedFor.bits == format.bits &&
            block.decodedFor.channels == format.channels)
            return block.decoded.get();
    }
    block.decoded.reset();
    block.decodeFailed = false;
    block.decodedIsWave = false;
    block.decodedFor = format;
    size = std::min(size, block.bytes.size());
    auto sound = std::make_shared<platform::PcmSound>();
    platform::WaveInfo info;
    if (platform::ReadWaveInfo(block.bytes.data(), size, info) && platform::IsPlayableWave(info)) {
        block.decodedIsWave = true;
        block.decodedWaveRate = info.rate;
        if (!platform::DecodeWave(block.bytes.data(), size, *sound)) {
            block.decodeFailed = true;
            return nullptr;
        }
    } else {
        // Data without a playable wave header is taken as bare samples already in the output
        // format.
        platform::DecodeRaw(block.bytes.data(), size, format, *sound);
    }
    block.decoded = std::move(sound);
    return block.decoded.get();
}

} // namespace

// Sets up the voice completely before Start, because from then on the audio thread may run the end
// callback and read the user data. The caller must have checked that the channel is valid and free
// and that a driver exists.
void CSoundMgr::StartEntry(SSoundEntry& entry)
{
    const int channel = entry.channel;
    // Cleared before anything can fail; otherwise an empty or undecodable sound would be tried
    // again on every Service.
    entry.pending = 0;
    mDriver->InitVoice(channel);
    mPlaying[channel].reset();
    const SSoundFrame* frame = entry.First();
    if (!frame || !frame->data.Block())
        return;
    SSoundBlock& block = *frame->data.Block();
    if (!Decode(block, frame->size, OutputFormat())) {
        Trace("Sound %d could not be decoded.\n", int(entry.id));
        return;
    }
    mDriver->SetSound(channel, block.decoded);
    const uint32_t defaultRate = mHost->GetSampleRate();
    if (block.decodedIsWave) {
        // A wave takes another rate only if it was recorded at the host's default rate. With a
        // default of 22050, a wave recorded at 11025 ignores the request and plays at its own
        // speed. Raw data has no rate of its own and takes the entry's.
        if (entry.rate != defaultRate) {
            if (block.decodedWaveRate == defaultRate)
                mDriver->SetRate(channel, entry.rate);
            else
                Trace("Attempted to adjust frequency of sound. Must be recorded at default frequency.\n");
        }
    } else {
        mDriver->SetRate(channel, entry.rate);
    }
    // A loop count other than 1 makes SoundEndCallback return early, so a looping sound keeps its
    // channel until it is silenced.
    if (entry.loop)
        mDriver->SetLoopCount(channel, 0);
    mDriver->SetVolume(channel, entry.volume);
    mDriver->SetEndCallback(channel, &CSoundMgr::SoundEndCallback);
    static intptr_t serial = 0;
    mDriver->SetUserData(channel, kUserOwner, intptr_t(this));
    mDriver->SetUserData(channel, kUserAddress, intptr_t(frame->data.Address()));
    mDriver->SetUserData(channel, kUserChannel, channel);
    mDriver->SetUserData(channel, kUserSize, intptr_t(frame->size));
    mDriver->SetUserData(channel, kUserStartMs, intptr_t(platform::TimeGetTime()));
    // Incremented before use, so the first serial is 1 and 0 stays free to mean no sound. The
    // counter is static and therefore never repeats between managers either.
    mDriver->SetUserData(channel, kUserSerial, ++serial);
    mPlaying[channel] = block.decoded;
    mBusy[channel].store(1, std::memory_order_relaxed);
    mDriver->Start(channel);
}

// Asks the voice, not mBusy: a voice may be done already while its end event still waits for
// Service. Queue calls Service, which settles the difference. The caller must make sure that
// mDriver is not null.
int CSoundMgr::FreeChannel() const
{
    for (int channel = 0; channel < kChannels; ++channel)
        if (mDriver->Status(channel) == VoiceStatus::Done)
            return channel;
    return -1;
}

// Unlike FreeChannel alone, this takes over a busy channel if it must. With channels started at
// 100, 900 and 400 ms and the rest earlier, the one started at 900 is chosen.
int CSoundMgr::ChooseChannel()
{
    if (mReleasedOnRequest || !mDriver)
        return -1;
    if (const int channel = FreeChannel(); channel >= 0)
        return channel;
    // All busy: take the channel whose sound started last.
    int best = 0;
    uint32_t bestStart = uint32_t(mDriver->UserData(0, kUserStartMs));
    for (int channel = 1; channel < kChannels; ++channel) {
        const uint32_t start = uint32_t(mDriver->UserData(channel, kUserStartMs));
        if (start > bestStart) {
            best = channel;
            bestStart = start;
        }
    }
    return best;
}

// A rate of 0 becomes the output rate, a negative volume the current master volume, and a volume
// above 127 becomes 127. The Service call starts the entry at once if the channel is free. The
// channel is returned whether the sound has started, still waits or could not be decoded.
int CSoundMgr::Queue(SSoundEntry& entry, int16_t channel, int loop, uint32_t rate, int volume)
{
    entry.pending = 1;
    entry.loop = loop;
    entry.channel = channel;
    entry.rate = rate ? rate : mOutRate;
    entry.volume = int16_t(volume < 0 ? GetMasterVolume() : std::min(volume, 127));
    Service();
    return channel;
}

// Replaces whatever the channel plays or has waiting. An entry holds only one channel and one
// pending flag, so playing a sound that still waits elsewhere moves it here. A voice already
// playing the same sound goes on, because it holds the decoded data itself.
int CSoundMgr::PlaySound(int16_t id, int16_t channel, int loop, uint32_t rate, int volume)
{
    if (!mStarted)
        return -1;
    // While the device is given away nothing plays and nothing is queued.
    if (mReleasedOnRequest)
        return -1;
    if (!ValidChannel(channel)) {
        channel = int16_t(ChooseChannel());
        if (channel < 0)
            return -1;
    }
    // Loaded before the channel is silenced, so an id that cannot be found leaves the current
    // sound playing.
    SSoundEntry* entry = ReadSoundResource(id);
    if (!entry) {
        Trace("Sound %d does not exist!  Channel assigned without playing.\n", int(id));
        return -1;
    }
    SilenceChannel(channel);
    // Without this, Queue's Service could start an older waiting entry first, as it scans the list
    // from the front.
    for (auto& other : mSounds)
        if (other->pending && other->channel == channel)
            other->pending = 0;
    return Queue(*entry, channel, loop, rate, volume);
}

// Lets the channel finish and starts this sound afterwards. With no valid channel given it needs
// an idle one and returns -1 if there is none; it never takes over a busy channel.
int CSoundMgr::PlayConsecutiveSound(int16_t id, int16_t channel, int loop, uint32_t rate, int volume)
{
    if (!mStarted)
        return -1;
    // A channel handed back here could never be stopped: refuse instead.
    if (mReleasedOnRequest)
        return -1;
    if (!ValidChannel(channel)) {
        channel = int16_t(FreeChannel());
        if (channel < 0)
            return -1;
    }
    SSoundEntry* entry = nullptr;
    // A loaded sound is queued as a copy, because one entry can wait only once: queueing the same
    // id twice would otherwise overwrite the first request. The copy shares the sample data. Both
    // branches append to the list, so consecutive sounds play in the order they were asked for.
    if (SSoundEntry* loaded = FindEntry(id)) {
        auto copy = std::make_unique<SSoundEntry>();
        copy->id = loaded->id;
        copy->purgeable = loaded->purgeable;
        copy->frameCount = loaded->frameCount;
        copy->size = loaded->size;
        copy->copy = 1;
        if (const SSoundFrame* first = loaded->First())
            copy->frames.push_back({CSoundData::SharedWith(first->data), first->size});
        entry = copy.get();
        mSounds.push_back(std::move(copy));
    } else {
        entry = ReadSoundResource(id);
        if (!entry)
            return -1;
    }
    return Queue(*entry, channel, loop, rate, volume);
}

int CSoundMgr::PlaySoundPitched(int16_t id, int16_t channel, int loop, int semitones, int volume)
{
    // Twelve semitones make a factor of two: at a host rate of 22050, 12 gives 44100 and -12 gives
    // 11025. The fraction is cut off. StartEntry still decides whether a wave can follow the new
    // rate.
    const double rate = double(mHost->GetSampleRate()) * std::pow(2.0, semitones / 12.0);
    return PlaySound(id, channel, loop, uint32_t(rate), volume);
}

// Frees the channel without touching the queue: entries waiting for it stay pending, and the next
// Service starts the first of them. Use EmptyQueue to stop those as well.
void CSoundMgr::SilenceChannel(int16_t channel)
{
    if (channel < 0) {
        for (int16_t each = 0; each < kChannels; ++each)
            SilenceChannel(each);
        return;
    }
    if (!ValidChannel(channel) || !mDriver)
        return;
    mBusy[channel].store(0, std::memory_order_relaxed);
    mDriver->End(channel);
    // Wiping the serial is what makes an end event already sitting in a slot fail the comparison
    // in Service. Otherwise it could free the channel under the next sound.
    ClearUserData(channel);
    mDriver->SetEndCallback(channel, nullptr);
}

// Erasing an entry invalidates any SSoundEntry pointer a caller still has. Voices are not
// affected, since mPlaying and the driver hold the decoded sound and not the entry.
void CSoundMgr::FreeEntries(bool purgeableOnly)
{
    for (auto it = mSounds.begin(); it != mSounds.end();) {
        if (!purgeableOnly || (*it)->purgeable || (*it)->copy) {
            it = mSounds.erase(it);
        } else {
            (*it)->pending = 0;
            ++it;
        }
    }
}

void CSoundMgr::EmptyQueue(int flag)
{
    if (!mStarted)
        return;
    Trace("EmptyQueue (%d)\n", flag);
    SilenceChannel(-1);
    // Every queued sound goes, held ones included: held sounds stay loaded
    // but no longer wait for a channel, and queued copies are dropped.
    FreeEntries(true);
}

void CSoundMgr::PurgeAllSounds()
{
    SilenceChannel(-1);
    FreeEntries(false);
}

// The flag is stored as purgeable, so 0 holds the sound and nonzero releases it. An id that is not
// loaded is ignored, so the sound has to be loaded first.
void CSoundMgr::HoldSoundInMemory(int16_t id, int flag)
{
    for (auto& entry : mSounds)
        if (entry->id == id)
            entry->purgeable = flag;
}

int CSoundMgr::IsSoundPlaying(int16_t channel)
{
    if (!mStarted)
        return 0;
    // Serviced first, so a sound that has just ended no longer counts, and a queued one that
    // follows it on the channel already does. A paused sound still counts as playing.
    Service();
    if (channel < 0) {
        for (int each = 0; each < kChannels; ++each)
            if (Busy(each))
                return 1;
        return 0;
    }
    return ValidChannel(channel) && Busy(channel);
}

int CSoundMgr::IsSoundInQueue(int16_t channel)
{
    if (!mStarted)
        return 0;
    Service();
    for (auto& entry : mSounds)
        if (entry->pending && (channel < 0 || entry->channel == channel))
            return 1;
    return 0;
}

void CSoundMgr::PauseChannel(int16_t channel)
{
    if (!mDriver || channel >= kChannels)
        return;
    const int first = channel < 0 ? 0 : channel;
    const int last = channel < 0 ? kChannels - 1 : channel;
    for (int each = first; each <= last; ++each) {
        // The time played is saved for ResumeChannel. Started at 1000 ms and paused at 1400, it is
        // 400; resumed at 5000, the start time becomes 4600, so the pause is not counted. The
        // unsigned subtraction stays right when the clock wraps.
        const uint32_t elapsed = platform::TimeGetTime() - uint32_t(mDriver->UserData(each, kUserStartMs));
        mDriver->Stop(each);
        mDriver->SetUserData(each, kUserPausedMs, intptr_t(elapsed));
    }
}

void CSoundMgr::ResumeChannel(int16_t channel)
{
    if (!mDriver || channel >= kChannels)
        return;
    if (channel < 0) {
        // Each paused channel resumes at its own place; the others play on.
        for (int16_t each = 0; each < kChannels; ++each)
            if (Busy(each) && mDriver->Status(each) == VoiceStatus::Stopped)
                ResumeChannel(each);
        return;
    }
    // An idle channel, or one without a decoded sound, has nothing to resume and is simply reset.
    if (!Busy(channel) || !mPlaying[channel]) {
        SilenceChannel(channel);
        return;
    }
    // The voice kept its place while stopped; only the start time moves so
    // that positions and pauses keep counting from where it was.
    const uint32_t elapsed = uint32_t(mDriver->UserData(channel, kUserPausedMs));
    if (mDriver->Position(channel) < mDriver->Length(channel)) {
        mDriver->SetUserData(channel, kUserStartMs, intptr_t(uint32_t(platform::TimeGetTime() - elapsed)));
        mDriver->Resume(channel);
    } else {
        SilenceChannel(channel);
    }
}

// This is the 0 to 127 scale that Queue uses for voices; without a driver the answer is 0.
int CSoundMgr::GetMasterVolume() const { return mDriver ? mDriver->MasterVolume() : 0; }

// Returns 0 on success and 1 when there is no driver.
int CSoundMgr::SetMasterVolume(int volume)
{
    if (!mDriver)
        return 1;
    mDriver->SetMasterVolume(volume);
    return 0;
}

// Blocks until the sound ends, the host reports input or the driver is lost. The master volume is
// changed for good, not just for this sound, and the volume of -1 makes Queue pick up that new
// value. After input the sound plays on.
void CSoundMgr::PlayAtVolume(int16_t id, int volume)
{
    SilenceChannel(-1);
    if (mDriver)
        mDriver->SetMasterVolume(volume);
    const int channel = PlaySound(id, -1, 0, 0, -1);
    if (channel < 0)
        return;
    // A driver that is not held never ends the sound: stop waiting then.
    while (Busy(channel) && IsDriverHeld()) {
        if (mHost->PumpUntilInput())
            break;
        // Busy changes only when Service drains the end event, so without this call the loop would
        // not see the sound finish.
        Service();
    }
}

// Returns the first match. Copies are appended behind the loaded sound they came from, so that
// sound is found before its copies.
SSoundEntry* CSoundMgr::FindEntry(int16_t id)
{
    for (auto& entry : mSounds)
        if (entry->id == id)
            return entry.get();
    return nullptr;
}

// Looks only at sounds already loaded and does not load one. The pointer belongs to the entry's
// data, so it should not be kept across a purge or ReplaceSoundData.
const uint8_t* CSoundMgr::GetSoundData(int16_t id)
{
    SSoundEntry* entry = FindEntry(id);
    const SSoundFrame* frame = entry ? entry->First() : nullptr;
    return frame ? frame->data.Address() : nullptr;
}

uint32_t CSoundMgr::GetSoundLength(int16_t id)
{
    SSoundEntry* entry = FindEntry(id);
    const SSoundFrame* frame = entry ? entry->First() : nullptr;
    return frame ? frame->size : 0;
}

uint32_t CSoundMgr::GetSoundDuration(int16_t id)
{
    SSoundEntry* entry = FindEntry(id);
    const SSoundFrame* frame = entry ? entry->First() : nullptr;
    if (!frame || !frame->data.Block())
        return 0;
    SSoundBlock& block = *frame->data.Block();
    platform::WaveInfo info;
    if (platform::ReadWaveInfo(block.bytes.data(), std::min<size_t>(frame->size, block.bytes.size()), info) &&
        platform::IsPlayableWave(info)) {
        // A WAV image lasts as long as its own frames at its own rate.
        const platform::PcmSound* sound = Decode(block, frame->size, OutputFormat());
        return sound && sound->rate ? uint32_t(double(sound->Frames()) * 1000.0 / sound->rate) : 0;
    }
    // Raw data is measured in the output format: 44100 bytes in 8-bit mono at 22050 Hz last 2000
    // ms, and in 16-bit mono 1000 ms.
    const double bytesPerSample = mOutBits / 8.0;
    const double channels = mOutChannels == 2 ? 2.0 : 1.0;
    return uint32_t(double(frame->size) / channels / bytesPerSample * 1000.0 / double(mOutRate));
}

uint32_t CSoundMgr::GetChannelPosition(int16_t channel)
{
    if (!mDriver || !ValidChannel(channel))
        return 0;
    // The decoded sound's own rate is used, as positions count its frames; the output rate stands
    // in when nothing is known or the rate is 0, which also avoids dividing by zero.
    const uint32_t rate = mPlaying[channel] && mPlaying[channel]->rate ? mPlaying[channel]->rate : mOutRate;
    return uint32_t(uint64_t(mDriver->Position(channel)) * 1000u / rate);
}

int CSoundMgr::SetChannelPosition(int16_t channel, uint32_t ms)
{
    if (!mDriver || !ValidChannel(channel))
        return 1;
    const uint32_t rate = mPlaying[channel] && mPlaying[channel]->rate ? mPlaying[channel]->rate : mOutRate;
    // Widened to 64 bits because the product soon passes 32: at 44100 Hz that happens after about
    // 97 seconds. As an example, 500 ms at 22050 Hz is frame 11025.
    mDriver->SetPosition(channel, size_t(uint64_t(ms) * rate / 1000u));
    return 1;
}

// Giving the device away first stops and unqueues everything, while the driver still has it.
void CSoundMgr::ShareDriver(int share)
{
    if (mStarted && share == 0)
        EmptyQueue(0);
    SetDriverOwnership(share);
}

// Two flags are kept apart: mReleasedOnRequest records what the program asked for and blocks new
// sounds, while mDriverNotHeld records what the driver reported. Only a device missing without a
// request is retried by Service.
void CSoundMgr::SetDriverOwnership(int take)
{
    if (take) {
        mDriverNotHeld = mDriver && !mDriver->Reacquire() ? 1 : 0;
        mReleasedOnRequest = 0;
        Trace("CSoundMgr::ReaquireFromOS()...\n");
    } else {
        mReleasedOnRequest = 1;
        mDriverNotHeld = mDriver && mDriver->Release() ? 1 : 0;
        Trace("CSoundMgr::ReleaseToOS()...\n");
    }
}

int CSoundMgr::TestInputDevice()
{
    platform::AudioFormat format = OutputFormat();
    return platform::CanCaptureAudio(format) ? 1 : 0;
}
