#include "Ruvuzivi/Simulator/CircuitMath.h"

#include <cstddef>

void AllocDoubles(double*& vector, int32_t n)
{
    vector = n > 0 ? new double[static_cast<size_t>(n)]() : nullptr;
}

void FreeAndNull(double*& vector)
{
    delete[] vector;
    vector = nullptr;
}
