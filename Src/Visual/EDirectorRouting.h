#pragma once
// How events reach the items: the current module's director stack, the
// hover tracking that sends enter, within and leave events to the item
// under the pointer, and the pointer itself.
#include <cstdint>

#include "Engine/Core/CPoint16.h"

class EDirector;
class EVisualItem;

// The top director of the current module's stack; null without one.
EDirector* GetCurrentDirector();
// Queues the director to be pushed on the current module's stack after the
// current event (nothing when it already is the top).
void PushDirector(EDirector* director);
// The top director is popped after the current event; a pending one is
// taken off the pending list at once and deleted unless it has an owner.
void RemoveDirector(EDirector* director);

// Ends the current hover: the hovered item gets MouseLeave, the mouse-over
// handler Leave, and no item is hovered.
void EndHover();

// The hover tracking of the current module (what EDirector::TrackMouseOver
// runs): at most once per hover interval, and not while the button is down.
void TrackModuleMouseOver();

// The item the engine animation stands for (every animation item stores
// itself, as an EVisualItem pointer, in the animation's user data).
class CCorAnim;
EVisualItem* ItemOfAnimation(CCorAnim* animation);

// Connects the director base to the items, the idle list to the engine's
// update and the base's fault reports to the display engine's. Idempotent;
// every module object calls it.
void InstallDirectorRouting();

// The pointer as the visual layer reads it: position and last click point
// in module coordinates, and the primary button. Everything in the layer
// asks these, so that the cursor manager can take them over in one place.
CPoint16 PointerPosition();
CPoint16 PointerClickPoint();
bool PointerButtonDown();
