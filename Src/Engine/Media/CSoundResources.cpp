// SPDX-License-Identifier: GPL-3.0-or-later
// Loading sound resources into the sound list, reversed sounds, sounds made
// from memory, and freeing.
#include "Engine/Core/CResMgr.h"
#include "Engine/Media/CSoundMgr.h"
#include "Engine/Media/SoundPayload.h"
#include "Platform/Files.h"
#include "Platform/Trace.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using platform::Trace;

namespace {

// A loaded sound of these bytes, added to the sound list.
SSoundEntry* AddEntry(std::list<std::unique_ptr<SSoundEntry>>& sounds, int16_t id, std::vector<uint8_t>&& bytes)
{
    auto entry = std::make_unique<SSoundEntry>();
    entry->id = id;
    // The size has to be read before the next line moves the bytes away.
    entry->size = uint32_t(bytes.size());
    entry->frames.push_back({CSoundData(std::move(bytes)), entry->size});
    sounds.push_back(std::move(entry));
    // The list holds each entry by unique_ptr, so this pointer stays good while other sounds come
    // and go, until the entry itself is erased.
    return sounds.back().get();
}

} // namespace

// Finds a sound in the list or loads it, returning null on failure. A negative id names the same
// resource played backwards. The list is searched by the signed id, so 12034 and -12034 become two
// separate entries, both read from resource 12034 of module 12.
SSoundEntry* CSoundMgr::ReadSoundResource(int16_t id)
{
    if (SSoundEntry* loaded = FindEntry(id))
        return loaded;
    const bool reversed = id < 0;
    // Widened before negating, because 32768, the magnitude of the lowest id, does not fit in 16
    // bits.
    const int32_t number = reversed ? -int32_t(id) : int32_t(id);
    const int32_t module = number / 1000;

    bool openedHere = false;
    CResMgr* manager = mHost->OpenResMgr(number, openedHere);
    if (!manager)
        return nullptr;
    // Closes the module only if this call opened it, so a module already in use elsewhere stays
    // open. On success it is left open.
    auto fail = [&](const char* why) -> SSoundEntry* {
        if (why)
            Trace("Sound resource %d: %s\n", int(number), why);
        if (openedHere)
            mHost->CloseModuleResFile(module);
        return nullptr;
    };

    SResDirEntry* dirEntry = manager->FindEntry(restag::kSND, number);
    if (!dirEntry)
        return fail(nullptr);
    // Checked before the buffer is allocated, so a damaged size cannot ask for a huge block.
    if (dirEntry->size > kMaxSoundBytes + kSoundHeaderProbe)
        return fail("too large");
    std::vector<uint8_t> resource(dirEntry->size);
    if (dirEntry->size && !manager->ReadEntry(resource.data(), dirEntry))
        return fail("Couldn't read sound data");

    SoundPayload payload;
    const char* why = nullptr;
    if (!ParseSoundPayload(resource.data(), resource.size(), payload, &why))
        return fail(why);
    resource.clear();

    std::vector<uint8_t> bytes;
    // Such a resource holds only a file name; the samples are in the current user's own file, so
    // loading fails when there is no user or no recording yet.
    if (payload.kind == SoundPayloadKind::Recorded) {
        std::string path;
        if (!mHost->UserFilePath(payload.fileName, path))
            return fail("no current user");
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            return fail("Could not find pre-recorded sound in ReadSoundResource()");
        auto file = platform::ReadWholeFile(path, kMaxSoundBytes);
        if (!file)
            return fail("Could not read the pre-recorded sound");
        bytes = std::move(*file);
    } else {
        if (payload.kind == SoundPayloadKind::Raw)
            Trace("Assuming raw 22050Hz sound.\n");
        bytes = std::move(payload.data);
    }
    // Reversed once at load, so playback treats the result like any other sound.
    if (reversed)
        bytes = ReverseSoundData(std::move(bytes), OutputFormat());

    return AddEntry(mSounds, id, std::move(bytes));
}

// An id already loaded wins and the new bytes are ignored; use ReplaceSoundData to change them.
// Null bytes are accepted only with a count of 0, which makes an empty sound.
SSoundEntry* CSoundMgr::LoadSoundFromData(int16_t id, const uint8_t* bytes, uint32_t count)
{
    if (SSoundEntry* loaded = FindEntry(id))
        return loaded;
    if (!bytes && count)
        return nullptr;
    return AddEntry(mSounds, id, std::vector<uint8_t>(bytes, bytes + count));
}

void CSoundMgr::ReplaceSoundData(int16_t id, const uint8_t* bytes, uint32_t count)
{
    SSoundEntry* entry = FindEntry(id);
    if (!entry || entry->frames.empty() || (!bytes && count))
        return;
    // Queued copies and playing voices keep the old block alive.
    SSoundFrame& frame = entry->frames.front();
    // A new block also starts without a decoded result, so the next play decodes the new bytes and
    // does not reuse the old sound.
    frame.data = CSoundData(bytes, count);
    frame.size = count;
}

// Also takes the sound out of the queue if it was waiting. A voice already playing it carries on
// with its decoded data.
void CSoundMgr::FreeSoundResource(SSoundEntry* entry)
{
    if (!entry)
        return;
    for (auto it = mSounds.begin(); it != mSounds.end(); ++it) {
        if (it->get() == entry) {
            mSounds.erase(it);
            return;
        }
    }
    // Not one of ours (freed already, or another manager's): whoever owns
    // it frees it, and it is not even read here.
    Trace("FreeSoundResource: %p is not in the sound list\n", static_cast<const void*>(entry));
}
