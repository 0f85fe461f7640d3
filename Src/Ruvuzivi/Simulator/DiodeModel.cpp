// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Simulator/DiodeModel.h"

#include <cmath>

#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"
#include "Ruvuzivi/Simulator/ModelTerminals.h"
#include "Ruvuzivi/Simulator/ValueText.h"
#include "Ruvuzivi/Spice/SMPmatrix.h"

namespace {

constexpr double kSaturationCurrent = 1e-14;

} // namespace

DiodeModel::DiodeModel(const uint8_t* record)
    : CircuitModel(1), mConnector1(nullptr), mConnector2(nullptr)
{
    double seriesResistance = DecodePartValue(record);
    mLowerVoltageLimit = DecodePartValue(record + 4);
    mMaximumCurrent = DecodePartValue(record + 8);
    mTimeLimit = DecodePartValue(record + 12);

    mSeriesConductance = seriesResistance != 0 ? 1 / seriesResistance : 0;
    mSaturationCurrent = kSaturationCurrent;
    mJunctionPotential = mVJ;
    mJunctionCapacitance = mCJO;
    double vte = mN * mTemperature * kBoltzmannOverCharge;
    mCriticalVoltage = JunctionCriticalVoltage(vte, mSaturationCurrent);
    mDepletionThreshold = mFC * mVJ;
    mF1 = mVJ * (1 - std::exp((1 - mM) * std::log(1 - mFC))) / (1 - mM);
    mF2 = std::exp((1 + mM) * std::log(1 - mFC));
    mF3 = 1 - mFC * (1 + mM);

    if (seriesResistance != 0)
        mInternalNode = new CircuitNode(kVoltageNode);
    mConnector1 = new CircuitModelConnector(this);
    mConnector2 = new CircuitModelConnector(this);
}

DiodeModel::~DiodeModel()
{
    // The internal node must leave the analyzer before it is deleted.
    DetachFromAnalyzer();
    delete mInternalNode;
}

void DiodeModel::Attached(CircuitAnalyzer* analyzer)
{
    if (mInternalNode != nullptr)
        AttachInternalNode(mInternalNode, analyzer);
}

void DiodeModel::Detached()
{
    // An overload's clock stops when the part leaves the board.
    mOverloadStart = -1;
    if (mInternalNode != nullptr)
        DetachInternalNode(mInternalNode);
}

void DiodeModel::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    JoinNumberedTerminal({mConnector1, mConnector2}, node, terminal);
}

void DiodeModel::DisconnectTerminal(CircuitNode* node) { LeaveFirstTerminal({mConnector1, mConnector2}, node); }

void DiodeModel::Setup(SMPmatrix* matrix, int32_t* stateCount)
{
    mAnodeEquation = TerminalEquation(mConnector1);
    mCathodeEquation = TerminalEquation(mConnector2);
    mInnerEquation = InnerEquation(mInternalNode, mAnodeEquation);
    mStateIndex = *stateCount;
    *stateCount += kStateCount;
    mAnodeInner = SMPmakeElt(matrix, mAnodeEquation, mInnerEquation);
    mCathodeInner = SMPmakeElt(matrix, mCathodeEquation, mInnerEquation);
    mInnerAnode = SMPmakeElt(matrix, mInnerEquation, mAnodeEquation);
    mInnerCathode = SMPmakeElt(matrix, mInnerEquation, mCathodeEquation);
    mAnodeAnode = SMPmakeElt(matrix, mAnodeEquation, mAnodeEquation);
    mCathodeCathode = SMPmakeElt(matrix, mCathodeEquation, mCathodeEquation);
    mInnerInner = SMPmakeElt(matrix, mInnerEquation, mInnerEquation);
}

void DiodeModel::SetInitialConditions(SCircuitState* state)
{
    mInitialVoltage = state->solution[mAnodeEquation] - state->solution[mCathodeEquation];
    mLargestCurrent = 0;
}

double DiodeModel::PredictState(const SCircuitState* state, int32_t entry) const
{
    double x = state->delta / state->deltaOld[1];
    return (1 + x) * state->states[1][entry] - x * state->states[2][entry];
}

void DiodeModel::Load(SCircuitState* state)
{
    int32_t mode = state->mode;
    double* s0 = state->states[0] + mStateIndex;
    double* s1 = state->states[1] + mStateIndex;
    double csat = mSaturationCurrent * mArea;
    double gspr = mSeriesConductance;
    double vte = mN * mTemperature * kBoltzmannOverCharge;
    double gmin = state->gmin;

    double vd = 0;
    double cd = 0;
    double gd = 0;
    int32_t limited = 1;
    bool bypassed = false;

    if (mode & kModeInitTransient) {
        vd = s1[kVoltage];
    } else if ((mode & kModeInitJunction) && (mode & kModeTransientOp) && (mode & kModeUseInitialConditions)) {
        vd = mInitialVoltage;
    } else if (mode & kModeInitJunction) {
        vd = mCriticalVoltage;
    } else {
        if (mode & kModeInitPredict) {
            s0[kVoltage] = s1[kVoltage];
            s0[kCurrent] = s1[kCurrent];
            s0[kConductance] = s1[kConductance];
            vd = PredictState(state, mStateIndex + kVoltage);
        } else {
            vd = state->previousSolution[mInnerEquation] - state->previousSolution[mCathodeEquation];
        }
        double delvd = vd - s0[kVoltage];
        double cdhat = s0[kCurrent] + s0[kConductance] * delvd;
        if (state->bypass && !(mode & kModeInitPredict) &&
            std::fabs(delvd) < state->relTol * MaxOf(std::fabs(vd), std::fabs(s0[kVoltage])) + state->voltTol &&
            std::fabs(cdhat - s0[kCurrent]) <
                state->relTol * MaxOf(std::fabs(cdhat), std::fabs(s0[kCurrent])) + state->absTol) {
            vd = s0[kVoltage];
            cd = s0[kCurrent];
            gd = s0[kConductance];
            bypassed = true;
        } else {
            vd = CircuitAnalyzer::LimitJunctionVoltage(vd, s0[kVoltage], vte, mCriticalVoltage, &limited);
        }
    }

    if (!bypassed) {
        if (vd >= -3 * vte) {
            double e = std::exp(vd / vte);
            cd = csat * (e - 1) + gmin * vd;
            gd = csat * e / vte + gmin;
        } else {
            double a = 3 * vte / (vd * 2.71828182846);
            a = a * a * a;
            cd = -csat * (1 + a) + gmin * vd;
            gd = 3 * csat * a / vd + gmin;
        }

        if ((mode & kModeTransient) || ((mode & kModeTransientOp) && (mode & kModeUseInitialConditions))) {
            double czero = mJunctionCapacitance * mArea;
            double charge;
            double capacitance;
            if (vd < mDepletionThreshold) {
                double arg = 1 - vd / mVJ;
                double sarg = std::exp(-mM * std::log(arg));
                charge = mTT * cd + mVJ * czero * (1 - arg * sarg) / (1 - mM);
                capacitance = mTT * gd + czero * sarg;
            } else {
                double czof2 = czero / mF2;
                charge = mTT * cd + czero * mF1 +
                         czof2 * (mF3 * (vd - mDepletionThreshold) +
                                  mM / (2 * mVJ) * (vd * vd - mDepletionThreshold * mDepletionThreshold));
                capacitance = mTT * gd + czof2 * (mF3 + mM * vd / mVJ);
            }
            s0[kCharge] = charge;
            if (!((mode & kModeTransientOp) && (mode & kModeUseInitialConditions))) {
                if (mode & kModeInitTransient)
                    s1[kCharge] = s0[kCharge];
                double geq = 0;
                double ceq = 0;
                GetAnalyzer()->Integrate(geq, ceq, capacitance, mStateIndex + kCharge);
                gd += geq;
                cd += s0[kChargeCurrent];
                if (mode & kModeInitTransient)
                    s1[kChargeCurrent] = s0[kChargeCurrent];
            }
        }

        if (limited) {
            state->nonConvergenceCount += 1;
            state->troubleElement = this;
        }
        s0[kVoltage] = vd;
        s0[kCurrent] = cd;
        s0[kConductance] = gd;
    }

    double cdeq = cd - gd * vd;
    state->solution[mCathodeEquation] += cdeq;
    state->solution[mInnerEquation] -= cdeq;
    *mAnodeAnode += gspr;
    *mCathodeCathode += gd;
    *mInnerInner += gd + gspr;
    *mAnodeInner -= gspr;
    *mCathodeInner -= gd;
    *mInnerAnode -= gspr;
    *mInnerCathode -= gd;
}

void DiodeModel::Truncate(double* step)
{
    CircuitAnalyzer* analyzer = GetAnalyzer();
    analyzer->TruncationError(mStateIndex + kCharge, *step);
    // Most steps end with the junction still conducting, or still off: those
    // are left at once.
    const SCircuitState* state = analyzer->GetCircuitState();
    mLargestCurrent = MaxOf(mLargestCurrent, state->states[1][mStateIndex + kCurrent]);
    if (state->states[0][mStateIndex + kCurrent] > 0)
        return;
    *step = MinOf(*step, TurnOffStep(state));
}

// A junction that stops conducting within a step bends the current it fed
// (into a capacitor, out of a coil) from falling to none: a kink the
// integration formulas, which take the current as smooth over the step, do
// not see, and the charge error test cannot, its points lying on either
// side. The trapezoid then carries the current of the step's start on past
// the turn-off, as if it had fallen to zero only at the step's end: a
// capacitor charged by a coil through a diode kept up to half a step's
// charge too much. So a step at whose end the current of a conducting
// junction has reversed, and that passes where its falling current,
// extrapolated from its last two points, reached zero, ends there instead,
// unless what it adds past that point stays within the error test's
// tolerance for the current. What is left at the end of a conduction
// (below that tolerance of the largest current the junction carried) is no
// conduction to end.
double DiodeModel::TurnOffStep(const SCircuitState* state)
{
    constexpr double kNoLimit = 1e10;
    const double* s0 = state->states[0] + mStateIndex;
    const double* s1 = state->states[1] + mStateIndex;
    const double* s2 = state->states[2] + mStateIndex;
    const double start = s1[kCurrent];
    const double before = s2[kCurrent];
    const double h = state->delta;
    if (!(start > state->relTol * mLargestCurrent && s0[kCurrent] <= 0))
        return kNoLimit;
    // The points before the turn-off are no guide past it, and the
    // junction's depletion charge would ring with the coil far faster
    // than the steps: the step after it is a first-order one, which lets
    // that ring die where the trapezoid would carry it on. That ring
    // reverses the current within the tolerance below, point after point,
    // so every reversal asks for it, not only a step that is cut (asked at
    // the cuts alone, a peak-hold's steps saved a tenth to a third of their
    // points, but the trapezoid carried the ring on, the coil's end some
    // volts off its mean at the ticks).
    GetAnalyzer()->RestartOrderAfterStep();
    // A current still rising at the start turned within the step, and
    // where it reached zero is not known: the step is halved.
    const double toZero = before > start && state->deltaOld[1] > 0
                              ? start * state->deltaOld[1] / (before - start)
                              : h / 2;
    if (toZero >= h)
        return kNoLimit;
    // The step's mean current exceeds the true one by what the start's
    // current would have added past the zero, half of it as the trapezoid
    // takes it; it is held to the error test's tolerance for the largest
    // current the junction carried.
    const double excess = start * (h - toZero) / (2 * h);
    if (excess <= state->absTol + state->relTol * mLargestCurrent)
        return kNoLimit;
    return toZero;
}

void DiodeModel::AppendChargeStates(std::vector<int32_t>* entries) const
{
    entries->push_back(mStateIndex + kCharge);
}

void DiodeModel::ConvergenceTest(SCircuitState* state)
{
    const double* s0 = state->states[0] + mStateIndex;
    double vd = state->previousSolution[mInnerEquation] - state->previousSolution[mCathodeEquation];
    double cdhat = s0[kCurrent] + s0[kConductance] * (vd - s0[kVoltage]);
    if (std::fabs(cdhat - s0[kCurrent]) > state->relTol * MaxOf(std::fabs(cdhat), std::fabs(s0[kCurrent])) + state->absTol) {
        state->nonConvergenceCount += 1;
        state->troubleElement = this;
    }
}

void DiodeModel::Accept(SCircuitState* state)
{
    bool overloaded = GetVoltage() < mLowerVoltageLimit || GetCurrent() > mMaximumCurrent;
    RunFailureTest(state, overloaded, mTimeLimit, &mOverloadStart, &mBroken);
}

double DiodeModel::GetVoltage() const
{
    return mConnector1->GetVoltage() - mConnector2->GetVoltage();
}

double DiodeModel::GetCurrent() const
{
    SCircuitState* state = GetCircuitState();
    if (state == nullptr || state->states[0] == nullptr || mStateIndex + kCurrent >= state->stateCount)
        return 0;
    return state->states[0][mStateIndex + kCurrent];
}

void DiodeModel::Write(DataWriter& writer) const
{
    writer.WriteValue<int16_t>(mBroken);
}

bool DiodeModel::Read(DataReader& reader)
{
    const int16_t flag = reader.ReadValue<int16_t>();
    if (reader.Failed() || (flag != 0 && flag != 1))
        return false;
    RestoreBrokenFlag(flag, &mBroken);
    return true;
}
