// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How events reach the items: the current module's director stack, and the
// hover tracking that sends enter, within and leave events to the item
// under the pointer (as the cursor manager reports it).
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

// The current module's PumpTopDirector: what every pass of a modal loop
// calls (see PressLoop).
void PumpCurrentDirector();

// Ends the current hover: the hovered item gets MouseLeave, the mouse-over
// handler Leave, and no item is hovered.
void EndHover();

// The hover tracking of the current module (what EDirector::TrackMouseOver
// runs): at most once per hover interval, and not while the button is down.
void TrackModuleMouseOver();

// Connects the director base to the items, the idle list to the engine's
// update and the base's fault reports to the display engine's. Idempotent;
// every module object calls it.
void InstallDirectorRouting();
