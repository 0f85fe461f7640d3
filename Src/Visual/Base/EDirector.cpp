#include "Visual/Base/EDirector.h"

#include "Visual/Base/EIdler.h"

namespace {
EDirector::HoverTracker gHoverTracker = nullptr;
}

EDirector::EDirector(EDirector* owner) : mOwner(owner) {}

EDirector::~EDirector() = default;

void EDirector::Activate() {}

void EDirector::ModuleStarted() {}

// TODO(visual core): ShowWorkPage(0), then Changed.
void EDirector::Refresh() { Changed(); }

// TODO(visual core): the layer walk and the click delivery live with the
// visual items, above this library; they reach the base through hooks.
int16_t EDirector::MouseClick(CPoint16) { return 0; }
int16_t EDirector::DeliverClick(CPoint16, EVisualItem*, int16_t) { return 0; }

void EDirector::Pump()
{
    if (MouseOverUnlocked())
        TrackMouseOver();
    RunIdlers();
}

void EDirector::Deactivate(int16_t) {}

void EDirector::Changed() {}

int16_t EDirector::OnIdlerTick(EIdler*) { return 1; }

void EDirector::ItemMouseEnter(EEventSource*, CPoint16 point)
{
    if (mOwner)
        mOwner->ItemMouseEnter(this, point);
}

void EDirector::ItemMouseWithin(EEventSource*, CPoint16 point)
{
    if (mOwner)
        mOwner->ItemMouseWithin(this, point);
}

void EDirector::ItemMouseLeave(EEventSource*)
{
    if (mOwner)
        mOwner->ItemMouseLeave(this);
}

int16_t EDirector::ItemClicked(CPoint16 point, EEventSource*, int16_t modifiers)
{
    return mOwner ? mOwner->ItemClicked(point, this, modifiers) : int16_t{0};
}

void EDirector::ItemNotify(EEventSource*, int16_t code)
{
    if (mOwner)
        mOwner->ItemNotify(this, code);
}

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
