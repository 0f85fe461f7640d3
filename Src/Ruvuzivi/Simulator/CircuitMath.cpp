// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Simulator/CircuitMath.h"

#include <cmath>
#include <cstddef>

// Computes the junction limit and manages zeroed arrays; freeing nulls the pointer, so a repeated
// free does nothing.
double JunctionCriticalVoltage(double thermalVoltage, double saturationCurrent)
{
    // 0.02585 V and 1e-14 A give about 0.73 V.
    return thermalVoltage * std::log(thermalVoltage / (1.41421356237 * saturationCurrent));
}

void AllocDoubles(double*& vector, int32_t n)
{
    vector = n > 0 ? new double[static_cast<size_t>(n)]() : nullptr;
}

void FreeAndNull(double*& vector)
{
    delete[] vector;
    vector = nullptr;
}
