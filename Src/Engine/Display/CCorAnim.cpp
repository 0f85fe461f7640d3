// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/CCorAnim.h"
#include "Engine/Display/ColorMap.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Display/AnimFormat.h"
#include "Engine/Display/CAnimList.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/CScanList.h"
#include "Engine/Display/CSpriteHash.h"
#include "Engine/Media/CSoundMgr.h"
#include "Engine/Media/SoundInterface.h"
#include "Platform/Trace.h"

namespace {

CDisplayEngine* Display() { return CDisplayEngine::Current(); }

void ServiceSounds()
{
    if (CSoundMgr* manager = GetSoundMgr(); manager && manager->IsStarted())
        manager->Service();
}

// A function-local static, so it is built at its first use, even one made during static
// initialisation. Entries are only appended, which keeps the numbers handed out valid.
std::vector<CCorAnim::Function>& Calls()
{
    static std::vector<CCorAnim::Function> calls;
    return calls;
}

// Strips the module part and keeps the sign: 3105 gives 105, -3105 gives -105 and 3000 gives 0.
int32_t LocalSigned(int32_t id)
{
    const int32_t magnitude = id < 0 ? -id : id;
    return id < 0 ? -(magnitude % 1000) : magnitude % 1000;
}

} // namespace

// The number returned is what a kCall instruction carries. It counts from 1, so 0 can say that
// nothing was registered; registering a function again gives its old number.
int32_t CCorAnim::RegisterCall(Function function)
{
    if (!function)
        return 0;
    auto& calls = Calls();
    const auto found = std::find(calls.begin(), calls.end(), function);
    if (found != calls.end())
        return static_cast<int32_t>(found - calls.begin()) + 1;
    calls.push_back(function);
    return static_cast<int32_t>(calls.size());
}

CCorAnim::Function CCorAnim::CallAt(int32_t index)
{
    const auto& calls = Calls();
    return index >= 1 && static_cast<size_t>(index) <= calls.size() ? calls[static_cast<size_t>(index - 1)] : nullptr;
}

CCorAnim::~CCorAnim() = default;

void CCorAnim::Init(SPoint point, int32_t spriteId)
{
    mX = point.x;
    mY = point.y;
    mProgram.clear();
    mProgram.reserve(20);
    mPc = 0;
    mClockStart = TimeInTicks();
    mWake = 0;
    mClickable = 1;
    mColorMap.reset();
    mClip = kNoClip;
    mUserData = nullptr;
    mChannel = 0;
    mSprite.Reset(nullptr);
    mSpriteId = 2;
    ShowSprite(spriteId);
    Invalidate();
}

// Nothing is marked dirty here; the instructions that call it invalidate before and after. The id
// is kept even when no sprite comes back, and kSetSprite with the same id then tries the lookup
// again because mSprite is empty.
void CCorAnim::ShowSprite(int32_t id)
{
    mSpriteId = id;
    CDisplayEngine* display = Display();
    CSpriteHash* table = display ? display->GetSpriteTable() : nullptr;
    mSprite.Reset(table && id % 1000 != CSpriteHash::kNoSprite ? table->GetSprite(id, true) : nullptr);
}

int32_t CCorAnim::AddInstruction(int16_t opcode, int32_t argument)
{
    mProgram.emplace_back(opcode, argument);
    mProgram.back().Resolve();
    return static_cast<int32_t>(mProgram.size()) - 1;
}

// Skips Resolve, unlike AddInstruction, so x and y go in exactly as given.
int32_t CCorAnim::AddInstructionXY(int16_t opcode, int16_t x, int16_t y)
{
    mProgram.emplace_back(opcode, x, y);
    return static_cast<int32_t>(mProgram.size()) - 1;
}

void CCorAnim::AddInstructions(const uint8_t* records, size_t size, bool fromResource)
{
    AddRecords(animres::ParseRecords(records, size), fromResource);
}

void CCorAnim::AddRecords(const std::vector<animres::SRecord>& steps, bool fromResource)
{
    for (const animres::SRecord& r : steps) {
        if (fromResource && r.opcode == CAnimInstr::kCall) {
            platform::Trace("Warning! A call instruction from a resource was refused\n");
            // A no-op fills the place, since jumps count in steps and would land one off if the
            // call were dropped.
            AddInstruction(CAnimInstr::kNoOp, 0);
            continue;
        }
        AddInstruction(r.opcode, r.argument);
    }
}

void CCorAnim::AddScript(int32_t id)
{
    // The id goes to the resource calls as signed 16 bits and to the check below as unsigned:
    // 40001 becomes -25535 here and 40001 again there.
    const int16_t full = static_cast<int16_t>(id);
    const uint32_t size = GetResourceSize(restag::kANI, full);
    void* copy = size ? LoadResourceCopy(restag::kANI, full) : nullptr;
    if (!copy)
        return;
    std::vector<animres::SRecord> steps = animres::ParseRecords(static_cast<const uint8_t*>(copy), size);
    FreeResourceCopy(copy);
    CAnimInstr::LeaveOutWhatIsMissing(steps, static_cast<uint16_t>(full));
    AddRecords(steps, true);
}

// Runs instructions from mPc until one waits, the program ends or the animation is marked for
// deletion. mPc outlives the call, so the next step goes on where this one stopped.
void CCorAnim::Step(uint32_t now)
{
    // A step asked for from inside this one (a callback that waits) leaves
    // the program to the outer step.
    if (mStepping || mDeletePending)
        return;
    mStepping = true;
    mStop = false;
    int executed = 0;
    const auto last = [this] { return static_cast<int32_t>(mProgram.size()) - 1; };
    // The wake test takes the signed difference, so it survives the tick counter wrapping: a wake
    // at 5 with now at 0xFFFFFFFE gives 7, still to come. last() is worked out each time because a
    // callback can add instructions.
    while (mPc >= 0 && mPc <= last() && static_cast<int32_t>(mWake - now) <= 0 && !mStop && !mDeletePending) {
        if (++executed > kMaxInstructionsPerStep) {
            platform::Trace("Warning! An animation ran %d instructions without waiting; it yields\n",
                            kMaxInstructionsPerStep);
            break;
        }
        // 1a. The instruction is copied: a callback may add to the program.
        const CAnimInstr instr = mProgram[static_cast<size_t>(mPc)];
        ServiceSounds();
        // 1b, 1c.
        const uint32_t resets = mResets;
        const bool stopped = Execute(instr, now);
        // A callback that forgot the program: what it holds now starts
        // from its top at the next step.
        if (mResets != resets) {
            // Leaving here skips the advance below, which would pass over the first of the new
            // instructions.
            mPc = 0;
            break;
        }
        // A jump that returns false sets mPc one short of its target and this advance completes
        // it; kRestart sets -1 and arrives at 0. A true result means Execute has left mPc where
        // the next step begins.
        if (!stopped)
            ++mPc;
        // 1d. Run past its end; a jump out of the program (before its
        // start, too) ends it the same way, so that nothing it holds is
        // left that would never run.
        if ((mPc > last() || mPc < 0) && !mProgram.empty()) {
            if (mPc < 0)
                platform::Trace("Warning! An animation jumped before its first instruction\n");
            Reset();
            break;
        }
    }
    mStepping = false;
}

// Runs one instruction; true when the step is to stop without the usual
// advance.
bool CCorAnim::Execute(const CAnimInstr& instr, uint32_t now)
{
    const int32_t arg = instr.GetArgument();
    switch (instr.GetOpcode()) {
    case CAnimInstr::kSetSprite:
        if (!mSprite || mSpriteId != arg) {
            // Invalidated on both sides of the change, so that the old area is repainted as well
            // as the new one; the moves below do the same.
            Invalidate();
            ShowSprite(arg);
            Invalidate();
        }
        return false;
    case CAnimInstr::kMoveBy:
        Invalidate();
        mX += instr.GetX();
        mY += instr.GetY();
        Invalidate();
        return false;
    case CAnimInstr::kWait:
        mWake = now + static_cast<uint32_t>(arg);
        // Step does not advance after a true result, so it is done here; otherwise the same wait
        // would start again at every wake.
        ++mPc;
        mStop = true;
        return true;
    case CAnimInstr::kPlaySound:
        mChannel = PlaySound(static_cast<int16_t>(arg), 0, 0);
        return false;
    case CAnimInstr::kQueueSound:
        mChannel = PlayConsecutiveSound(static_cast<int16_t>(arg), static_cast<int16_t>(mChannel), 0);
        return false;
    case CAnimInstr::kStopSound: {
        const int16_t channel = static_cast<int16_t>(arg);
        // 0 names the animation's own channel; a channel it never had is
        // nothing to stop (0 would silence every channel).
        if (channel != 0)
            StopSound(channel);
        else if (mChannel != 0)
            StopSound(static_cast<int16_t>(mChannel));
        return false;
    }
    case CAnimInstr::kRestart:
        mPc = -1;
        return false;
    case CAnimInstr::kMoveTo:
        Invalidate();
        mX = instr.GetX();
        mY = instr.GetY();
        Invalidate();
        return false;
    case CAnimInstr::kCall: {
        if (Function f = CallAt(arg))
            f();
        else
            platform::Trace("Warning! Animation call %d is not registered\n", static_cast<int>(arg));
        return false;
    }
    case CAnimInstr::kWaitForSound: {
        // Local number 0 stands for the animation's own channel; if it has none, the wait is
        // passed over.
        const int32_t local = LocalSigned(static_cast<int16_t>(arg));
        int16_t channel = static_cast<int16_t>(local);
        if (local == 0)
            channel = static_cast<int16_t>(mChannel);
        if ((local != 0 || mChannel != 0) && IsSoundPlaying(channel)) {
            // mPc stays on this instruction, so each step asks again until the sound is over.
            mStop = true;
            return true;
        }
        return false;
    }
    case CAnimInstr::kLoop: {
        // With MakeLoop(3, -2) at step 7 the remaining count drops to 2 and then to 1, each time
        // setting mPc to 5, which the advance in Step makes 6. The third pass reaches 0, refills
        // the count and goes on to 8, so step 6 runs three times in all.
        uint32_t bits = static_cast<uint32_t>(arg);
        int32_t count = static_cast<int32_t>((bits >> 12) & 0xFFF);
        const bool forever = count == CAnimInstr::kForever;
        // The remaining count is unsigned over the whole field, so every
        // count up to 4094 runs that often. A count of 0 runs once, as 1
        // does, instead of wrapping round to "for ever".
        if (!forever && count > 0) {
            --count;
            bits = (bits & ~(0xFFFu << 12)) | (static_cast<uint32_t>(count) << 12);
        }
        if (count > 0 || forever) {
            // Written into the program, as instr is a copy and the count has to last until the
            // next pass.
            mProgram[static_cast<size_t>(mPc)].SetArgument(static_cast<int32_t>(bits));
            mPc += static_cast<int8_t>(bits >> 24);
        } else {
            // The initial count goes back into the remaining field, so an enclosing loop finds
            // this one fresh each time round.
            bits = (bits & ~(0xFFFu << 12)) | ((bits & 0xFFF) << 12);
            mProgram[static_cast<size_t>(mPc)].SetArgument(static_cast<int32_t>(bits));
        }
        return false;
    }
    case CAnimInstr::kWaitForCue:
        // Nothing here moves mPc; Signal does when the cue arrives, and GetStatus reports the wait
        // until then.
        mStop = true;
        return true;
    case CAnimInstr::kSignalCue:
        if (CDisplayEngine* display = Display())
            if (CAnimList* list = display->GetAnimList())
                list->SignalCue(arg);
        return false;
    case CAnimInstr::kJumpWhileSound:
        // The argument counts from the instruction after this one, as the advance in Step still
        // follows.
        if (mChannel != 0 && IsSoundPlaying(static_cast<int16_t>(mChannel)))
            mPc += arg;
        return false;
    case CAnimInstr::kModuleCallback: {
        CCoreApp* app = GetCoreApp();
        ModuleJumpTable* descriptor = app ? app->GetModuleDescriptor() : nullptr;
        if (descriptor && descriptor->animInstruction)
            descriptor->animInstruction(this, static_cast<int16_t>(arg));
        return false;
    }
    case CAnimInstr::kYield:
        ++mPc;
        mStop = true;
        return true;
    case CAnimInstr::kRestartClock:
        mClockStart = now;
        return false;
    case CAnimInstr::kTimedBranch:
        // X is a span in ticks from mClockStart. Until it has passed, each arrival here jumps and
        // ends the step. The 1 is added by hand because no advance follows, so Y of -3 at step 5
        // goes on from step 3.
        if (static_cast<int32_t>(mClockStart + static_cast<uint32_t>(instr.GetX()) - now) > 0) {
            mPc += instr.GetY() + 1;
            mStop = true;
            return true;
        }
        return false;
    case CAnimInstr::kRelativeSprite:
        if (mSprite) {
            Invalidate();
            ShowSprite(mSpriteId + arg);
            Invalidate();
        }
        return false;
    case CAnimInstr::kSetSpriteDelete:
        if (arg == mSpriteId) {
            platform::Trace("Warning!  SetSpriteDelete() called with same sprite ID!!!\n");
            return false;
        }
        Invalidate();
        SetSpriteDelete(arg);
        Invalidate();
        return false;
    default:
        return false;
    }
}

// The current instruction is looked at first, so a cue wait is reported even in an endless
// program. After that only the last instruction tells: kRestart or a loop for ever there means
// never finishing, anything else running.
int16_t CCorAnim::GetStatus() const
{
    const int32_t count = static_cast<int32_t>(mProgram.size());
    if (mPc < 0 || mPc >= count)
        return kFinished;
    if (mProgram[static_cast<size_t>(mPc)].GetOpcode() == CAnimInstr::kWaitForCue)
        return kWaitingForCue;
    const CAnimInstr& last = mProgram.back();
    if (last.GetOpcode() == CAnimInstr::kRestart)
        return kNeverFinishes;
    if (last.GetOpcode() == CAnimInstr::kLoop &&
        ((static_cast<uint32_t>(last.GetArgument()) >> 12) & 0xFFF) == CAnimInstr::kForever)
        return kNeverFinishes;
    return kRunning;
}

// Forgets the program but keeps the sprite, place and clip. mResets lets a Step in progress see
// that the instructions it was running are gone.
void CCorAnim::Reset()
{
    ++mResets;
    mProgram.clear();
    mPc = 0;
    // The wait of the program thrown away ends with it: what is added now
    // runs at the next step.
    mWake = 0;
}

// Unlike Reset this keeps the instructions. GetStatus then says finished, and one added later
// takes the place mPc points to and runs next.
void CCorAnim::Finish() { mPc = static_cast<int32_t>(mProgram.size()); }

// A cue counts only for an animation standing on a wait for that very number; it is not kept for
// one that reaches its wait later.
void CCorAnim::Signal(int32_t cue)
{
    if (mPc >= 0 && mPc < static_cast<int32_t>(mProgram.size())) {
        const CAnimInstr& i = mProgram[static_cast<size_t>(mPc)];
        if (i.GetOpcode() == CAnimInstr::kWaitForCue && i.GetArgument() == cue)
            ++mPc;
    }
}

// The pointer goes into the program's vector, so adding instructions or a Reset can leave it
// dangling.
CAnimInstr* CCorAnim::GetInstruction(int32_t index)
{
    return index >= 0 && index < static_cast<int32_t>(mProgram.size()) ? &mProgram[static_cast<size_t>(index)]
                                                                        : nullptr;
}

CAnimInstr* CCorAnim::GetNextInstruction() { return GetInstruction(mPc + 1); }

CAnimInstr* CCorAnim::GetLastInstruction() { return mProgram.empty() ? nullptr : &mProgram.back(); }

void CCorAnim::SetSprite(int32_t id) { ShowSprite(id); }

// The new sprite is taken first, so mSprite has let go of the old one before the table is asked to
// delete it. The same id is turned away, or the sprite on show would be the one deleted.
void CCorAnim::SetSpriteDelete(int32_t id)
{
    if (id == mSpriteId)
        return;
    const int32_t previous = mSpriteId;
    const bool hadSprite = mSprite.Get() != nullptr;
    ShowSprite(id);
    // The table lets it go; a holder that still shows it keeps it alive
    // until it lets go too.
    if (hadSprite)
        if (CDisplayEngine* display = Display())
            if (CSpriteHash* table = display->GetSpriteTable())
                table->DeleteSpriteId(previous);
}

void CCorAnim::RestartClock() { mClockStart = TimeInTicks(); }

void CCorAnim::SetWakeTime(uint32_t ticksFromNow) { mWake = TimeInTicks() + ticksFromNow; }

void CCorAnim::SetClipRect(const SRect& rect)
{
    // Invalidate cuts to the clip, so it runs under the old rectangle and again under the new one,
    // to repaint both what is lost and what is gained.
    Invalidate();
    mClip = rect;
    Invalidate();
}

void CCorAnim::SetColorMap(const uint8_t* pairs)
{
    if (!pairs) {
        mColorMap.reset();
    } else {
        if (!mColorMap)
            mColorMap = std::make_unique<uint8_t[]>(256);
        FillColorMap(mColorMap.get(), pairs, kColorMapBase);
    }
    Invalidate();
}

// The sprite's origin lies on the animation's point: with mX 100, origin 10 and width 50 the box
// goes from 90 to 140. mClip plays no part here; Invalidate and OnClick cut to it themselves.
SRect CCorAnim::GetBounds() const
{
    CSprite* s = mSprite.Get();
    if (!s)
        return {};
    const SPoint o = s->GetSpriteOrigin();
    return {mX - o.x, mY - o.y, mX - o.x + s->GetSpriteWidth(), mY - o.y + s->GetSpriteHeight()};
}

void CCorAnim::Invalidate() const
{
    if (!mSprite)
        return;
    const SRect r = IntersectRects(GetBounds(), mClip);
    if (CDisplayEngine* display = Display(); display && !r.IsEmpty())
        display->InvalRect(&r);
}

// Draws the whole sprite; mClip is not applied, unlike in DrawClipped.
void CCorAnim::BlitTo(COffScreen& page)
{
    if (CSprite* s = mSprite.Get())
        mColorMap ? page.BltSpriteMapped(*s, {mX, mY}, mColorMap.get(), true) : page.BltSprite(*s, {mX, mY}, true);
}

void CCorAnim::DrawClipped(COffScreen& page, const SRect& rect)
{
    CSprite* s = mSprite.Get();
    if (!s)
        return;
    const SRect clip = IntersectRects(rect, mClip);
    if (clip.IsEmpty())
        return;
    if (mColorMap)
        page.BltSpriteClippedMapped(*s, {mX, mY}, clip, mColorMap.get(), true);
    else
        page.BltSpriteClipped(*s, {mX, mY}, clip, true);
}

void CCorAnim::DrawClipped(COffScreen& page, const SRect& rect, const CDirtyRectList& dirty)
{
    CSprite* s = mSprite.Get();
    if (!s)
        return;
    const SRect clip = IntersectRects(rect, mClip);
    if (!clip.IsEmpty())
        page.BltSpriteInDirty(*s, {mX, mY}, clip, dirty, mColorMap.get(), true);
}

bool CCorAnim::HitTest(int32_t x, int32_t y, bool exact)
{
    CSprite* s = mSprite.Get();
    if (!s || x < mClip.left || x >= mClip.right || y < mClip.top || y >= mClip.bottom)
        return false;
    const SPoint p{x - mX, y - mY};
    return exact ? s->HitTest(p) : s->ContainsPoint(p);
}

bool CCorAnim::IntersectsRect(const SRect& rect) const
{
    return !IntersectRects(rect, GetBounds()).IsEmpty();
}

// Geometry comes first and the module decides last: a click that touches the sprite is a hit only
// if animClick returns non-zero. Without a descriptor or an entry nothing is hit, and IsHit goes
// on to the animations below.
bool CCorAnim::OnClick(int32_t x, int32_t y, bool tolerant)
{
    CSprite* s = mSprite.Get();
    if (!s || !mClickable)
        return false;
    if (!tolerant) {
        if (!HitTest(x, y, true))
            return false;
    } else {
        const SRect box{x - 5, y - 5, x + 5, y + 5};
        // Cut to the clip and the bounds first, so that pixels hidden by the clip cannot be hit.
        const SRect part = IntersectRects(IntersectRects(box, mClip), GetBounds());
        if (part.IsEmpty())
            return false;
        // The part in the sprite's own placement (pixel = point + origin,
        // the sprite placed at its origin).
        const SPoint o = s->GetSpriteOrigin();
        const SRect placed{part.left - mX + 2 * o.x, part.top - mY + 2 * o.y, part.right - mX + 2 * o.x,
                           part.bottom - mY + 2 * o.y};
        if (!s->HasPixelsInRect(placed))
            return false;
    }
    CCoreApp* app = GetCoreApp();
    ModuleJumpTable* descriptor = app ? app->GetModuleDescriptor() : nullptr;
    if (!descriptor || !descriptor->animClick)
        return false;
    return descriptor->animClick(this, SpriteLocalIndex(mSpriteId)) != 0;
}

// Runs while the sprite is still held, because Invalidate needs its bounds to mark the area for
// repainting.
void CCorAnim::PrepareDelete()
{
    // No scan item is left pointing at an animation that goes.
    if (CDisplayEngine* display = CDisplayEngine::Current())
        if (CScanList* scan = display->GetScanList())
            scan->RemoveAnimItems(this);
    if (mColorMap)
        SetColorMap(nullptr);
    Invalidate();
}
