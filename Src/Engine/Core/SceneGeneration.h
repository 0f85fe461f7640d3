// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A count that grows whenever what a hit test at the watched area could
// find may have changed: the hover tracking asks the layers what lies under
// a resting pointer only when it has grown since the last time it asked.
//
// Everything a hit test reads that shows on the screen is drawn, and what
// is drawn anew goes through the display's dirty rectangles: a dirty
// rectangle that meets the watched area grows the count. What a hit test
// reads without drawing it (the layers' order, an item shown, hidden,
// enabled or disabled, the wire a wire layer remembers) grows it through
// BumpSceneGeneration, wherever it is.
#include <cstdint>


namespace display {

uint32_t SceneGeneration();
void BumpSceneGeneration();
// The area whose dirtying grows the count (screen coordinates, right and
// bottom excluded); an empty one is met by nothing.
void WatchSceneArea(int32_t left, int32_t top, int32_t right, int32_t bottom);
// What the display does with every dirty rectangle it is given.
void NoteSceneDirty(int32_t left, int32_t top, int32_t right, int32_t bottom);

} // namespace display
