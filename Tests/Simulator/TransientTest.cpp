// SPDX-License-Identifier: GPL-3.0-or-later
// Circuits stepped in time against the wall clock, at the lab's cadence of
// one solution every 4 engine ticks (15 a second).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AnalyzerFixture.h"
#include "DeviceLaws.h"
#include "ModelRecords.h"
#include "RcGridReference.h"
#include "TwoTerminalTestModel.h"
#include "Ruvuzivi/Simulator/CircuitModelConnector.h"
#include "Ruvuzivi/Spice/SMPmatrix.h"

namespace {

constexpr uint32_t kTickMs = 67; // 4 ticks of 1/60 s

// The grids below: 6 V through 10 ohm into the corner n0_0 of a square of
// 100 ohm resistors, with a part from every node to the rail.
constexpr const char* kGridFeed = "V1 plus 0 6; Rfeed plus n0_0 10";

std::string GridNode(int row, int col) { return "n" + std::to_string(row) + "_" + std::to_string(col); }

// The side x side grid added to `net` (made from kGridFeed); the part that
// `shunt` gives for a node is named `prefix` and the node's name.
void AddGrid(testsupport::Netlist& net, int side, const std::string& prefix,
             const std::function<std::unique_ptr<CircuitModel>(int row, int col)>& shunt)
{
    for (int row = 0; row < side; ++row) {
        for (int col = 0; col < side; ++col) {
            const std::string here = GridNode(row, col);
            if (col + 1 < side)
                net.Add("Rh" + here + " " + here + " " + GridNode(row, col + 1) + " 100");
            if (row + 1 < side)
                net.Add("Rv" + here + " " + here + " " + GridNode(row + 1, col) + " 100");
            net.AddModel(prefix + here, shunt(row, col), {here, "0"});
        }
    }
}

class TransientTest : public AnalyzerTest {
protected:
    SCircuitState* State() { return mAnalyzer.GetCircuitState(); }
    double Time() { return State()->time; }

    // Runs one lab tick; the milliseconds it spent beyond the tick's own.
    uint64_t TickOverrun()
    {
        const uint64_t before = mClock.Milliseconds();
        Advance(kTickMs);
        return mClock.Milliseconds() - before - kTickMs;
    }

    // Runs `ticks` lab ticks, checking after each that f(simulated time)
    // matches the measured value within `tolerance`.
    template <typename Measured, typename Exact>
    void Follow(int ticks, Measured measured, Exact exact, double tolerance)
    {
        for (int i = 0; i < ticks; ++i) {
            Advance(kTickMs);
            ASSERT_TRUE(mAnalyzer.HasSolution());
            double t = Time();
            ASSERT_NEAR(measured(), exact(t), tolerance) << "at t = " << t;
        }
    }

    // Runs `ticks` lab ticks and checks after each the measured value
    // against dy/dt = f(y) from y0 at time 0, integrated here by other means.
    template <typename Measured>
    void FollowOde(int ticks, Measured measured, const std::function<double(double)>& f, double y0,
                   double tolerance, const std::function<void()>& alsoCheck = nullptr)
    {
        double y = y0;
        double t = 0;
        for (int i = 0; i < ticks; ++i) {
            Advance(kTickMs);
            ASSERT_TRUE(mAnalyzer.HasSolution());
            y = laws::RungeKutta(f, y, Time() - t, 200);
            t = Time();
            ASSERT_NEAR(measured(), y, tolerance) << "at t = " << t;
            if (alsoCheck)
                alsoCheck();
        }
    }
};

TEST_F(TransientTest, RcChargesAndDischargesAlongTheExponential)
{
    // tau = 1k x 100u = 0.1 s; full scale 10 V, so 1 % is 0.1 V.
    testsupport::Netlist net(mAnalyzer, "V1 a 0 10; R1 a b 1k");
    net.AddModel("C1", records::Capacitor(100e-6), {"b", "0"});
    mAnalyzer.Rebuild();
    EXPECT_EQ(Time(), State()->startTarget);
    const double tau = 0.1;
    Follow(15, [&] { return net.V("b", "0"); }, [&](double t) { return 10 * (1 - std::exp(-t / tau)); }, 0.1);
    // Every tick target is met exactly: simulated time is the wall clock.
    EXPECT_NEAR(Time(), 15 * kTickMs / 1000.0, 1e-9);

    // Dropping the battery to 0 V rebuilds the circuit; the capacitor keeps
    // its charge across the rebuild and discharges from there.
    double v0 = net.V("b", "0");
    EXPECT_GT(v0, 9.9);
    net.SetValue("V1", 0);
    mAnalyzer.Rebuild();
    EXPECT_NEAR(net.V("b", "0"), v0, 0.01);
    Follow(15, [&] { return net.V("b", "0"); }, [&](double t) { return v0 * std::exp(-t / tau); }, 0.1);
}

TEST_F(TransientTest, RcChargeIsKeptWhenTheCircuitChangesMidway)
{
    testsupport::Netlist net(mAnalyzer, "V1 a 0 5; R1 a b 1k");
    net.AddModel("C1", records::Capacitor(100e-6), {"b", "0"});
    mAnalyzer.Rebuild();
    Follow(3, [&] { return net.V("b", "0"); }, [&](double t) { return 5 * (1 - std::exp(-t / 0.1)); }, 0.05);
    double before = net.V("b", "0");
    double elapsed = Time();
    // An unrelated part joins the board: everything is rebuilt at time 0.
    net.Add("R9 x y 10");
    mAnalyzer.Rebuild();
    EXPECT_NEAR(net.V("b", "0"), before, 0.01);
    Follow(10, [&] { return net.V("b", "0"); },
           [&](double t) { return 5 * (1 - std::exp(-(t + elapsed) / 0.1)); }, 0.05);
}

TEST_F(TransientTest, RlRisesAndDecaysAlongTheExponential)
{
    // tau = L / R = 1 H / 10 ohm = 0.1 s; full scale 0.1 A.
    testsupport::Netlist net(mAnalyzer, "V1 a 0 1; R1 a b 10");
    net.AddModel("L1", records::Inductor(1.0), {"b", "0"});
    auto* coil = net.As<InductorModel>("L1");
    mAnalyzer.Rebuild();
    const double tau = 0.1;
    Follow(15, [&] { return coil->GetBranchNode()->GetValue(); },
           [&](double t) { return 0.1 * (1 - std::exp(-t / tau)); }, 0.001);
    EXPECT_NEAR(net.I("R1"), coil->GetCurrent(), 1e-4);

    double i0 = coil->GetCurrent();
    net.SetValue("V1", 0);
    mAnalyzer.Rebuild();
    // The current does not jump at the rebuild.
    EXPECT_NEAR(coil->GetBranchNode()->GetValue(), i0, 1e-4);
    Follow(15, [&] { return coil->GetBranchNode()->GetValue(); }, [&](double t) { return i0 * std::exp(-t / tau); },
           0.001);
}

// A capacitor that notes the step of every transient load.
class StepRecordingCapacitor : public CapacitorModel {
public:
    StepRecordingCapacitor()
        : CapacitorModel(records::Join({records::Value(100e-6), records::Int16(0), records::Value(0),
                                        records::Value(0)})
                             .data(),
                         0)
    {
    }
    void Load(SCircuitState* state) override
    {
        if (state->mode & kModeTransient)
            steps.push_back({state->time - state->delta, state->delta});
        CapacitorModel::Load(state);
    }
    struct Step {
        double start;
        double delta;
    };
    std::vector<Step> steps;
};

// The lab's big capacitor (1000 uF) behind a light bulb (10 ohm) on the
// 4.5 V battery (1 ohm inside): tau = 11 ms, far below the tick. The error
// bound here, as in the table below, is 1 % of the swing (0.045 V): the
// integration keeps within 0.6 %.
TEST_F(TransientTest, ACapacitorChargedThroughABulbSettlesAtItsBattery)
{
    testsupport::Netlist net(mAnalyzer, "V1 a 0 4.5; Rbattery a b 1; Rbulb b c 10");
    net.AddModel("C1", records::Capacitor(1000e-6), {"c", "0"});
    mAnalyzer.Rebuild();
    const double tau = 11 * 1000e-6;
    for (int tick = 0; tick < 25; ++tick) {
        Advance(kTickMs);
        ASSERT_TRUE(mAnalyzer.HasSolution());
        double t = Time();
        double v = net.V("c", "0");
        EXPECT_LE(v, 4.5 + 1e-9) << "at t = " << t;
        EXPECT_NEAR(v, 4.5 * (1 - std::exp(-t / tau)), 0.045) << "at t = " << t;
        // From 0.1 s on the meters read 4.50 V and no current.
        if (t >= 0.1) {
            EXPECT_NEAR(v, 4.5, 0.005) << "at t = " << t;
            EXPECT_LT(net.I("Rbulb"), 0.5e-3) << "at t = " << t;
        }
    }
}

// A capacitor charged and (after the battery is taken to 0 V, a change of
// the circuit) discharged through 10 ohm, and a coil the same way, for time
// constants from far below the tick to far above it, read at the lab's
// ticks. Each reading is within 1 % of the swing of the exact exponential
// (0.045 V on the 4.5 V battery, the bound the curves above are held to;
// the integration keeps within 0.6 %), and never goes past the
// level it is heading for: no more than rounding above the battery or
// below 0.
TEST_F(TransientTest, RcAndRlFollowTheExponentialWithoutOvershootForEveryTimeConstant)
{
    const double kOhms = 10;
    const double kVolts = 4.5;
    for (bool coil : {false, true}) {
        for (double tau : {1e-3, 3e-3, 11e-3, 30e-3, 0.1, 0.3, 1.0, 3.0, 10.0}) {
            SCOPED_TRACE(testing::Message() << (coil ? "RL" : "RC") << " tau = " << tau);
            testsupport::Netlist net(mAnalyzer, "V1 a 0 4.5; R1 a b 10");
            if (coil)
                net.AddModel("X", records::Inductor(tau * kOhms), {"b", "0"});
            else
                net.AddModel("X", records::Capacitor(tau / kOhms), {"b", "0"});
            // The capacitor's voltage or the coil's current, as a fraction of
            // where the charge is heading.
            auto* inductor = net.As<InductorModel>("X");
            auto level = [&] {
                return coil ? inductor->GetBranchNode()->GetValue() / (kVolts / kOhms) : net.V("b", "0") / kVolts;
            };
            // Five time constants, and at least a second, at most 40 s.
            const int ticks = std::clamp(static_cast<int>(5 * tau * 1000 / kTickMs) + 15, 15, 600);

            mAnalyzer.Rebuild();
            for (int tick = 0; tick < ticks; ++tick) {
                Advance(kTickMs);
                ASSERT_TRUE(mAnalyzer.HasSolution());
                double t = Time();
                ASSERT_LE(level(), 1 + 1e-9) << "at t = " << t;
                ASSERT_NEAR(level(), 1 - std::exp(-t / tau), 0.01) << "at t = " << t;
            }

            const double start = level();
            net.SetValue("V1", 0);
            mAnalyzer.Rebuild();
            for (int tick = 0; tick < ticks; ++tick) {
                Advance(kTickMs);
                ASSERT_TRUE(mAnalyzer.HasSolution());
                double t = Time();
                ASSERT_GE(level(), -1e-9) << "at t = " << t;
                ASSERT_NEAR(level(), start * std::exp(-t / tau), 0.01) << "at t = " << t;
            }
        }
    }
}

// The voltage across the capacitor of a series circuit of a battery, a
// resistor, a coil and a capacitor, all at rest when the battery is
// connected at t = 0. With alpha = R / 2L and w0 = 1 / sqrt(LC), the charge
// obeys q'' + 2 alpha q' + w0^2 q = w0^2 C V from q = q' = 0:
// - underdamped (alpha < w0), with wd = sqrt(w0^2 - alpha^2):
//   v = V (1 - e^(-alpha t) (cos wd t + alpha / wd sin wd t));
// - critically damped (alpha = w0): v = V (1 - e^(-alpha t) (1 + alpha t));
// - overdamped, with the roots s1,2 = -alpha +- sqrt(alpha^2 - w0^2):
//   v = V (1 - (s2 e^(s1 t) - s1 e^(s2 t)) / (s2 - s1)).
// ngspice at a relative tolerance of 1e-6 agrees with it within 6 uV at the
// lab's ticks (Q 0.25, 0.5, 10 and 20 at 0.1 H and 1000 uF).
double SeriesRlcStepResponse(double volts, double ohms, double henries, double farads, double t)
{
    const double alpha = ohms / (2 * henries);
    const double w0 = 1 / std::sqrt(henries * farads);
    if (std::fabs(alpha - w0) <= 1e-9 * w0)
        return volts * (1 - std::exp(-alpha * t) * (1 + alpha * t));
    if (alpha < w0) {
        const double wd = std::sqrt(w0 * w0 - alpha * alpha);
        return volts * (1 - std::exp(-alpha * t) * (std::cos(wd * t) + alpha / wd * std::sin(wd * t)));
    }
    const double root = std::sqrt(alpha * alpha - w0 * w0);
    const double s1 = -alpha + root;
    const double s2 = -alpha - root;
    return volts * (1 - (s2 * std::exp(s1 * t) - s1 * std::exp(s2 * t)) / (s2 - s1));
}

// Where the circuit rings of itself the integration keeps the ringing: a
// capacitor at the turn of a swing, its charge still and its current
// changing, is no settled stiff state, and the trapezoid carries it on.
// 4.5 V through a coil into the big capacitor (1000 uF), the resistor
// setting Q = sqrt(L / C) / R from overdamped (0.25) through critically
// damped (0.5) to ringing (20), read at the lab's ticks against the closed
// form above: within 1 % of the battery at every tick (the bound of the
// stiff table above), and settled at 4.5 V once the ringing has died away.
TEST_F(TransientTest, ASeriesRlcFollowsItsStepResponseForEveryQ)
{
    const double kVolts = 4.5;
    const double kFarads = 1000e-6;
    struct Case {
        double q;
        double henries;
    };
    // 5 Hz at 1 H, 16 Hz at 0.1 H. Q = 2.87 is 11 ohm on 1 H, the swing to
    // almost 6 V; Q = 10 on 0.1 H is 1 ohm, the swing to 8.3 V.
    const Case cases[] = {
        {0.25, 1.0}, {0.5, 1.0}, {1, 1.0},  {2, 1.0},  {std::sqrt(1000.0) / 11, 1.0}, {5, 1.0}, {10, 1.0}, {20, 1.0},
        {0.5, 0.1},  {2, 0.1},   {10, 0.1}, {20, 0.1},
    };
    for (const Case& c : cases) {
        const double ohms = std::sqrt(c.henries / kFarads) / c.q;
        SCOPED_TRACE(testing::Message() << "Q = " << c.q << ", " << ohms << " ohm, " << c.henries << " H");
        testsupport::Netlist net(mAnalyzer, "V1 a 0 4.5; R1 a b 1");
        net.SetValue("R1", ohms);
        net.AddModel("L1", records::Inductor(c.henries), {"b", "c"});
        net.AddModel("C1", records::Capacitor(kFarads), {"c", "0"});
        // Until what is left of the swing is well below a thousandth of it:
        // eight of the slower root's time constants.
        const double alpha = ohms / (2 * c.henries);
        const double w0 = 1 / std::sqrt(c.henries * kFarads);
        const double decay = alpha <= w0 ? alpha : alpha - std::sqrt(alpha * alpha - w0 * w0);
        const int ticks = std::max(30, static_cast<int>(8 / decay * 1000 / kTickMs) + 1);

        mAnalyzer.Rebuild();
        // The worst reading, and when.
        double worst = 0;
        double worstAt = 0;
        for (int tick = 0; tick < ticks; ++tick) {
            Advance(kTickMs);
            ASSERT_TRUE(mAnalyzer.HasSolution());
            const double t = Time();
            const double miss = std::fabs(net.V("c", "0") - SeriesRlcStepResponse(kVolts, ohms, c.henries, kFarads, t));
            if (miss > worst) {
                worst = miss;
                worstAt = t;
            }
        }
        EXPECT_LE(worst, 0.01 * kVolts) << "at t = " << worstAt;
        EXPECT_NEAR(net.V("c", "0"), kVolts, 0.005);
    }
}

// The steps of a ringing circuit follow its swing while it matters and
// grow again once it has died away. Fitted over its last four points, a
// swinging state holds the step to 0.07 radian of its swing: about w0 / 0.07
// points a second, and a drift of the trapezoid's turn of (w0 h)^3 / 12 a
// step, (0.07)^2 / 12 of the amplitude a radian, at most 2Q / e radians of
// it while the amplitude dies away: 3 % of the battery at Q 100, 0.06 % at
// Q 2. The hold stops once the swing is below a quarter of the error test's
// relative tolerance of the largest swing the state made (a coil's flux
// swings about nothing, so measured against itself it never would): at
// Q 100 on 0.1 H and 1000 uF, e^(-t / 2 s) falls to 0.0025 at 12 s; at Q 2
// within the first half second. Against the closed form above (ngspice at
// a relative tolerance of 1e-7 and steps of 10 us for Q 100, 0.1 ms for
// Q 2 agrees with it within 30 uV at the ticks), at every tick: within 4 %
// of the battery at Q 100, 1 % at Q 2; while ringing (Q 100, seconds 2 to
// 10) the steps per second within a tenth above w0 / 0.07; in the last
// second at most 100 points, the ticks' own and the steps that grow from
// them.
TEST_F(TransientTest, ARingingCircuitIsFollowedWhileItRingsAndLetGoOnceItDies)
{
    const double kVolts = 4.5;
    const double kFarads = 1000e-6;
    const double kHenries = 0.1;
    struct Case {
        double q;
        double tolerance; // of the battery
        int heldUntil;    // seconds
        int seconds;
    };
    const Case cases[] = {{100, 0.04, 10, 16}, {2, 0.01, 0, 3}};
    const double w0 = 1 / std::sqrt(kHenries * kFarads);
    const double heldPointsPerSecond = w0 / 0.07;
    for (const Case& c : cases) {
        const double ohms = std::sqrt(kHenries / kFarads) / c.q;
        SCOPED_TRACE(testing::Message() << "Q = " << c.q << ", " << ohms << " ohm");
        testsupport::Netlist net(mAnalyzer, "V1 a 0 4.5; R1 a b 1");
        net.SetValue("R1", ohms);
        net.AddModel("L1", records::Inductor(kHenries), {"b", "c"});
        net.AddModel("C1", records::Capacitor(kFarads), {"c", "0"});
        mAnalyzer.Rebuild();
        // Seconds of 15 ticks (1.005 s).
        const double kSecond = 15 * kTickMs / 1000.0;
        double worst = 0;
        double worstAt = 0;
        for (int s = 1; s <= c.seconds; ++s) {
            const uint64_t pointsBefore = mAnalyzer.GetAcceptedTimePoints();
            for (int tick = 0; tick < 15; ++tick) {
                Advance(kTickMs);
                ASSERT_TRUE(mAnalyzer.HasSolution());
                const double exact = SeriesRlcStepResponse(kVolts, ohms, kHenries, kFarads, Time());
                const double miss = std::fabs(net.V("c", "0") - exact);
                if (miss > worst) {
                    worst = miss;
                    worstAt = Time();
                }
            }
            const uint64_t points = mAnalyzer.GetAcceptedTimePoints() - pointsBefore;
            if (s >= 2 && s <= c.heldUntil) {
                EXPECT_GE(points, kSecond * heldPointsPerSecond) << "second " << s;
                EXPECT_LE(points, 1.1 * kSecond * heldPointsPerSecond) << "second " << s;
            }
            if (s == c.seconds) {
                EXPECT_LE(points, 100u) << "second " << s;
            }
        }
        EXPECT_LE(worst, c.tolerance * kVolts) << "at t = " << worstAt;
    }
}

// A coil charging a capacitor through a diode from a battery (with a
// resistor in series): the diode ends the swing at the coil's first
// current zero, and the capacitor holds the peak (a peak-hold). At the
// cut-off the steps must end where the current reached zero: carried on
// past it, the trapezoid went on charging the capacitor with the current
// the step started with, and the capacitor held 2 % of the battery too
// much. The reference is ngspice 39 far tighter than the lab:
//   V1 a 0 <V>; R1 a b <R>; L1 b c <L> ic=0; D1 c d dmod; C1 d 0 <C> ic=0
//   .model dmod d is=1e-14 n=1 cjo=1e-9 vj=1 m=0.5 fc=0.5 tt=0
//   .options reltol=1e-6 abstol=1e-15 vntol=1e-10 chgtol=1e-20 temp=27 tnom=27
//   .tran 1u 1.02 0 2u uic
// its nodes b, c and d sampled at the lab's ticks. Every cut-off falls
// before the first tick; after it the coil rings with the diode's 1 nF
// junction at 5 to 16 kHz, some volts at c, far faster than any step the
// lab takes and than the ticks it is read at: the reference for c is the
// mean of ngspice's waveform over the 20 ms round the tick, what a meter
// there shows. Every node within 1 % of the battery at every tick.
TEST_F(TransientTest, APeakHoldHoldsTheCapacitorAtItsFirstCurrentZero)
{
    struct Case {
        double volts;
        double ohms;
        double henries;
        double farads;
        // b, the mean of c and d at each tick.
        double reference[15][3];
    };
    const Case cases[] = {
        {4.5, 1, 0.1, 1000e-6,
            {{4.499953, 4.499682, 6.865059}, {4.499879, 4.500080, 6.865060}, {4.499997, 4.500278, 6.865059},
             {4.500098, 4.500130, 6.865060}, {4.499993, 4.499557, 6.865060}, {4.499956, 4.499779, 6.865059},
             {4.500002, 4.499587, 6.865059}, {4.500004, 4.500256, 6.865060}, {4.499987, 4.500122, 6.865060},
             {4.500001, 4.500095, 6.865060}, {4.500011, 4.500001, 6.865060}, {4.499997, 4.499964, 6.865060},
             {4.499997, 4.500021, 6.865060}, {4.500004, 4.500001, 6.865060}, {4.499998, 4.499987, 6.865060}}},
        {9, 2, 0.5, 220e-6,
            {{8.999564, 9.010150, 15.916563}, {8.999976, 8.994398, 15.916569}, {8.999669, 8.998395, 15.916560},
             {8.999828, 9.007023, 15.916563}, {8.999702, 9.000864, 15.916552}, {9.000227, 8.999782, 15.916558},
             {8.999811, 8.996299, 15.916548}, {8.999859, 8.998642, 15.916547}, {8.999817, 8.998659, 15.916554},
             {8.999955, 8.995506, 15.916556}, {8.999841, 8.998860, 15.916551}, {9.000134, 8.999068, 15.916551},
             {9.000044, 8.999411, 15.916552}, {9.000100, 8.999476, 15.916545}, {9.000035, 9.001314, 15.916550}}},
        {1.5, 0.5, 0.1, 470e-6,
            {{1.500002, 1.499690, 1.463768}, {1.500013, 1.499934, 1.463768}, {1.499989, 1.500015, 1.463769},
             {1.499990, 1.499994, 1.463768}, {1.500001, 1.499973, 1.463769}, {1.499997, 1.500046, 1.463768},
             {1.500006, 1.500023, 1.463768}, {1.500004, 1.499970, 1.463768}, {1.500003, 1.499958, 1.463768},
             {1.500003, 1.499969, 1.463768}, {1.500003, 1.499994, 1.463768}, {1.500002, 1.500018, 1.463768},
             {1.500001, 1.500031, 1.463768}, {1.499999, 1.500026, 1.463768}, {1.499999, 1.500012, 1.463768}}},
        {9, 1, 0.1, 100e-6,
            {{9.000355, 9.002267, 16.021441}, {9.000335, 8.999674, 16.021418}, {9.000138, 8.999641, 16.021433},
             {8.999801, 9.000016, 16.021414}, {9.000064, 9.001061, 16.021403}, {8.999877, 9.000056, 16.021409},
             {8.999911, 9.000082, 16.021409}, {8.999952, 8.999895, 16.021410}, {8.999970, 9.000219, 16.021405},
             {8.999968, 9.000099, 16.021406}, {8.999995, 8.999786, 16.021408}, {9.000015, 9.000094, 16.021406},
             {8.999987, 8.999981, 16.021407}, {9.000009, 8.999986, 16.021407}, {8.999995, 9.000040, 16.021406}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.volts << " V, " << c.ohms << " ohm, " << c.henries << " H, " << c.farads
                                        << " F");
        testsupport::Netlist net(mAnalyzer, "V1 a 0 1; R1 a b 1");
        net.SetValue("V1", c.volts);
        net.SetValue("R1", c.ohms);
        net.AddModel("L1", records::Inductor(c.henries), {"b", "c"});
        net.AddModel("D1", records::Diode(), {"c", "d"});
        net.AddModel("C1", records::Capacitor(c.farads), {"d", "0"});
        mAnalyzer.Rebuild();
        for (const auto& reference : c.reference) {
            Advance(kTickMs);
            ASSERT_TRUE(mAnalyzer.HasSolution());
            const double t = Time();
            EXPECT_NEAR(net.V("b", "0"), reference[0], 0.01 * c.volts) << "b at t = " << t;
            EXPECT_NEAR(net.V("c", "0"), reference[1], 0.01 * c.volts) << "c at t = " << t;
            EXPECT_NEAR(net.V("d", "0"), reference[2], 0.01 * c.volts) << "d at t = " << t;
        }
    }
}

TEST_F(TransientTest, StepsStartSmallAfterEveryTargetAndAtMostDouble)
{
    testsupport::Netlist net(mAnalyzer, "V1 a 0 10; R1 a b 1k");
    net.AddModel("C1", std::make_unique<StepRecordingCapacitor>(), {"b", "0"});
    auto* capacitor = net.As<StepRecordingCapacitor>("C1");
    mAnalyzer.Rebuild();
    // With the defaults the very first step is 1e-6 s and the first target 1e-4 s.
    ASSERT_FALSE(capacitor->steps.empty());
    EXPECT_DOUBLE_EQ(capacitor->steps.front().delta, 1e-6);
    EXPECT_EQ(Time(), 1e-4);

    for (int tick = 0; tick < 5; ++tick) {
        double target = Time();
        capacitor->steps.clear();
        Advance(kTickMs);
        ASSERT_FALSE(capacitor->steps.empty());
        // The first step from a target is at most a tenth of the way to the next.
        const auto& first = capacitor->steps.front();
        EXPECT_NEAR(first.start, target, 1e-12);
        EXPECT_LE(first.delta, 0.1 * (Time() - target) * (1 + 1e-9));
        for (size_t i = 1; i < capacitor->steps.size(); ++i)
            EXPECT_LE(capacitor->steps[i].delta, 2 * capacitor->steps[i - 1].delta * (1 + 1e-9));
    }
}

TEST_F(TransientTest, TheStepAfterAnAcceptedOneIsOneTheErrorTestPasses)
{
    // The error test's limit moves against the step it is computed at: taken
    // as the next step, it failed the test there, every other step. Here a
    // 10 x 10 grid of 100 ohm resistors with 100 uF from every node to the
    // rail, fed 6 V through 10 ohm: time constants from a millisecond to
    // seconds at once.
    constexpr int kSide = 10;
    testsupport::Netlist net(mAnalyzer, kGridFeed);
    AddGrid(net, kSide, "C", [](int row, int col) -> std::unique_ptr<CircuitModel> {
        if (row == 0 && col == 0)
            return std::make_unique<StepRecordingCapacitor>();
        return records::Capacitor(100e-6);
    });
    auto* capacitor = net.As<StepRecordingCapacitor>("Cn0_0");
    mAnalyzer.Rebuild();
    for (int tick = 0; tick < 15; ++tick)
        Advance(kTickMs);
    // Each attempt loads with its own start and step; a rejected attempt is
    // followed by one from the same start.
    int attempts = 0;
    int rejected = 0;
    const StepRecordingCapacitor::Step* last = nullptr;
    for (const auto& step : capacitor->steps) {
        if (last && step.start == last->start && step.delta == last->delta)
            continue;
        ++attempts;
        if (last && step.start == last->start)
            ++rejected;
        last = &step;
    }
    EXPECT_GT(attempts, 50);
    EXPECT_LE(rejected, attempts / 20) << rejected << " of " << attempts << " steps rejected";
}

// The 20 x 20 RC grid of the test above, 2 s at the lab's ticks: time
// constants from a millisecond (the feed) to seconds (the far corner), the
// fast ones long decayed while the slow ones still move. Second-order steps
// carry it: at most 170 accepted time points, and every diagonal node
// within 1 % of the battery of what ngspice gives at a tolerance 1e5 times
// tighter (RcGridReference.h).
TEST_F(TransientTest, ALargeRcGridTakesSecondOrderStepsAndFollowsTheReference)
{
    constexpr int kSide = rcgrid::kSide;
    testsupport::Netlist net(mAnalyzer, kGridFeed);
    AddGrid(net, kSide, "C", [](int, int) { return records::Capacitor(100e-6); });
    mAnalyzer.Rebuild();
    for (int tick = 0; tick < rcgrid::kTicks; ++tick) {
        Advance(kTickMs);
        ASSERT_TRUE(mAnalyzer.HasSolution()) << "tick " << tick;
        ASSERT_NEAR(Time(), (tick + 1) * kTickMs / 1000.0, 1e-9);
        for (int k = 0; k < kSide; ++k) {
            const double v = net.V(GridNode(k, k), "0");
            const double reference = rcgrid::kDiagonalVolts[tick][k];
            EXPECT_NEAR(v, reference, 0.06) << GridNode(k, k) << " at t = " << Time();
        }
    }
    EXPECT_LE(mAnalyzer.GetAcceptedTimePoints(), 170u);
}

TEST_F(TransientTest, AGridOfDiodesKeepsUpWithTheClock)
{
    // 6 V through 10 ohm into a 20 x 20 grid of 100 ohm resistors with a
    // diode from every node to the rail: the junctions (1 nF each) charge in
    // microseconds, and the steps that follow them are cut far below the
    // first one. The iteration at such a step must not fail in the pivot
    // order of the longer one, which froze the circuit at 1 us for good.
    constexpr int kSide = 20;
    testsupport::Netlist net(mAnalyzer, kGridFeed);
    AddGrid(net, kSide, "D", [](int, int) { return records::Diode(); });
    mAnalyzer.Rebuild();
    for (int tick = 0; tick < 15; ++tick) {
        Advance(kTickMs);
        ASSERT_TRUE(mAnalyzer.HasSolution()) << "tick " << tick;
    }
    EXPECT_NEAR(Time(), 15 * kTickMs / 1000.0, 1e-9);
    // The feed node sits at a diode's forward drop, the far corner below it.
    double feed = net.V("n0_0", "0");
    EXPECT_GT(feed, 0.5);
    EXPECT_LT(feed, 1.0);
    EXPECT_LT(net.V(GridNode(kSide - 1, kSide - 1), "0"), feed);
    // Once on, the junctions hold still: their charges must not keep the
    // steps short (rung by the trapezoid, they took some 25000 points here).
    EXPECT_LE(mAnalyzer.GetAcceptedTimePoints(), 200u);
}

// What the grids of the benchmarks cost the drawing loop: one second at
// the lab's ticks takes at most a tenth more time points than the
// benchmarks measured before the steps were cut at a diode's current zero
// (RC 88, 92, 89; diodes 92, 103, 98). Neither grid has a coil, so none of
// its states swings: the mixtures of decays of its junctions or capacitors
// fit roots that wander from point to point, and a swing detection that
// takes them for a ring holds the steps short for nothing (the 20 x 20
// diode grid took 122 points when only the rates of two fits were
// compared).
TEST_F(TransientTest, TheGridsTakeNoMoreTimePointsThanTheirBudget)
{
    struct Case {
        bool diodes;
        int side;
        uint64_t budget;
    };
    const Case cases[] = {{false, 3, 96}, {false, 10, 101}, {false, 20, 97},
                          {true, 3, 101}, {true, 10, 113},  {true, 20, 107}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.side << " x " << c.side << (c.diodes ? " diodes" : " capacitors"));
        testsupport::Netlist net(mAnalyzer, kGridFeed);
        AddGrid(net, c.side, "X", [&](int, int) -> std::unique_ptr<CircuitModel> {
            if (c.diodes)
                return records::Diode();
            return records::Capacitor(100e-6);
        });
        // The points of the rebuild's first steps count too, as in the
        // benchmarks.
        const uint64_t before = mAnalyzer.GetAcceptedTimePoints();
        mAnalyzer.Rebuild();
        for (int tick = 0; tick < 15; ++tick) {
            Advance(kTickMs);
            ASSERT_TRUE(mAnalyzer.HasSolution()) << "tick " << tick;
        }
        EXPECT_LE(mAnalyzer.GetAcceptedTimePoints() - before, c.budget);
    }
}

// Which states are fitted for a swing: those of the models that share a
// loop with a coil and a charge, a battery counting as one node (it holds
// its terminals a fixed voltage apart whatever the coil draws). The grids
// of the benchmarks, fitted, passed for a swing now and then and held the
// steps short (the 20 x 20 diode grid took 101 points, 91 unfitted).
TEST_F(TransientTest, OnlyTheStatesOfALoopWithACoilAndAChargeAreFittedForASwing)
{
    struct Case {
        const char* circuit;
        // The parts whose states may swing, then those whose may not.
        std::vector<std::string> ringing;
        std::vector<std::string> still;
    };
    const Case cases[] = {
        {"series RLC", {"L1", "C1"}, {}},
        {"RC and RL each across the battery", {}, {"C1", "L1"}},
        {"RC alone", {}, {"C1"}},
        {"coil, diode and capacitor in series (the peak-hold)", {"L1", "D1", "C1"}, {}},
        {"coil with a capacitor across it, fed through a resistor; an RC beside them", {"L1", "C1"}, {"C2"}},
        {"two coils in series with a resistor", {}, {"L1", "L2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.circuit);
        const std::string name = c.circuit;
        testsupport::Netlist net(mAnalyzer, "V1 a 0 4.5; R1 a b 10");
        if (name == "series RLC") {
            net.AddModel("L1", records::Inductor(0.1), {"b", "c"});
            net.AddModel("C1", records::Capacitor(1e-3), {"c", "0"});
        } else if (name == "RC and RL each across the battery") {
            net.AddModel("C1", records::Capacitor(1e-3), {"b", "0"});
            net.Add("R2 a d 10");
            net.AddModel("L1", records::Inductor(0.1), {"d", "0"});
        } else if (name == "RC alone") {
            net.AddModel("C1", records::Capacitor(1e-3), {"b", "0"});
        } else if (name == "coil, diode and capacitor in series (the peak-hold)") {
            net.AddModel("L1", records::Inductor(0.1), {"b", "c"});
            net.AddModel("D1", records::Diode(), {"c", "d"});
            net.AddModel("C1", records::Capacitor(1e-3), {"d", "0"});
        } else if (name == "coil with a capacitor across it, fed through a resistor; an RC beside them") {
            net.AddModel("L1", records::Inductor(0.1), {"b", "0"});
            net.AddModel("C1", records::Capacitor(1e-3), {"b", "0"});
            net.Add("R2 a d 10");
            net.AddModel("C2", records::Capacitor(1e-3), {"d", "0"});
        } else {
            net.AddModel("L1", records::Inductor(0.1), {"b", "c"});
            net.AddModel("L2", records::Inductor(0.1), {"c", "0"});
        }
        mAnalyzer.Rebuild();
        const auto mayRing = [&](const std::string& part) {
            std::vector<int32_t> states;
            net.Model(part)->AppendChargeStates(&states);
            EXPECT_FALSE(states.empty()) << part;
            return !states.empty() && mAnalyzer.MayRing(states.front());
        };
        for (const std::string& part : c.ringing)
            EXPECT_TRUE(mayRing(part)) << part;
        for (const std::string& part : c.still)
            EXPECT_FALSE(mayRing(part)) << part;
    }
}

// A charge state whose points the test writes, on one line of charge and
// current, i = -k (q - Q): a stiff state (k = 100 / s) decaying towards
// Q = 1 mC, its charge drifting by a nanocoulomb a second (settled) until
// `moveAt`, from then on by 0.1 C a second (moving). The model stamps 1 mS
// between its terminals; its state only feeds the choice of its formula.
// Each transient load notes its step's order and the formula the
// integration gave the state: its conductance over C / step, 1 for
// backward Euler (and for any first-order step), 2 for the trapezoid.
class ScriptedStiffState : public TwoTerminalTestModel {
public:
    explicit ScriptedStiffState(double moveAt) : TwoTerminalTestModel(1), mMoveAt(moveAt) {}
    void Setup(SMPmatrix* matrix, int32_t* stateCount) override
    {
        TwoTerminalTestModel::Setup(matrix, stateCount);
        mState = *stateCount;
        *stateCount += 2;
    }
    void AppendChargeStates(std::vector<int32_t>* entries) const override { entries->push_back(mState); }
    void Load(SCircuitState* state) override
    {
        StampConductance(1e-3);
        if (!(state->mode & (kModeTransient | kModeTransientOp)))
            return;
        const double t = state->time;
        const double drift = t < mMoveAt ? 1e-9 * (1 + t) : 1e-9 * (1 + mMoveAt) + 0.1 * (t - mMoveAt);
        double* now = state->states[0];
        now[mState] = kCharge + drift;
        if (state->mode & kModeTransient) {
            double conductance = 0;
            double current = 0;
            GetAnalyzer()->Integrate(conductance, current, kFarads, mState);
            loads.push_back({t, state->delta, state->order, conductance * state->delta / kFarads});
        }
        now[mState + 1] = -kStiffness * drift;
    }
    struct LoadNote {
        double time;
        double delta;
        int order;
        double formula;
    };
    std::vector<LoadNote> loads;

private:
    static constexpr double kCharge = 1e-3;
    static constexpr double kStiffness = 100;
    static constexpr double kFarads = 1e-6;
    double mMoveAt;
    int32_t mState = 0;
};

// Settled, the scripted state is damped at every second-order step that
// is longer than 0.75 / (2k) = 3.75 ms. Set moving within a tick, along its
// own decay, it stays damped to the end of the tick: taken back to the
// trapezoid it would start from a backward-Euler point, and hold the steps
// to 0.75 / k = 7.5 ms as a stiff state still moving does.
TEST_F(TransientTest, AStateOnceDampedStaysDampedWhileItIsStiff)
{
    const double tick = kTickMs / 1000.0;
    const double moveAt = 3.1 * tick;
    testsupport::Netlist net(mAnalyzer, "V1 a 0 10; R1 a b 1k");
    net.AddModel("X1", std::make_unique<ScriptedStiffState>(moveAt), {"b", "0"});
    auto* scripted = net.As<ScriptedStiffState>("X1");
    mAnalyzer.Rebuild();
    for (int i = 0; i < 4; ++i)
        Advance(kTickMs);
    ASSERT_TRUE(mAnalyzer.HasSolution());
    int damped = 0;
    int afterMoving = 0;
    for (const auto& load : scripted->loads) {
        if (load.order != 2)
            continue;
        if (load.time <= moveAt && load.formula == 1)
            ++damped;
        if (load.time > moveAt + 1e-9 && load.time <= 4 * tick + 1e-9) {
            SCOPED_TRACE(testing::Message() << "step to " << load.time);
            ++afterMoving;
            EXPECT_NEAR(load.formula, 1, 1e-9);
            EXPECT_GT(load.delta, 7.5e-3);
        }
    }
    EXPECT_GT(damped, 0);
    EXPECT_GT(afterMoving, 0);
}

// A diode that notes the start and step of every transient load: the loads
// of one attempt at a step are the iterations of its Newton solution.
class LoadRecordingDiode : public DiodeModel {
public:
    LoadRecordingDiode() : DiodeModel(records::Join({records::Value(0), records::Value(-1000), records::Value(1000),
                                                      records::Value(1)})
                                          .data())
    {
    }
    void Load(SCircuitState* state) override
    {
        if (state->mode & kModeTransient) {
            const double start = state->time - state->delta;
            if (attempts.empty() || attempts.back().start != start || attempts.back().delta != state->delta)
                attempts.push_back({start, state->delta, 0});
            ++attempts.back().loads;
        }
        DiodeModel::Load(state);
    }
    struct Attempt {
        double start;
        double delta;
        int loads;
    };
    std::vector<Attempt> attempts;
};

// The diode grid of the test above while its junctions switch on: a step
// whose iteration has not converged in a few loads is cut and taken again
// shorter instead of iterating on to the limit of 100 (the first
// second-order step took all 100 before it was cut). The grid then settles
// where ngspice puts its operating point (diode IS 1e-14 A, 27 C, 1 nF
// junctions, GMIN 1e-12 S), every diagonal node within 1 mV.
TEST_F(TransientTest, AStepOfTheDiodeGridIsCutWhenItsIterationRunsLong)
{
    constexpr int kSide = 20;
    const double kNgspiceDiagonal[kSide] = {0.8166218, 0.6113494, 0.5676256, 0.5446554, 0.5299159,
                                            0.5195448, 0.5118578, 0.5059755, 0.5013830, 0.4977529,
                                            0.4948644, 0.4925609, 0.4907271, 0.4892757, 0.4881392,
                                            0.4872648, 0.4866115, 0.4861478, 0.4858511, 0.4857065};
    testsupport::Netlist net(mAnalyzer, kGridFeed);
    AddGrid(net, kSide, "D", [](int row, int col) -> std::unique_ptr<CircuitModel> {
        if (row == 0 && col == 0)
            return std::make_unique<LoadRecordingDiode>();
        return records::Diode();
    });
    auto* diode = net.As<LoadRecordingDiode>("Dn0_0");
    mAnalyzer.Rebuild();
    for (int tick = 0; tick < 15; ++tick) {
        Advance(kTickMs);
        ASSERT_TRUE(mAnalyzer.HasSolution()) << "tick " << tick;
    }
    int most = 0;
    long loads = 0;
    for (const auto& attempt : diode->attempts) {
        most = std::max(most, attempt.loads);
        loads += attempt.loads;
    }
    EXPECT_LE(most, 20) << "loads of one attempt";
    // Few loads a time point on the whole.
    EXPECT_LE(loads, 5 * static_cast<long>(mAnalyzer.GetAcceptedTimePoints()))
        << loads << " loads for " << mAnalyzer.GetAcceptedTimePoints() << " time points";
    for (int k = 0; k < kSide; ++k)
        EXPECT_NEAR(net.V(GridNode(k, k), "0"), kNgspiceDiagonal[k], 1e-3) << GridNode(k, k);
}

// A conducting junction's turn-off (DiodeModel::Truncate), from the
// junction currents the test writes at the step's three points (the point
// before the start, the start, the end): the attempt from the start, h long,
// is cut where the falling current reached zero, extrapolated from its last
// two points; halved when the current was still rising at the start, as it
// then turned within the step; not cut when the mean current it adds past
// the zero (half the start's current over the rest of the step) stays
// within the error test's relative tolerance (1 %) of the largest current
// the junction carried (10 mA here), nor where what is left of a
// conduction is below that tolerance. Every reversal of a conducting
// junction asks for a first-order step next, cut or not: after the turn-off
// of a peak-hold the coil rings with the junction far faster than the
// steps, reversing its current again and again within the tolerance, and
// only the first-order steps let that ring die (asked at the cuts alone,
// the peak-hold of 9 V, 2 ohm, 0.5 H and 220 uF read 2.33 V between coil
// and diode at the first tick, against the 9.01 V of ngspice's mean). The
// charge stays put, so the error test allows steps of seconds.
TEST_F(TransientTest, ADiodesTurnOffCutsTheStepWhereItsCurrentReachedZero)
{
    constexpr double kNone = 0; // no cut
    struct Case {
        const char* what;
        double before;    // amperes, at the point before the start
        double start;     // at the start
        double end;       // at the end of the attempt
        double previous;  // seconds, the step before
        double h;         // the attempt
        double cut;       // the step it is cut to, or kNone
        bool restart;     // the next step asked at the first order
    };
    const Case cases[] = {
        {"falling, zero within the step", 2e-3, 1e-3, -0.5e-3, 0.5e-3, 1e-3, 0.5e-3, true},
        {"falling, zero within the step, the excess within the tolerance", 0.6e-3, 0.3e-3, -0.1e-3, 0.5e-3, 1e-3,
         kNone, true},
        {"still rising, turned within the step", 0.5e-3, 1e-3, -0.5e-3, 0.5e-3, 1e-3, 0.5e-3, true},
        {"still rising, the excess within the tolerance", 0.1e-3, 0.15e-3, -0.1e-3, 0.5e-3, 1e-3, kNone, true},
        {"falling, zero past the step's end by the extrapolation", 2e-3, 1e-3, -0.1e-3, 1e-3, 0.5e-3, kNone, true},
        {"a leftover below the floor", 0.1e-3, 0.05e-3, -0.05e-3, 0.5e-3, 1e-3, kNone, false},
        {"still conducting at the end", 2e-3, 1e-3, 0.1e-3, 0.5e-3, 1e-3, kNone, false},
        {"off all along", -1e-12, -1e-12, -1e-12, 0.5e-3, 1e-3, kNone, false},
    };
    constexpr double kLargest = 10e-3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::Netlist net(mAnalyzer, "V1 a 0 1; R1 a b 1k");
        net.AddModel("D1", records::Diode(), {"b", "0"});
        auto* diode = net.As<DiodeModel>("D1");
        mAnalyzer.Rebuild();
        ASSERT_FALSE(mAnalyzer.IsOrderRestartAsked());
        std::vector<int32_t> charges;
        diode->AppendChargeStates(&charges);
        ASSERT_EQ(charges.size(), 1u);
        const int32_t base = charges.front() - DiodeModel::kCharge;
        SCircuitState* ckt = State();
        ckt->order = 1;
        for (int k = 0; k < 4; ++k) {
            ckt->states[k][base + DiodeModel::kCharge] = 1e-9;
            ckt->states[k][base + DiodeModel::kChargeCurrent] = 0;
        }
        const auto current = [&](int k) -> double& { return ckt->states[k][base + DiodeModel::kCurrent]; };
        // An accepted point at the largest current, the junction conducting on.
        current(1) = kLargest;
        current(0) = kLargest;
        double step = 1e10;
        diode->Truncate(&step);
        ASSERT_GT(step, 1.0);
        current(2) = c.before;
        current(1) = c.start;
        current(0) = c.end;
        ckt->delta = c.h;
        ckt->deltaOld[0] = c.h;
        ckt->deltaOld[1] = c.previous;
        step = 1e10;
        diode->Truncate(&step);
        if (c.cut == kNone)
            EXPECT_GT(step, 1.0);
        else
            EXPECT_NEAR(step, c.cut, 1e-12);
        EXPECT_EQ(mAnalyzer.IsOrderRestartAsked(), c.restart);
    }
}

TEST_F(TransientTest, APauseIsSkippedNotReplayed)
{
    testsupport::Netlist net(mAnalyzer, "V1 a 0 10; R1 a b 1k");
    net.AddModel("C1", records::Capacitor(1e-3), {"b", "0"}); // tau = 1 s
    mAnalyzer.Rebuild();
    Follow(3, [&] { return net.V("b", "0"); }, [&](double t) { return 10 * (1 - std::exp(-t)); }, 0.1);
    double before = Time();
    double vBefore = net.V("b", "0");

    // Ten seconds away from the lab: the next tick moves on by one period.
    Advance(10000);
    EXPECT_NEAR(Time(), before + 4.0 / 60.0, 1e-9);
    EXPECT_NEAR(net.V("b", "0"), 10 - (10 - vBefore) * std::exp(-4.0 / 60.0), 0.05);
    // And the ticks after it follow the wall clock again.
    double resumed = Time();
    Advance(kTickMs);
    EXPECT_NEAR(Time(), resumed + kTickMs / 1000.0, 1e-9);
}

TEST_F(TransientTest, GearCoefficientsForEqualAndUnequalSteps)
{
    SCircuitState* s = State();
    const double h = 1e-3;
    s->integrationMethod = kGear;

    s->order = 1;
    s->delta = h;
    s->deltaOld[0] = h;
    mAnalyzer.ComputeIntegrationCoefficients();
    EXPECT_NEAR(s->integrationCoefficients[0], 1 / h, 1e-9 / h);
    EXPECT_NEAR(s->integrationCoefficients[1], -1 / h, 1e-9 / h);

    s->order = 2;
    s->deltaOld[1] = h;
    mAnalyzer.ComputeIntegrationCoefficients();
    EXPECT_NEAR(s->integrationCoefficients[0], 1.5 / h, 1e-9 / h);
    EXPECT_NEAR(s->integrationCoefficients[1], -2 / h, 1e-9 / h);
    EXPECT_NEAR(s->integrationCoefficients[2], 0.5 / h, 1e-9 / h);
    EXPECT_EQ(s->integrationCoefficients[3], 0);

    // The step before was twice as long: the variable-step second-order
    // formula, (1 + 2w)/(1 + w)/h with w = 1/2, and its partners.
    s->deltaOld[1] = 2 * h;
    mAnalyzer.ComputeIntegrationCoefficients();
    EXPECT_NEAR(s->integrationCoefficients[0], 4.0 / 3.0 / h, 1e-9 / h);
    EXPECT_NEAR(s->integrationCoefficients[1], -1.5 / h, 1e-9 / h);
    EXPECT_NEAR(s->integrationCoefficients[2], 1.0 / 6.0 / h, 1e-9 / h);

    // Trapezoidal, order 2.
    s->integrationMethod = kTrapezoidal;
    mAnalyzer.ComputeIntegrationCoefficients();
    EXPECT_NEAR(s->integrationCoefficients[0], 2 / h, 1e-9 / h);
    EXPECT_EQ(s->integrationCoefficients[1], 1);
}

TEST_F(TransientTest, OrderOneTruncationLimitIsNotARoot)
{
    SCircuitState* s = State();
    std::vector<double> v0(2), v1(2), v2(2), v3(2);
    s->states[0] = v0.data();
    s->states[1] = v1.data();
    s->states[2] = v2.data();
    s->states[3] = v3.data();
    s->order = 1;
    s->delta = 1e-3;
    s->deltaOld[0] = 1e-3;
    s->deltaOld[1] = 1e-3;
    // Charges 3, 2, 0 at the last three points; currents 1e-3 and 2e-3.
    v0 = {3e-6, 1e-3};
    v1 = {2e-6, 2e-3};
    v2 = {0, 0};
    double tol = MaxOf(1e-12 + 0.01 * 2e-3, 0.01 * 3e-6 / 1e-3);
    // Second divided difference of the charges: ((3-2)/h - (2-0)/h) / 2h.
    double diff = ((1e-6 / 1e-3) - (2e-6 / 1e-3)) / 2e-3;
    double step = 1;
    mAnalyzer.TruncationError(0, step);
    EXPECT_NEAR(step, s->truncationTol * tol / (0.5 * std::fabs(diff)), 1e-12);
    for (double*& vector : s->states)
        vector = nullptr;
}

TEST_F(TransientTest, OrderTwoTruncationLimitIsARootOfTheThirdDividedDifference)
{
    // Charges on the cubic q(t) = 1e3 t^3 + t at t = 3.5, 2.5, 0.5 and 0 ms
    // (unequal steps of 1, 2 and 0.5 ms back from the present point). The
    // third divided difference of a cubic is its leading coefficient, 1e3,
    // whatever the spacing; the order-2 Gear error factor is 2/9.
    SCircuitState* s = State();
    auto q = [](double t) { return 1e3 * t * t * t + t; };
    std::vector<double> v0 = {q(3.5e-3), 1e-3}, v1 = {q(2.5e-3), 2e-3}, v2 = {q(0.5e-3), 0}, v3 = {q(0), 0};
    s->states[0] = v0.data();
    s->states[1] = v1.data();
    s->states[2] = v2.data();
    s->states[3] = v3.data();
    s->integrationMethod = kGear;
    s->order = 2;
    s->delta = 1e-3;
    s->deltaOld[0] = 1e-3;
    s->deltaOld[1] = 2e-3;
    s->deltaOld[2] = 0.5e-3;
    // Here the charge tolerance is the larger: 1 % of the larger charge per step.
    double tol = MaxOf(1e-12 + 0.01 * 2e-3, 0.01 * q(3.5e-3) / 1e-3);
    double expected = std::sqrt(s->truncationTol * tol / (2.0 / 9.0 * 1e3));

    double step = 1;
    mAnalyzer.TruncationError(0, step);
    EXPECT_NEAR(step, expected, 1e-8 * expected);
    // A candidate already below the limit is kept.
    step = expected / 2;
    mAnalyzer.TruncationError(0, step);
    EXPECT_EQ(step, expected / 2);
    for (double*& vector : s->states)
        vector = nullptr;
}

TEST_F(TransientTest, Breakpoints)
{
    SCircuitState* s = State();
    s->minBreakpointGap = 5e-5;
    auto set = [&](std::vector<double> list) {
        FreeAndNull(s->breakpoints);
        AllocDoubles(s->breakpoints, static_cast<int32_t>(list.size()));
        for (size_t i = 0; i < list.size(); ++i)
            s->breakpoints[i] = list[i];
        s->breakpointCount = static_cast<int32_t>(list.size());
    };
    auto list = [&] { return std::vector<double>(s->breakpoints, s->breakpoints + s->breakpointCount); };

    struct Case {
        std::vector<double> before;
        double time;
        std::vector<double> after;
    } cases[] = {
        {{0, 1e10}, 0.5, {0, 0.5, 1e10}},
        {{0, 0.5, 1e10}, 0.49998, {0, 0.49998, 1e10}},  // just before one: replaces it
        {{0, 0.5, 1e10}, 0.50002, {0, 0.5, 1e10}},      // just after one: ignored
        {{0.2, 0.5, 1e10}, 0.1, {0.1, 0.2, 0.5, 1e10}}, // before the first: at the front
        {{0, 1}, 2, {0, 1, 2}},                         // after the last
        {{0, 1}, 1.00001, {0, 1}},
    };
    for (const Case& c : cases) {
        set(c.before);
        mAnalyzer.SetBreakpoint(c.time);
        EXPECT_EQ(list(), c.after) << c.time;
    }

    s->finalTime = 1e10;
    set({0.3, 1e10});
    mAnalyzer.ClearBreakpoint();
    EXPECT_EQ(list(), (std::vector<double>{1e10, 1e10}));
    set({0.1, 0.3, 1e10});
    mAnalyzer.ClearBreakpoint();
    EXPECT_EQ(list(), (std::vector<double>{0.3, 1e10}));
}

// A reactive test model that conducts 1 mS and whose iteration never
// converges while the step is longer than `maxGoodStep`; with `demand` it
// asks the step control for steps no longer than that.
class AwkwardModel : public TwoTerminalTestModel {
public:
    AwkwardModel(double maxGoodStep, double demand)
        : TwoTerminalTestModel(1), mMaxGoodStep(maxGoodStep), mDemand(demand)
    {
    }
    void Load(SCircuitState* state) override
    {
        ++loads;
        // A load that costs wall-clock time: the stepped clock moves
        // `mCostMs` every `mCostLoads` loads.
        if (mClock != nullptr && loads % mCostLoads == 0)
            mClock->Advance(mCostMs);
        StampConductance(1e-3);
        // The first load of every attempt at a step predicts.
        const bool transient = (state->mode & kModeTransient) != 0;
        if (state->mode & (kModeInitPredict | kModeInitTransient)) {
            mFailingAttempt = mFailEveryOther && !mFailingAttempt;
            if (transient)
                attempts.push_back({state->time - state->delta, state->delta, 0});
        }
        if (transient && !attempts.empty())
            ++attempts.back().loads;
        const bool converging = attempts.empty() || attempts.back().loads >= mLoadsToConverge;
        if (transient && (state->delta > mMaxGoodStep || mFailingAttempt || !converging)) {
            state->nonConvergenceCount += 1;
            state->troubleElement = this;
        }
    }
    void Truncate(double* step) override
    {
        if (mDemand > 0 && *step > mDemand)
            *step = mDemand;
        if (mRejectAll)
            *step = MinOf(*step, 0.5 * GetCircuitState()->delta);
    }

    void SetMaxGoodStep(double step) { mMaxGoodStep = step; }
    // Every second attempt at a step fails to converge, whatever its size.
    void SetFailEveryOther(bool fail) { mFailEveryOther = fail; }
    // Every attempt at a step converges at its n-th load, not before (n is
    // at least 2: the iteration's first load never converges).
    void SetLoadsToConverge(int n) { mLoadsToConverge = n; }
    // Every step's error estimate asks for half the step: each step is
    // rejected until it is down to the smallest one.
    void SetRejectAll(bool reject) { mRejectAll = reject; }
    void SetLoadCost(platform::SteppedClock* clock, long loads, uint64_t ms = 1)
    {
        mClock = clock;
        mCostLoads = loads;
        mCostMs = ms;
    }

    long loads = 0;
    // Every attempt at a transient step: where it started, how long it
    // was and how many loads its iteration took.
    struct Attempt {
        double start;
        double delta;
        int loads;
    };
    std::vector<Attempt> attempts;

private:
    int mLoadsToConverge = 0;
    bool mFailEveryOther = false;
    bool mFailingAttempt = false;
    bool mRejectAll = false;
    platform::SteppedClock* mClock = nullptr;
    long mCostLoads = 1;
    uint64_t mCostMs = 1;
    double mMaxGoodStep;
    double mDemand;
};

// The time-bound tests' circuit, on a source driving node b through a
// resistor: 100 uF from b to ground, and across it an awkward model that
// converges at any step up to a second and asks for none.
AwkwardModel* AddAwkwardCharge(testsupport::Netlist& net)
{
    net.AddModel("C1", records::Capacitor(100e-6), {"b", "0"});
    net.AddModel("X1", std::make_unique<AwkwardModel>(1, 0), {"b", "0"});
    return net.As<AwkwardModel>("X1");
}

TEST_F(TransientTest, FailingStepsAreRetriedShorter)
{
    // Steps longer than 1 ms never converge: the analysis must cut them and
    // still reach every tick target.
    testsupport::Netlist net(mAnalyzer, "V1 a 0 10; R1 a b 1k");
    net.AddModel("C1", records::Capacitor(100e-6), {"b", "0"});
    net.AddModel("X1", std::make_unique<AwkwardModel>(1e-3, 0), {"b", "0"});
    mAnalyzer.Rebuild();
    ASSERT_TRUE(mAnalyzer.HasSolution());
    // With 1 mS in parallel: tau = (1k || 1k) x 100u = 50 ms, final 5 V.
    Follow(6, [&] { return net.V("b", "0"); }, [&](double t) { return 5 * (1 - std::exp(-t / 0.05)); }, 0.1);
    EXPECT_NEAR(Time(), 6 * kTickMs / 1000.0, 1e-9);
}

// A time point's iteration is given 15 loads before its step is cut: the
// first step of a grid of diodes switching on from rest takes 11 to 14,
// and cut short of that it cost the small grids several steps more; the
// iterations that run on past 15 cost more than the cut and the shorter
// steps that follow it. A model whose every attempt at a step converges at
// its n-th load: at 15 every step converges as it was planned, at 16 none
// does, and each attempt is cut after its 15th load and taken again eight
// times shorter from the same point.
TEST_F(TransientTest, ATimePointIsGivenFifteenLoadsBeforeItsStepIsCut)
{
    constexpr int kLimit = 15;
    struct Case {
        int loadsToConverge;
        bool converges;
    };
    const Case cases[] = {{2, true}, {kLimit - 1, true}, {kLimit, true}, {kLimit + 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "converging at load " << c.loadsToConverge);
        testsupport::Netlist net(mAnalyzer, "V1 a 0 10; R1 a b 1k");
        AwkwardModel* awkward = AddAwkwardCharge(net);
        awkward->SetLoadsToConverge(c.loadsToConverge);
        mAnalyzer.Rebuild();
        const auto& attempts = awkward->attempts;
        ASSERT_GE(attempts.size(), 2u);
        if (c.converges) {
            EXPECT_TRUE(mAnalyzer.HasSolution());
            EXPECT_EQ(Time(), State()->startTarget);
            // No step was taken again after its iteration: each attempt
            // starts where the one before it ended.
            for (size_t i = 0; i < attempts.size(); ++i) {
                EXPECT_EQ(attempts[i].loads, c.loadsToConverge) << "attempt " << i;
                if (i > 0) {
                    EXPECT_DOUBLE_EQ(attempts[i].start, attempts[i - 1].start + attempts[i - 1].delta)
                        << "attempt " << i;
                }
            }
        } else {
            EXPECT_FALSE(mAnalyzer.HasSolution());
            EXPECT_EQ(attempts[0].loads, kLimit);
            EXPECT_EQ(attempts[1].loads, kLimit);
            EXPECT_EQ(attempts[1].start, attempts[0].start);
            EXPECT_DOUBLE_EQ(attempts[1].delta, attempts[0].delta / 8);
        }
    }
}

TEST_F(TransientTest, ACircuitThatNeverConvergesReturnsWithinItsBound)
{
    testsupport::Netlist net(mAnalyzer, "V1 a 0 10; R1 a b 1k");
    net.AddModel("X1", std::make_unique<AwkwardModel>(0, 0), {"b", "0"});
    auto* awkward = net.As<AwkwardModel>("X1");
    mAnalyzer.Rebuild();
    EXPECT_FALSE(mAnalyzer.HasSolution());
    EXPECT_EQ(mOwner.solutions, 0);
    EXPECT_EQ(Time(), 0);
    long afterRebuild = awkward->loads;
    EXPECT_LT(afterRebuild, 2000);

    // Each tick tries again and gives up again; time stays where it was.
    for (int i = 0; i < 3; ++i)
        Advance(kTickMs);
    EXPECT_EQ(Time(), 0);
    EXPECT_EQ(mOwner.solutions, 0);
    EXPECT_LT(awkward->loads - afterRebuild, 3 * 2000);
}

TEST_F(TransientTest, AStiffCircuitDoesAtMostABoundedAmountOfWorkPerTick)
{
    // The model asks for 1 us steps: catching up with one tick would take
    // 67000 of them. One tick does a bounded share and the next goes on.
    testsupport::Netlist net(mAnalyzer, "V1 a 0 10; R1 a b 1k");
    net.AddModel("X1", std::make_unique<AwkwardModel>(1, 1e-6), {"b", "0"});
    auto* awkward = net.As<AwkwardModel>("X1");
    mAnalyzer.Rebuild();
    ASSERT_TRUE(mAnalyzer.HasSolution());
    long before = awkward->loads;
    Advance(kTickMs);
    long perTick = awkward->loads - before;
    EXPECT_LT(perTick, 60000);
    double reached = Time();
    EXPECT_GT(reached, 1e-4);
    EXPECT_LT(reached, kTickMs / 1000.0);
    EXPECT_TRUE(net.Check("V(b)=5", 1e-6));
    Advance(kTickMs);
    EXPECT_GT(Time(), reached);
}

TEST_F(TransientTest, ATickWhoseStepsKeepFailingStopsAtItsTimeBound)
{
    // The circuit runs normally for a while, then the model stops converging
    // while every load costs 2 ms: each attempt at a step (the iteration's
    // limit of loads) costs twice that limit in ms, and a tick may spend
    // 50 ms. Cut by 8 at every failure, the step needs seven or more
    // attempts to fall below the smallest step; the tick must stop at its
    // bound well before that, at most one attempt past it.
    testsupport::Netlist net(mAnalyzer, "V1 a 0 10; R1 a b 1k");
    AwkwardModel* awkward = AddAwkwardCharge(net);
    mAnalyzer.Rebuild();
    for (int i = 0; i < 3; ++i)
        Advance(kTickMs);
    ASSERT_TRUE(mAnalyzer.HasSolution());
    const double reached = Time();
    const double vBefore = net.V("b", "0");
    const int solutions = mOwner.solutions;

    awkward->SetMaxGoodStep(0);
    awkward->SetLoadCost(&mClock, 1, 2);
    const uint64_t attemptMs = 2 * static_cast<uint64_t>(State()->transientIterationLimit);
    const long loadsBefore = awkward->loads;
    const uint64_t spent = TickOverrun();
    EXPECT_GE(spent, 50u);
    EXPECT_LE(spent, 50u + attemptMs);
    EXPECT_LE(awkward->loads - loadsBefore, 400);
    // Nothing was reached: no solution, time and values where they were.
    EXPECT_EQ(mOwner.solutions, solutions);
    EXPECT_EQ(Time(), reached);
    EXPECT_EQ(net.V("b", "0"), vBefore);

    // The model converges again: the next ticks go on from there and catch
    // up with the wall clock.
    awkward->SetMaxGoodStep(1);
    awkward->SetLoadCost(nullptr, 1, 0);
    Advance(kTickMs);
    Advance(kTickMs);
    EXPECT_GT(mOwner.solutions, solutions);
    EXPECT_GT(Time(), reached);
    EXPECT_NEAR(Time(), (mClock.Milliseconds() - 1000) / 1000.0, 1e-9);
}

TEST_F(TransientTest, RejectedStepsCountAgainstTheTimeBoundToo)
{
    // Every step converges but is rejected by its error estimate, halving
    // down from about a millisecond to the smallest step: some twenty
    // attempts of 2 ms a load. The tick stops at its 50 ms.
    testsupport::Netlist net(mAnalyzer, "V1 a 0 10; R1 a b 1k");
    AwkwardModel* awkward = AddAwkwardCharge(net);
    mAnalyzer.Rebuild();
    Advance(kTickMs);
    ASSERT_TRUE(mAnalyzer.HasSolution());

    awkward->SetRejectAll(true);
    awkward->SetLoadCost(&mClock, 1, 2);
    const long loadsBefore = awkward->loads;
    const uint64_t spent = TickOverrun();
    EXPECT_GE(spent, 50u);
    // One attempt past the bound at most: a few loads.
    EXPECT_LE(spent, 50u + 10u);
    EXPECT_LE(awkward->loads - loadsBefore, 30);
}

TEST_F(TransientTest, ATickThatRunsOutOfTimeInARetryDeliversWhatItReached)
{
    // Every second attempt at a step fails (the iteration's limit of loads,
    // 2 ms each); the others converge at once (2 loads). The tick's time
    // runs out in one of the failing attempts, after several accepted
    // steps: those steps are a solution, and the tick delivers it instead
    // of nothing.
    testsupport::Netlist net(mAnalyzer, "V1 a 0 10; R1 a b 1k");
    AwkwardModel* awkward = AddAwkwardCharge(net);
    mAnalyzer.Rebuild();
    Advance(kTickMs);
    ASSERT_TRUE(mAnalyzer.HasSolution());
    const double reached = Time();
    const int solutions = mOwner.solutions;

    awkward->SetFailEveryOther(true);
    awkward->SetLoadCost(&mClock, 1, 2);
    const uint64_t attemptMs = 2 * static_cast<uint64_t>(State()->transientIterationLimit);
    const uint64_t spent = TickOverrun();
    EXPECT_GE(spent, 50u);
    EXPECT_LE(spent, 50u + attemptMs);
    EXPECT_EQ(mOwner.solutions, solutions + 1);
    EXPECT_GT(Time(), reached);
    EXPECT_LT(Time(), reached + kTickMs / 1000.0);
    // The values delivered are those of the time reached: with 1 mS in
    // parallel, tau = (1k || 1k) x 100u = 50 ms toward 5 V.
    EXPECT_NEAR(net.V("b", "0"), 5 * (1 - std::exp(-Time() / 0.05)), 0.1);
}

TEST_F(TransientTest, ADiodeChargesACapacitorAndKeepsItCharged)
{
    // 5 V through 1k and a diode into 100 uF. The capacitor voltage y obeys
    // C dy/dt = I, where I = (5 - vd - y) / 1k is also the junction current
    // at vd.
    testsupport::Netlist net(mAnalyzer, "V1 a 0 5; R1 a b 1k");
    net.AddModel("D1", records::Diode(), {"b", "c"});
    net.AddModel("C1", records::Capacitor(100e-6), {"c", "0"});
    mAnalyzer.Rebuild();
    auto current = [](double y) {
        double vd = laws::Bisect([y](double v) { return (5 - v - y) / 1000 - laws::JunctionCurrent(v); }, -1, 1);
        return (5 - vd - y) / 1000;
    };
    FollowOde(15, [&] { return net.V("c", "0"); }, [&](double y) { return current(y) / 100e-6; }, 0, 0.03);
    double charged = net.V("c", "0");
    EXPECT_GT(charged, 3.5);

    // The battery drops to 0 V: the diode blocks, so the capacitor holds its
    // charge (leakage below 1e-11 A) and the diode sees it in reverse.
    net.SetValue("V1", 0);
    mAnalyzer.Rebuild();
    for (int i = 0; i < 15; ++i)
        Advance(kTickMs);
    ASSERT_TRUE(mAnalyzer.HasSolution());
    EXPECT_NEAR(net.V("c", "0"), charged, 1e-3);
    EXPECT_NEAR(net.V("b", "c"), -charged, 1e-3);
    EXPECT_LT(net.I("R1"), 1e-9);
}

TEST_F(TransientTest, AReverseBiasedDiodeChargesItsJunctionThroughALargeResistor)
{
    // -5 V through 250 Mohm onto the anode. The junction's depletion charge
    // Q(v) = 2 CJO (1 - sqrt(1 - v)) is all that holds the voltage back:
    // C(v) dv/dt = (-5 - v) / R - I(v), with C(v) = CJO / sqrt(1 - v), a
    // time constant of 0.1 to 0.25 s.
    const double r = 250e6;
    testsupport::Netlist net(mAnalyzer, "V1 a 0 -5; R1 a b 250meg");
    net.AddModel("D1", records::Diode(), {"b", "0"});
    mAnalyzer.Rebuild();
    auto slope = [r](double v) { return ((-5 - v) / r - laws::JunctionCurrent(v)) / laws::DepletionCapacitance(v); };
    FollowOde(15, [&] { return net.V("b", "0"); }, slope, 0, 0.02);
    // Settled: what is left is the drop of the leakage across the resistor.
    EXPECT_LT(net.V("b", "0"), -4.9);
}

TEST_F(TransientTest, AJfetGateChargesThroughBothJunctions)
{
    // Drain and source held at 0 V, the gate driven from -5 V through
    // 250 Mohm: both gate junctions see the gate voltage, so the gate is
    // held back by twice the depletion charge of one junction, and the
    // charging current divides equally between drain and source.
    const double r = 250e6;
    testsupport::Netlist net(mAnalyzer, "V1 a 0 -5; R1 a g 250meg; Vd d 0 0");
    net.AddModel("J1", records::Jfet(), {"d", "g", "0"});
    mAnalyzer.Rebuild();
    auto slope = [r](double v) {
        return ((-5 - v) / r - 2 * laws::JunctionCurrent(v)) / (2 * laws::DepletionCapacitance(v));
    };
    auto halfToTheDrain = [&] {
        double gate = net.I("R1");
        EXPECT_NEAR(std::fabs(net.I("Vd")), gate / 2, 0.02 * gate + 1e-12) << "at t = " << Time();
    };
    FollowOde(15, [&] { return net.V("g", "0"); }, slope, 0, 0.02, halfToTheDrain);
    EXPECT_LT(net.V("g", "0"), -4.8);
}

} // namespace
