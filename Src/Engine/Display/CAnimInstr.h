// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One instruction of an animation program: an opcode and its argument.
// The two-coordinate forms keep x in the low and y in the high 16 bits.
// Resolve turns the program's own terms (module-local ids, module
// coordinates) into the engine's; Unresolve gives them back.
#include <cstdint>
#include <vector>

namespace animres {
struct SRecord;
}

class CAnimInstr {
public:
    enum Opcode : int16_t {
        kNoOp = 0,
        kSetSprite = 1,
        kMoveBy = 2,
        kWait = 3,
        kPlaySound = 4,
        kQueueSound = 5,
        kStopSound = 6,
        kRestart = 7,
        kMoveTo = 8,
        kNoOp9 = 9,
        kCall = 10,
        kWaitForSound = 11,
        kLoop = 12,
        kWaitForCue = 13,
        kSignalCue = 14,
        kJumpWhileSound = 15,
        kModuleCallback = 16,
        kYield = 17,
        kRestartClock = 18,
        kTimedBranch = 19,
        kRelativeSprite = 20,
        kSetSpriteDelete = 21,
    };
    // A loop whose count is this repeats for ever.
    static constexpr int32_t kForever = 4095;

    CAnimInstr() = default;
    CAnimInstr(int16_t opcode, int32_t argument) : mOpcode(opcode), mArgument(argument) {}
    CAnimInstr(int16_t opcode, int16_t x, int16_t y) : mOpcode(opcode) { SetXY(x, y); }

    int16_t GetOpcode() const { return mOpcode; }
    int32_t GetArgument() const { return mArgument; }
    void SetOpcode(int16_t opcode) { mOpcode = opcode; }
    void SetArgument(int32_t argument) { mArgument = argument; }
    int16_t GetX() const { return static_cast<int16_t>(mArgument & 0xFFFF); }
    int16_t GetY() const { return static_cast<int16_t>((static_cast<uint32_t>(mArgument) >> 16) & 0xFFFF); }
    void SetX(int16_t x) { mArgument = static_cast<int32_t>((static_cast<uint32_t>(mArgument) & 0xFFFF0000u) | static_cast<uint16_t>(x)); }
    void SetY(int16_t y)
    {
        mArgument = static_cast<int32_t>((static_cast<uint32_t>(mArgument) & 0xFFFFu) |
                                         (uint32_t{static_cast<uint16_t>(y)} << 16));
    }
    void SetXY(int16_t x, int16_t y)
    {
        SetX(x);
        SetY(y);
    }
    void CopyFrom(const CAnimInstr& other) { *this = other; }

    // Loop arguments: initial count (bits 0-11), remaining count (12-23),
    // signed jump (24-31).
    static int32_t MakeLoop(int32_t count, int32_t jump)
    {
        const uint32_t c = static_cast<uint32_t>(count) & 0xFFF;
        return static_cast<int32_t>(c | (c << 12) | (static_cast<uint32_t>(static_cast<uint8_t>(jump)) << 24));
    }

    // Sprites are preloaded and resolved with 'SPR', sounds preloaded and
    // resolved with 'SND' keeping their sign, a move-to point gets the
    // module origin.
    void Resolve();
    void Unresolve();

    // The steps of the script `script` (a full id) as read from its file,
    // each that names a picture or sound the program does not have (not
    // the engine's no-picture or shared picture, a picture made at run
    // time, nor a resource of the program's own files) made a no-op in its
    // place, so that the jumps, counted in steps, still land where the
    // script meant. The script's file is then damaged: the engine says so.
    static void LeaveOutWhatIsMissing(std::vector<animres::SRecord>& steps, int32_t script);

private:
    int16_t mOpcode = -1;
    int32_t mArgument = 0;
};
