// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the dialog frame and the dimming overlay ask of the animation list:
// making and deleting animations, changing their picture, their status,
// position and sprite. By default they go to the engine's own animation
// list; tests install a port of their own.
#include <cstdint>

#include "Foundation/EWeakRef.h"

class CCorAnim;

class CToolboxAnimPort {
public:
    virtual ~CToolboxAnimPort() = default;
    // Stands for every animation where a status is asked for.
    static CCorAnim* All() { return reinterpret_cast<CCorAnim*>(static_cast<intptr_t>(-1)); }

    // A new animation showing the sprite at (x, y) in module coordinates;
    // null when none could be made.
    virtual CCorAnim* NewAnim(int16_t x, int16_t y, int16_t sprite) = 0;
    virtual void DeleteAnim(CCorAnim* anim) = 0;
    // Appends the change of picture and the default step's wait.
    virtual void AnimChangeSprite(CCorAnim* anim, int16_t sprite) = 0;
    // 0 running, 1 finished, -1 never finishes, -2 waits for a cue; for
    // All() the list's combined status.
    virtual int16_t GetAnimStatus(CCorAnim* anim) = 0;
    virtual void GetAnimPosition(CCorAnim* anim, int16_t* x, int16_t* y) = 0;
    // The sprite it shows (2: none).
    virtual int16_t GetAnimSprite(CCorAnim* anim) = 0;
    // A checked handle on the animation, for a caller that keeps it across
    // a tick (the ticks may delete it): null once the port has deleted it.
    // The port's animations are its own, so only the port can make one.
    virtual EWeakRef<const ETrackable> Hold(CCorAnim* anim) = 0;
};

// The animation list the toolbox uses (null: the engine's own); returns the
// previous one.
CToolboxAnimPort* SetToolboxAnimPort(CToolboxAnimPort* port);
CToolboxAnimPort* GetToolboxAnimPort();
