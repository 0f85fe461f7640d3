// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What passes an event up the owner chain: a visual item or a director.
// Owners compare the source they are given with the items and directors
// they know; a common base makes that comparison exact (the pointer
// conversion adjusts for the class layout). Code that holds an item or a
// director across a tick, a wait or a modal loop holds an EWeakRef to it.
#include "Foundation/EWeakRef.h"

class EEventSource : public ETrackable {
public:
    virtual ~EEventSource() = default;
};
