// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/FactBook/FactBookPlace.h"

// Holds the reading place and the director pointer; the initial section 0 reads as title screen.
int16_t FBCurrentSection = 0;
int16_t FBCurrentPage = 0;

namespace {
FBModule* gDirector = nullptr;
}

FBModule* GetFactBookDirector() { return gDirector; }
void SetFactBookDirector(FBModule* director) { gDirector = director; }
