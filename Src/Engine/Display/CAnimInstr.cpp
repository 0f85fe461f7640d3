// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/CAnimInstr.h"

#include <cstdint>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Display/AnimFormat.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/CSprite.h"
#include "Engine/Display/CSpriteHash.h"
#include "Engine/Display/SpriteCalls.h"
#include "Engine/Media/SoundInterface.h"

namespace {

// Turns the arguments of animation instructions between the numbers a script holds and the
// resolved ids and shifted positions used at run time, and blanks steps whose pictures or sounds
// are missing. Resolve and Unresolve are a pair and switch on the same opcodes; other opcodes pass
// unchanged. Without an application the module origin counts as 0.
int16_t OriginX() { return GetCoreApp() ? GetCoreApp()->GetModuleOriginX() : int16_t{0}; }
int16_t OriginY() { return GetCoreApp() ? GetCoreApp()->GetModuleOriginY() : int16_t{0}; }

// The sign is a flag on a sound id and no part of the number, so it is taken off for the lookup
// and put back after.
int32_t ResolveSigned(int32_t id, ResTag tag)
{
    const int32_t magnitude = id < 0 ? -id : id;
    const int32_t resolved = ResolveResourceId(static_cast<int16_t>(magnitude), tag);
    return id < 0 ? -resolved : resolved;
}

// -12005 becomes -5: the last three digits, with the sign kept.
int32_t LocalSigned(int32_t id)
{
    const int32_t magnitude = id < 0 ? -id : id;
    return id < 0 ? -(magnitude % 1000) : magnitude % 1000;
}

bool IsOwnPicture(int16_t id, int32_t script)
{
    const int32_t full = ResolveResourceId(id, restag::kSPR);
    const int32_t local = full % 1000;
    // These reserved numbers name no picture of the script's own, so there is nothing to look for.
    if (local == CSpriteHash::kNoSprite || local == -CSpriteHash::kNoSprite || local == CSpriteHash::kSharedSprite)
        return true;
    CDisplayEngine* display = CDisplayEngine::Current();
    CSpriteHash* table = display ? display->GetSpriteTable() : nullptr;
    // A loaded sprite in the table counts as present without a search for its resource.
    if (const auto* made = table ? static_cast<CSprite*>(table->Find(full)) : nullptr; made && made->IsLoaded())
        return true;
    return OwnResourceNamedBy(restag::kSPR, id, script);
}

bool IsOwnSound(int16_t id, int32_t script)
{
    // A sound named negated plays without its cue.
    const int32_t sound = id < 0 ? -int32_t{id} : int32_t{id};
    // 0 names no sound to look for. The negation of -32768 does not fit an int16_t, so that step
    // is left as it is.
    return sound == 0 || sound > INT16_MAX || OwnResourceNamedBy(restag::kSND, static_cast<int16_t>(sound), script);
}

bool NamesOwnResources(const animres::SRecord& step, int32_t script)
{
    // Only opcodes that show a picture or start a sound are checked; kWaitForSound falls under the
    // default and is kept.
    switch (step.opcode) {
    case CAnimInstr::kSetSprite:
    case CAnimInstr::kSetSpriteDelete: return IsOwnPicture(static_cast<int16_t>(step.argument & 0xFFFF), script);
    case CAnimInstr::kPlaySound:
    case CAnimInstr::kQueueSound: return IsOwnSound(static_cast<int16_t>(step.argument), script);
    default: return true;
    }
}

} // namespace

// Overwrites a step in place instead of erasing it, so the other steps keep their positions.
void CAnimInstr::LeaveOutWhatIsMissing(std::vector<animres::SRecord>& steps, int32_t script)
{
    for (animres::SRecord& step : steps)
        if (!NamesOwnResources(step, script))
            step = {kNoOp, 0};
}

void CAnimInstr::Resolve()
{
    switch (mOpcode) {
    case kSetSprite:
        // Preloading takes the id as the script gives it, so it must come before the argument is
        // overwritten.
        PreLoadSprite(static_cast<int16_t>(mArgument));
        mArgument = ResolveResourceId(static_cast<int16_t>(mArgument), restag::kSPR);
        break;
    case kSetSpriteDelete:
        mArgument = ResolveResourceId(static_cast<int16_t>(mArgument), restag::kSPR);
        break;
    case kPlaySound:
    case kQueueSound:
        PreLoadSound(static_cast<int16_t>(mArgument));
        mArgument = ResolveSigned(static_cast<int16_t>(mArgument), restag::kSND);
        break;
    case kWaitForSound:
        // 0 (the animation's channel) and -1 (any) stay what they are.
        mArgument = ResolveSigned(static_cast<int16_t>(mArgument), restag::kSND);
        break;
    case kMoveTo:
        // Adds the origin on each call, so a second Resolve without an Unresolve between would
        // move the point twice.
        SetXY(static_cast<int16_t>(GetX() + OriginX()), static_cast<int16_t>(GetY() + OriginY()));
        break;
    default:
        break;
    }
}

// Keeps only the last three digits of an id. A position comes back right only while the module
// origin is the one Resolve added.
void CAnimInstr::Unresolve()
{
    switch (mOpcode) {
    case kSetSprite:
    case kSetSpriteDelete:
        mArgument %= 1000;
        break;
    case kPlaySound:
    case kQueueSound:
    case kWaitForSound:
        mArgument = LocalSigned(mArgument);
        break;
    case kMoveTo:
        SetXY(static_cast<int16_t>(GetX() - OriginX()), static_cast<int16_t>(GetY() - OriginY()));
        break;
    default:
        break;
    }
}
