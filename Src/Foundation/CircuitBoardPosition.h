// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A hole of the lab board by row and column; (-1, -1) is none.
#include <cstdint>

#include "Foundation/ByteSwap.h"

struct CircuitBoardPosition {
    int16_t mRow = -1;
    int16_t mColumn = -1;

    constexpr CircuitBoardPosition() = default;
    constexpr CircuitBoardPosition(int16_t row, int16_t column) : mRow(row), mColumn(column) {}

    constexpr void Set(int16_t row, int16_t column)
    {
        mRow = row;
        mColumn = column;
    }

    constexpr bool operator<(const CircuitBoardPosition& o) const
    {
        return mRow < o.mRow || (mRow == o.mRow && mColumn < o.mColumn);
    }
    constexpr bool operator==(const CircuitBoardPosition& o) const { return mRow == o.mRow && mColumn == o.mColumn; }
    constexpr bool operator!=(const CircuitBoardPosition& o) const { return !(*this == o); }

    // For data written in the other byte order.
    void SwapBytes()
    {
        SwapBytes2(&mRow);
        SwapBytes2(&mColumn);
    }
};

inline constexpr CircuitBoardPosition kNoPosition{-1, -1};
