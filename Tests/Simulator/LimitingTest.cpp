// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>

#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"

namespace {

constexpr double kVt = 0.02586418638455146;

struct JunctionCase {
    double v, vold, vcrit, expected;
    int32_t limited;
};

TEST(Limiting, JunctionVoltage)
{
    const JunctionCase cases[] = {
        {0.75, 0.74, 0.6, 0.75, 0},                             // step below 2 vt
        {0.8, 0.7, 0.6, 0.7 + kVt * std::log(1 + 0.1 / kVt), 1}, // about 0.74093
        {5.0, -1.0, 0.6, kVt * std::log(5.0 / kVt), 1},          // from reverse bias
        {5.0, 0.0, 0.6, kVt * std::log(5.0 / kVt), 1},
        {0.5, 0.0, 0.6, 0.5, 0}, // below the critical voltage
        {-3.0, 0.7, 0.6, -3.0, 0},
    };
    for (const auto& c : cases) {
        int32_t limited = -1;
        double v = CircuitAnalyzer::LimitJunctionVoltage(c.v, c.vold, kVt, c.vcrit, &limited);
        EXPECT_NEAR(v, c.expected, 1e-12) << c.v << " from " << c.vold;
        EXPECT_EQ(limited, c.limited) << c.v << " from " << c.vold;
    }
    int32_t limited = 0;
    EXPECT_NEAR(CircuitAnalyzer::LimitJunctionVoltage(0.8, 0.7, kVt, 0.6, &limited), 0.74093, 1e-5);
}

struct FetCase {
    double v, vold, vto, expected;
};

TEST(Limiting, FetVoltage)
{
    // vto = -2: vtox = 1.5; hi = |2 (vold - vto)| + 2, lo = hi / 2 + 2.
    const FetCase cases[] = {
        {5.0, -4.0, -2.0, -1.5},   // off, far up: vto + 0.5
        {-2.0, -4.0, -2.0, -2.0},  // off, up to below vto + 0.5 within lo
        {-30.0, -4.0, -2.0, -10.0}, // off, far down: vold - hi (hi = 6)
        {-10.0, -1.0, -2.0, -2.5},  // middle, down: max(v, vto - 0.5)
        {10.0, -1.0, -2.0, 2.0},    // middle, up: min(v, vto + 4)
        {0.0, 3.0, -2.0, 0.0},      // on, down below vtox: max(v, vto + 2) = 0
        {-5.0, 3.0, -2.0, 0.0},
        {30.0, 3.0, -2.0, 15.0},    // on, far up: vold + hi (hi = 12)
        {1.6, 20.0, -2.0, 1.6},     // on, down within vtox..: lo = 25, -d = 18.4 < lo
        {2.0, 40.0, -2.0, 2.0},     // -d = 38 < lo = 45
        {3.2, 3.0, -2.0, 3.2},      // small step: unchanged
    };
    for (const auto& c : cases)
        EXPECT_NEAR(CircuitAnalyzer::LimitFetVoltage(c.v, c.vold, c.vto), c.expected, 1e-12)
            << c.v << " from " << c.vold;
}

} // namespace
