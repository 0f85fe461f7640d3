// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands the meters pass along their owner chain.
#include <cstdint>

// A probe or gauge has a new reading or left the board; it climbs through
// the acquirer and the channel to the multitester, which rewrites every
// read-out.
inline constexpr int16_t kCmdMeterReading = 1002;
// An acquirer starts or stops blinking the part still to be placed: its
// channel hides or shows its face meanwhile.
inline constexpr int16_t kCmdHideMeterFace = 1012;
inline constexpr int16_t kCmdShowMeterFace = 1013;
