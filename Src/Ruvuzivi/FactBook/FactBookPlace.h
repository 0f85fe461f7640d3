// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the reader is in the fact book. The place outlives the book's
// module object: the lab sets it before each visit, and the book's
// director keeps it while the book is open.
#include <cstdint>

class FBModule;

// Sections of the book.
enum : int16_t {
    kSectionElectricity = 2,
    kSectionSound = 3,
    kSectionLight = 4,
    kSectionTitle = 10,
};

// 2 electricity, 3 sound, 4 light, 10 the title screen; any other value is
// read as the title screen.
extern int16_t FBCurrentSection;
// The page of the current section, counted from 1; below 1 is read as 1.
extern int16_t FBCurrentPage;

// The one existing fact-book director; null while the book is closed.
FBModule* GetFactBookDirector();
void SetFactBookDirector(FBModule* director);
