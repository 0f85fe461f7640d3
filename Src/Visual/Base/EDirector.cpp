#include "Visual/Base/EDirector.h"

#include "Visual/Base/EIdler.h"

namespace {
EDirector::HoverTracker gHoverTracker = nullptr;
}

EDirector::EDirector(EDirector* owner) : mOwner(owner) {}

EDirector::~EDirector() = default;

void EDirector::Activate() {}

void EDirector::ModuleStarted() {}

void EDirector::Pump()
{
    if (MouseOverUnlocked())
        TrackMouseOver();
    RunIdlers();
}

void EDirector::Deactivate(int16_t) {}

void EDirector::Changed() {}

int16_t EDirector::OnIdlerTick(EIdler*) { return 1; }

int16_t EDirector::Key(int16_t keyCode, int16_t modifiers)
{
    if (!mOwner)
        return 0;
    int16_t handled = mOwner->Key(keyCode, modifiers);
    if (handled)
        Changed();
    return handled;
}

void EDirector::Command(int16_t code, intptr_t parameter)
{
    if (mOwner)
        mOwner->Command(code, parameter);
}

void EDirector::PumpIfUnlocked()
{
    if (PumpUnlocked())
        Pump();
}

void EDirector::TrackMouseOver()
{
    if (gHoverTracker)
        gHoverTracker();
}

EDirector::HoverTracker EDirector::SetHoverTracker(HoverTracker tracker)
{
    HoverTracker previous = gHoverTracker;
    gHoverTracker = tracker;
    return previous;
}
