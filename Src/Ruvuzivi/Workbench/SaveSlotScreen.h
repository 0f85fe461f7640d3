#pragma once
// The save screen: the child's own labs in slots with pictures and names,
// the board now as a new lab to drag into a free slot, and a trash can.
#include <cstdint>

class CCorAnim;

class SaveSlotScreen {
public:
    virtual ~SaveSlotScreen();
    // A click on one of the screen's pictures; 1 when it took it.
    int16_t OnEvent(CCorAnim* animation, int16_t value);
    void HandleKey(int16_t key, int16_t modifiers);
    // Once per engine tick: the name fields' caret.
    void Idle();
    bool IsDone() const { return mDone != 0; }

protected:
    int16_t mDone = 0;
};
