// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/SceneGeneration.h"

namespace display {
namespace {
// Keeps one count that rises on demand or when a reported dirty rectangle overlaps the single
// watched area.
uint32_t gGeneration = 0;
int32_t gLeft = 0, gTop = 0, gRight = 0, gBottom = 0;
} // namespace

uint32_t SceneGeneration() { return gGeneration; }

void BumpSceneGeneration() { ++gGeneration; }

void WatchSceneArea(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    gLeft = left;
    gTop = top;
    gRight = right;
    gBottom = bottom;
}

void NoteSceneDirty(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Sharing only an edge is no overlap: with the watched right at 100, a dirty left of 100
    // changes nothing.
    if (gLeft < gRight && gTop < gBottom && left < gRight && gLeft < right && top < gBottom && gTop < bottom)
        ++gGeneration;
}

} // namespace display
