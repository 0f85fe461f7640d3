#pragma once
// The lab picker: the labs of a lab container as a scrolling grid of
// pictures with their names, to open one.
#include <cstdint>

class CCorAnim;

class COpenScroll {
public:
    virtual ~COpenScroll();
    // A click on one of the picker's pictures; 1 when it took it.
    virtual int16_t OnEvent(CCorAnim* animation, int16_t value);
    // Enter, Escape and Alt+"." while the picker is up.
    void HandleKey(int16_t key, int16_t modifiers);
    bool IsDone() const { return mDone != 0; }

protected:
    int16_t mDone = 0;
};

class COpenScrollLab : public COpenScroll {
public:
    COpenScrollLab();
};
