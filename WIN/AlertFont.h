// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's own copy of the system font file (SYSTEM.FON), built into
// it, so that an alert can be drawn in the window even when the data folder
// is missing.
#include <cstddef>
#include <cstdint>

extern const uint8_t kAlertFontData[];
extern const size_t kAlertFontSize;
