// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An animation: a sprite on the work screen that runs a small program of
// animation instructions (CAnimInstr): it changes its picture, moves,
// waits, plays and waits for sounds, loops, branches on time, waits for
// and signals cues and calls back into the module. The engine steps it
// once a tick and draws it between the background and the text objects.
//
// It holds its sprite through a counted reference, so a sprite deleted
// elsewhere stays alive while the animation shows it. Calls from a program
// (instruction 10) go through a table the program registers functions in;
// no address is ever taken from data.
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Display/CAnimInstr.h"
#include "Engine/Display/COffScreen.h"
#include "Engine/Display/CSprite.h"
#include "Engine/Display/SRect.h"
#include "Foundation/EWeakRef.h"

class CAnimList;

// Loops that hold an animation across ticks take an EWeakRef to it: it
// reads null once the animation is deleted, or marked for deletion.
class CCorAnim : public ETrackable {
public:
    using Function = void (*)();
    // Status values.
    static constexpr int16_t kFinished = 1;
    static constexpr int16_t kRunning = 0;
    static constexpr int16_t kNeverFinishes = -1;
    static constexpr int16_t kWaitingForCue = -2;
    // A step runs at most this many instructions: a cycle without a wait
    // yields here instead of holding the program.
    static constexpr int kMaxInstructionsPerStep = 4096;
    static constexpr SRect kNoClip{-32767, -32767, 32767, 32767};
    // The palette base of the colour-map pairs.
    static constexpr int32_t kColorMapBase = 10;

    CCorAnim() = default;
    ~CCorAnim();
    CCorAnim(const CCorAnim&) = delete;
    CCorAnim& operator=(const CCorAnim&) = delete;

    void Init(SPoint point, int32_t spriteId);
    int32_t AddInstruction(int16_t opcode, int32_t argument);
    int32_t AddInstructionXY(int16_t opcode, int16_t x, int16_t y);
    // 6-byte records up to opcode -1 (or the end of `size` bytes). Records
    // from a resource are untrusted: their calls (instruction 10) are
    // refused and become no-ops.
    void AddInstructions(const uint8_t* records, size_t size, bool fromResource);
    // The same for records already read.
    void AddRecords(const std::vector<animres::SRecord>& steps, bool fromResource);
    // Appends the records of an 'ANI' resource (full id); nothing when it
    // is missing or unreadable.
    void AddScript(int32_t id);

    void Step(uint32_t now);
    int16_t GetStatus() const;
    void Reset();
    void Finish();
    void Signal(int32_t cue);
    CAnimInstr* GetNextInstruction();
    CAnimInstr* GetLastInstruction();
    CAnimInstr* GetInstruction(int32_t index);
    int32_t GetInstructionCount() const { return static_cast<int32_t>(mProgram.size()); }
    int32_t GetProgramCounter() const { return mPc; }

    void SetSprite(int32_t id);
    void SetSpriteDelete(int32_t id);
    void SetPosition(int32_t x, int32_t y)
    {
        mX = x;
        mY = y;
    }
    void SetClickable(bool on) { mClickable = on ? 1 : 0; }
    void SetUserData(void* data) { mUserData = data; }
    void RestartClock();
    void SetWakeTime(uint32_t ticksFromNow);
    void SetClipRect(const SRect& rect);
    // A pair list (int16 count, then {from, to} bytes) or null; pairs past
    // index 255 are ignored.
    void SetColorMap(const uint8_t* pairs);
    void Invalidate() const;
    void BlitTo(COffScreen& page);
    void DrawClipped(COffScreen& page, const SRect& rect);
    // As DrawClipped, only inside the rectangles of `dirty` (rect being
    // where the animation meets them).
    void DrawClipped(COffScreen& page, const SRect& rect, const CDirtyRectList& dirty);
    bool HitTest(int32_t x, int32_t y, bool exact);
    bool IntersectsRect(const SRect& rect) const;
    bool OnClick(int32_t x, int32_t y, bool tolerant);
    void PrepareDelete();

    int32_t GetX() const { return mX; }
    int32_t GetY() const { return mY; }
    CSprite* GetSprite() const { return mSprite.Get(); }
    int32_t GetSpriteId() const { return mSpriteId; }
    bool IsClickable() const { return mClickable != 0; }
    void* GetUserData() const { return mUserData; }
    const uint8_t* GetColorMap() const { return mColorMap.get(); }
    const SRect& GetClipRect() const { return mClip; }
    int32_t GetSoundChannel() const { return mChannel; }
    uint32_t GetClockStart() const { return mClockStart; }
    // The sprite's area on the screen (position - origin, size); empty
    // without a sprite.
    SRect GetBounds() const;

    // The list deletes an animation asked to go during a walk after it.
    bool IsDeletePending() const { return mDeletePending; }
    void MarkDeletePending()
    {
        mDeletePending = true;
        ExpireHandles();
    }
    bool IsStepping() const { return mStepping; }

    // ---- the call table of instruction 10 ----
    // The index of a function (registered on first use); 0 for null.
    static int32_t RegisterCall(Function function);
    static Function CallAt(int32_t index);

private:
    bool Execute(const CAnimInstr& instr, uint32_t now);
    void ShowSprite(int32_t id);

    int32_t mX = 0;
    int32_t mY = 0;
    CSpriteRef mSprite;
    std::vector<CAnimInstr> mProgram;
    int32_t mPc = 0;
    uint32_t mClockStart = 0;
    uint32_t mWake = 0;
    int32_t mClickable = 1;
    std::unique_ptr<uint8_t[]> mColorMap;
    SRect mClip = kNoClip;
    void* mUserData = nullptr;
    int32_t mChannel = 0;
    int32_t mSpriteId = 2;
    bool mDeletePending = false;
    bool mStepping = false;
    bool mStop = false;
    // Counts the times the program was forgotten (Reset).
    uint32_t mResets = 0;
};
