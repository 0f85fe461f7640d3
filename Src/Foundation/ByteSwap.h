// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// In-place byte reversal for records written in the other byte order. The
// record readers call these on each multi-byte field when their
// DataReader says the data need swapping.
#include <cstdint>

void SwapBytes2(void* value);
void SwapBytes4(void* value);
void SwapBytes8(void* value);

// The same operations under the names the visual layer's readers use.
inline void SwapBytes16(int16_t* value) { SwapBytes2(value); }
inline void SwapBytes64(void* value) { SwapBytes8(value); }
