// SPDX-License-Identifier: GPL-3.0-or-later
#include "Foundation/ByteSwap.h"

#include <utility>

namespace {
// Reverses a value's bytes in place by swapping mirrored pairs, so the bytes 11 22 33 44 become 44
// 33 22 11.
template <int N>
void Reverse(void* value)
{
    auto* b = static_cast<unsigned char*>(value);
    for (int i = 0; i < N / 2; ++i)
        std::swap(b[i], b[N - 1 - i]);
}
} // namespace

void SwapBytes2(void* value) { Reverse<2>(value); }
void SwapBytes4(void* value) { Reverse<4>(value); }
void SwapBytes8(void* value) { Reverse<8>(value); }
