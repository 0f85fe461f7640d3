// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small numeric helpers shared by the analyzer and the device models.
#include <cstdint>

#include "Foundation/ValueMath.h"

// Boltzmann's constant over the electron charge: the thermal voltage per kelvin.
inline constexpr double kBoltzmannOverCharge = 8.617086918058125e-5;

// The junction voltage above which the Newton steps of a PN junction are
// limited, for its thermal voltage and saturation current.
double JunctionCriticalVoltage(double thermalVoltage, double saturationCurrent);

// a when a > b, else b.
constexpr double MaxOf(double a, double b) { return a > b ? a : b; }
// b when a >= b, else a.
constexpr double MinOf(double a, double b) { return a >= b ? b : a; }

// A vector of n doubles, every entry 0; null when n <= 0.
void AllocDoubles(double*& vector, int32_t n);
// Frees a vector from AllocDoubles and nulls the pointer.
void FreeAndNull(double*& vector);
