#pragma once
// What passes an event up the owner chain: a visual item or a director.
// Owners compare the source they are given with the items and directors
// they know; a common base makes that comparison exact (the pointer
// conversion adjusts for the class layout).
class EEventSource {
public:
    virtual ~EEventSource() = default;
};
