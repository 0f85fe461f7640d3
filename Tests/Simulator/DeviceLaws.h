// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device laws of the junction models, written out again from their
// equations, and small numeric tools to work out by other means what a
// circuit should do: a root finder and a fourth-order Runge-Kutta stepper.
#include <cmath>
#include <functional>

namespace laws {

constexpr double kVt = 300.15 * 8.617086918058125e-5;
constexpr double kIs = 1e-14;
constexpr double kGmin = 1e-12;
// Zero-bias depletion capacitance of the diode and of each JFET gate
// junction; junction potential 1 V, grading 0.5.
constexpr double kCjo = 1e-9;

// The junction current (forward law; below -3 vt the models use a
// reverse-region form that differs from this by less than 1e-14 A).
inline double JunctionCurrent(double v) { return kIs * (std::exp(v / kVt) - 1) + kGmin * v; }

// Depletion capacitance of a junction with potential 1 V and grading 0.5, in
// reverse bias.
inline double DepletionCapacitance(double v) { return kCjo / std::sqrt(1 - v); }

// The root of f between lo and hi, f(lo) and f(hi) of opposite signs.
inline double Bisect(const std::function<double(double)>& f, double lo, double hi)
{
    double flo = f(lo);
    for (int i = 0; i < 200; ++i) {
        double mid = 0.5 * (lo + hi);
        double fmid = f(mid);
        if ((fmid < 0) == (flo < 0)) {
            lo = mid;
            flo = fmid;
        } else {
            hi = mid;
        }
    }
    return 0.5 * (lo + hi);
}

// dy/dt = f(y) integrated from y over `duration` in `steps` equal steps.
inline double RungeKutta(const std::function<double(double)>& f, double y, double duration, int steps)
{
    const double h = duration / steps;
    for (int i = 0; i < steps; ++i) {
        double k1 = f(y);
        double k2 = f(y + 0.5 * h * k1);
        double k3 = f(y + 0.5 * h * k2);
        double k4 = f(y + h * k3);
        y += h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
    }
    return y;
}

} // namespace laws
