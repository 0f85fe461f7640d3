// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Simulator/JFETModel.h"

#include <cmath>

#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"
#include "Ruvuzivi/Simulator/ModelTerminals.h"
#include "Ruvuzivi/Simulator/ValueText.h"
#include "Ruvuzivi/Spice/SMPmatrix.h"

namespace {

// Depletion charge of a gate junction and its capacitance.
void GateCharge(double v, double czero, double potential, double threshold, double f1, double f2, double f3,
                double& charge, double& capacitance)
{
    double twop = 2 * potential;
    // Below the threshold the exact square-root law applies. Its capacitance grows without bound
    // as v nears the potential, so above the threshold a straight line replaces it. Both sides
    // meet: with potential 1, threshold 0.5 and czero 1, each gives a capacitance of 1.414 and a
    // charge of 0.586 at v = 0.5.
    if (v < threshold) {
        double sarg = std::sqrt(1 - v / potential);
        charge = twop * czero * (1 - sarg);
        capacitance = czero / sarg;
    } else {
        double fcpb2 = threshold * threshold;
        // czero * f1 is the charge already reached at the threshold; the rest is the integral of
        // the linear capacitance from there to v.
        charge = czero * f1 + (czero / f2) * (f3 * (v - threshold) + (v * v - fcpb2) / (2 * twop));
        capacitance = (czero / f2) * (f3 + v / twop);
    }
}

// Gate junction current and conductance.
void GateJunction(double v, double csat, double vt, double gmin, double& current, double& conductance)
{
    // At strong reverse bias the exponential is negligible, and the current becomes -csat + gmin *
    // v. The conductance there is current over voltage, not a slope, so the source that Load
    // derives from the pair is zero. Dividing by v is possible because v is negative in that
    // branch.
    if (v > -5 * vt) {
        double e = std::exp(v / vt);
        conductance = csat * e / vt + gmin;
        current = csat * (e - 1) + gmin * v;
    } else {
        conductance = -csat / v + gmin;
        current = conductance * v;
    }
}

} // namespace

JFETModel::JFETModel(const uint8_t* record)
    : CircuitModel(1), mChannelType(RecordInt16(record) < 0 ? -1 : 1), mDrain(nullptr), mGate(nullptr),
      mSource(nullptr)
{
    double drainResistance = DecodePartValue(record + 2);
    double sourceResistance = DecodePartValue(record + 6);
    // A resistance of 0 means no resistor, so it is stored as conductance 0 instead of being
    // divided by. The type word above counts as p-channel only when negative; 0 gives n-channel.
    mDrainConductance = drainResistance != 0 ? 1 / drainResistance : 0;
    mSourceConductance = sourceResistance != 0 ? 1 / sourceResistance : 0;

    // exp(1.5 * log(x)) is x to the power 1.5, so mFC must stay below 1. With mFC = 0.5 this gives
    // mF2 = 0.354 and mF3 = 0.25, and further down mF1 = 0.586 and a threshold of 0.5.
    mF2 = std::exp(1.5 * std::log(1 - mFC));
    mF3 = 1 - 1.5 * mFC;
    // With mB = 1 this is 0, which removes the cubic terms in Load and leaves the plain square
    // law.
    mBFac = (1 - mB) / (mPB - mVTO);
    mDepletionThreshold = mFC * mPB;
    mF1 = mPB * (1 - std::exp(0.5 * std::log(1 - mFC))) / 0.5;
    double vt = mTemperature * kBoltzmannOverCharge;
    mCriticalVoltage = JunctionCriticalVoltage(vt, mIS);
    mSaturationCurrent = mIS;
    mGatePotential = mPB;
    mGateSourceCapacitance = mCGS;
    mGateDrainCapacitance = mCGD;

    // An inner node is created only behind a real resistor, which saves an unknown otherwise. The
    // null pointer is what Attached, Detached and Setup test.
    if (drainResistance != 0)
        mInnerDrainNode = new CircuitNode(kVoltageNode);
    if (sourceResistance != 0)
        mInnerSourceNode = new CircuitNode(kVoltageNode);
    mDrain = new CircuitModelConnector(this);
    mGate = new CircuitModelConnector(this);
    mSource = new CircuitModelConnector(this);
}

JFETModel::~JFETModel()
{
    // The internal nodes must leave the analyzer before they are deleted.
    DetachFromAnalyzer();
    delete mInnerSourceNode;
    delete mInnerDrainNode;
}

void JFETModel::Attached(CircuitAnalyzer* analyzer)
{
    if (mInnerDrainNode != nullptr)
        AttachInternalNode(mInnerDrainNode, analyzer);
    if (mInnerSourceNode != nullptr)
        AttachInternalNode(mInnerSourceNode, analyzer);
}

void JFETModel::Detached()
{
    if (mInnerDrainNode != nullptr)
        DetachInternalNode(mInnerDrainNode);
    if (mInnerSourceNode != nullptr)
        DetachInternalNode(mInnerSourceNode);
}

void JFETModel::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    JoinNumberedTerminal({mDrain, mGate, mSource}, node, terminal);
}

void JFETModel::DisconnectTerminal(CircuitNode* node) { LeaveFirstTerminal({mDrain, mGate, mSource}, node); }

void JFETModel::Setup(SMPmatrix* matrix, int32_t* stateCount)
{
    mDrainEquation = TerminalEquation(mDrain);
    mGateEquation = TerminalEquation(mGate);
    mSourceEquation = TerminalEquation(mSource);
    // Without an inner node this is the terminal's own number. Several entries requested below
    // then name the same matrix position, and the additions in Load accumulate there.
    mInnerDrainEquation = InnerEquation(mInnerDrainNode, mDrainEquation);
    mInnerSourceEquation = InnerEquation(mInnerSourceNode, mSourceEquation);
    mStateIndex = *stateCount;
    *stateCount += kStateCount;

    int32_t d = mDrainEquation, g = mGateEquation, s = mSourceEquation;
    int32_t di = mInnerDrainEquation, si = mInnerSourceEquation;
    // The row comes first, then the column: mInnerDrainGate holds how the inner drain's current
    // depends on the gate voltage.
    mDrainInnerDrain = SMPmakeElt(matrix, d, di);
    mGateInnerDrain = SMPmakeElt(matrix, g, di);
    mGateInnerSource = SMPmakeElt(matrix, g, si);
    mSourceInnerSource = SMPmakeElt(matrix, s, si);
    mInnerDrainDrain = SMPmakeElt(matrix, di, d);
    mInnerDrainGate = SMPmakeElt(matrix, di, g);
    mInnerDrainInnerSource = SMPmakeElt(matrix, di, si);
    mInnerSourceGate = SMPmakeElt(matrix, si, g);
    mInnerSourceSource = SMPmakeElt(matrix, si, s);
    mInnerSourceInnerDrain = SMPmakeElt(matrix, si, di);
    mDrainDrain = SMPmakeElt(matrix, d, d);
    mGateGate = SMPmakeElt(matrix, g, g);
    mSourceSource = SMPmakeElt(matrix, s, s);
    mInnerDrainInnerDrain = SMPmakeElt(matrix, di, di);
    mInnerSourceInnerSource = SMPmakeElt(matrix, si, si);
}

void JFETModel::SetInitialConditions(SCircuitState* state)
{
    // These are taken between the outer terminals and in circuit polarity; Load applies the
    // channel sign when it uses them.
    mInitialVds = state->solution[mDrainEquation] - state->solution[mSourceEquation];
    mInitialVgs = state->solution[mGateEquation] - state->solution[mSourceEquation];
}

void JFETModel::Load(SCircuitState* state)
{
    int32_t mode = state->mode;
    // The model's own base is added here so that the State values index directly. Integrate and
    // TruncationError take the absolute index instead, hence mStateIndex is added again in those
    // calls.
    double* s0 = state->states[0] + mStateIndex;
    double* s1 = state->states[1] + mStateIndex;
    double t = mChannelType;
    double beta = mBeta * mArea;
    double gdpr = mDrainConductance * mArea;
    double gspr = mSourceConductance * mArea;
    double csat = mSaturationCurrent * mArea;
    double gmin = state->gmin;
    double vt = mTemperature * kBoltzmannOverCharge;
    const double* previous = state->previousSolution;

    double vgs = 0, vgd = 0;
    double cg = 0, cd = 0, cgd = 0, gm = 0, gds = 0, ggs = 0, ggd = 0;
    double cghat = 0, cdhat = 0;
    int32_t check = 1;
    bool bypassed = false;

    // This branch and the next two choose the voltages without running the limiter. They leave
    // check at 1, so such a load is reported as not converged.
    if (mode & kModeInitTransient) {
        vgs = s1[kVgs];
        vgd = s1[kVgd];
    } else if ((mode & kModeInitJunction) && (mode & kModeTransientOp) && (mode & kModeUseInitialConditions)) {
        vgs = t * mInitialVgs;
        vgd = vgs - t * mInitialVds;
    } else if (mode & kModeInitJunction) {
        // The first guess puts both junctions 1 V in reverse. With a threshold of -2 the channel
        // still conducts, which gives the solver usable conductances.
        vgs = -1;
        vgd = -1;
    } else {
        if (mode & kModeInitPredict) {
            // Extrapolates in a straight line from the last two time points. With equal steps x is
            // 1, so voltages of 0.4 and then 0.5 predict 0.6.
            double x = state->delta / state->deltaOld[1];
            // Slots 0 to 8 hold the last linearisation and are copied as the base for the
            // estimates below. The charges are left out because GateCharge computes them anew.
            for (int i = 0; i <= kGgd; ++i)
                s0[i] = s1[i];
            const double* s2 = state->states[2] + mStateIndex;
            vgs = (1 + x) * s1[kVgs] - x * s2[kVgs];
            vgd = (1 + x) * s1[kVgd] - x * s2[kVgd];
        } else {
            vgs = t * (previous[mGateEquation] - previous[mInnerSourceEquation]);
            vgd = t * (previous[mGateEquation] - previous[mInnerDrainEquation]);
        }
        double delvgs = vgs - s0[kVgs];
        double delvgd = vgd - s0[kVgd];
        double delvds = delvgs - delvgd;
        // First-order estimates of the gate and drain currents at the new voltages, from the
        // stored conductances. The bypass test and the convergence test both use them.
        cghat = s0[kGateCurrent] + s0[kGgd] * delvgd + s0[kGgs] * delvgs;
        cdhat = s0[kDrainCurrent] + s0[kGm] * delvgs + s0[kGds] * delvds - s0[kGgd] * delvgd;

        double relTol = state->relTol;
        // When voltages and estimated currents have hardly moved, the stored linearisation is
        // reused and the device equations are skipped. A predicted step is excluded, since s0 was
        // just filled from the previous time point.
        if (state->bypass && !(mode & kModeInitPredict) &&
            std::fabs(delvgs) < relTol * MaxOf(std::fabs(vgs), std::fabs(s0[kVgs])) + state->voltTol &&
            std::fabs(delvgd) < relTol * MaxOf(std::fabs(vgd), std::fabs(s0[kVgd])) + state->voltTol &&
            std::fabs(cghat - s0[kGateCurrent]) <
                relTol * MaxOf(std::fabs(cghat), std::fabs(s0[kGateCurrent])) + state->absTol &&
            std::fabs(cdhat - s0[kDrainCurrent]) <
                relTol * MaxOf(std::fabs(cdhat), std::fabs(s0[kDrainCurrent])) + state->absTol) {
            vgs = s0[kVgs];
            vgd = s0[kVgd];
            cg = s0[kGateCurrent];
            cd = s0[kDrainCurrent];
            cgd = s0[kGateDrainCurrent];
            gm = s0[kGm];
            gds = s0[kGds];
            ggs = s0[kGgs];
            ggd = s0[kGgd];
            bypassed = true;
        } else {
            // The limiter writes 0 as well as 1 to its flag, so a shared one would let the drain
            // side erase a limit on the source side. The FET limiter that follows reports nothing.
            int32_t check2 = 0;
            vgs = CircuitAnalyzer::LimitJunctionVoltage(vgs, s0[kVgs], vt, mCriticalVoltage, &check);
            vgd = CircuitAnalyzer::LimitJunctionVoltage(vgd, s0[kVgd], vt, mCriticalVoltage, &check2);
            if (check2 == 1)
                check = 1;
            vgs = CircuitAnalyzer::LimitFetVoltage(vgs, s0[kVgs], mVTO);
            vgd = CircuitAnalyzer::LimitFetVoltage(vgd, s0[kVgd], mVTO);
        }
    }

    double vds = vgs - vgd;
    if (!bypassed) {
        GateJunction(vgs, csat, vt, gmin, cg, ggs);
        GateJunction(vgd, csat, vt, gmin, cgd, ggd);
        // From here cg is the whole gate current and cgd its drain share; the source share is cg -
        // cgd.
        cg = cg + cgd;

        double cdrain = 0;
        double B = mB;
        double bFac = mBFac;
        // For negative vds the drain and source swap roles, and vgd controls the channel instead
        // of vgs.
        if (vds >= 0) {
            double vgst = vgs - mVTO;
            if (vgst <= 0) {
                cdrain = gm = gds = 0;
            } else {
                double betap = beta * (1 + mLambda * vds);
                // Below saturation when vds does not exceed vgst. With beta 0.1, mLambda 0, B 1,
                // bFac 0 and vgst 2, vds = 1 gives 0.3 A with gm and gds both 0.2. At vds = 3 the
                // other branch gives 0.4 A, the value this one also reaches at vds = 2.
                if (vgst >= vds) {
                    double apart = 2 * B + 3 * bFac * (vgst - vds);
                    double cpart = vds * (vds * (bFac * vds - B) + vgst * apart);
                    cdrain = betap * cpart;
                    gm = betap * vds * (apart + 3 * bFac * vgst);
                    gds = betap * (vgst - vds) * apart + beta * mLambda * cpart;
                } else {
                    double bf = vgst * bFac;
                    gm = betap * vgst * (2 * B + 3 * bf);
                    double cpart = vgst * vgst * (B + bf);
                    cdrain = betap * cpart;
                    gds = mLambda * beta * cpart;
                }
            }
        } else {
            double vgdt = vgd - mVTO;
            if (vgdt <= 0) {
                cdrain = gm = gds = 0;
            } else {
                double betap = beta * (1 - mLambda * vds);
                // The mirrored case: vgdt = 2 and vds = -1 give -0.3 A with the same parameters.
                // Since vgd is vgs - vds, changing vds also moves the controlling voltage, so gm
                // is subtracted from gds; here gm is -0.2 and gds 0.4.
                if (vgdt + vds >= 0) {
                    double apart = 2 * B + 3 * bFac * (vgdt + vds);
                    double cpart = vds * (-vds * (-bFac * vds - B) + vgdt * apart);
                    cdrain = betap * cpart;
                    gm = betap * vds * (apart + 3 * bFac * vgdt);
                    gds = betap * (vgdt + vds) * apart - beta * mLambda * cpart - gm;
                } else {
                    double bf = vgdt * bFac;
                    gm = -betap * vgdt * (2 * B + 3 * bf);
                    double cpart = vgdt * vgdt * (B + bf);
                    cdrain = -betap * cpart;
                    gds = mLambda * beta * cpart - gm;
                }
            }
        }
        // Current through the gate-drain junction flows out at the drain, so it reduces the drain
        // current.
        cd = cdrain - cgd;

        if ((mode & kModeTransient) || ((mode & kModeTransientOp) && (mode & kModeUseInitialConditions))) {
            double czgs = mGateSourceCapacitance * mArea;
            double czgd = mGateDrainCapacitance * mArea;
            double capgs = 0, capgd = 0;
            GateCharge(vgs, czgs, mGatePotential, mDepletionThreshold, mF1, mF2, mF3, s0[kGateSourceCharge], capgs);
            GateCharge(vgd, czgd, mGatePotential, mDepletionThreshold, mF1, mF2, mF3, s0[kGateDrainCharge], capgd);
            // While a transient's operating point is taken from initial conditions, only the
            // charges are stored. There is no earlier time point to integrate from.
            if (!((mode & kModeTransientOp) && (mode & kModeUseInitialConditions))) {
                if (mode & kModeInitTransient) {
                    // Both states get the same charge, so the first step does not see a jump from
                    // an old value.
                    s1[kGateSourceCharge] = s0[kGateSourceCharge];
                    s1[kGateDrainCharge] = s0[kGateDrainCharge];
                }
                double geq = 0, ceq = 0;
                GetAnalyzer()->Integrate(geq, ceq, capgs, mStateIndex + kGateSourceCharge);
                ggs += geq;
                // The charge current is read from s0 after Integrate, in the slot behind the
                // charge. The gate-drain one enters cg and cgd and leaves cd, which keeps the
                // terminal currents balanced.
                cg += s0[kGateSourceChargeCurrent];
                GetAnalyzer()->Integrate(geq, ceq, capgd, mStateIndex + kGateDrainCharge);
                ggd += geq;
                cg += s0[kGateDrainChargeCurrent];
                cd -= s0[kGateDrainChargeCurrent];
                cgd += s0[kGateDrainChargeCurrent];
                if (mode & kModeInitTransient) {
                    s1[kGateSourceChargeCurrent] = s0[kGateSourceChargeCurrent];
                    s1[kGateDrainChargeCurrent] = s0[kGateDrainChargeCurrent];
                }
            }
        }

        if (!((mode & kModeInitFix) && (mode & kModeUseInitialConditions))) {
            double relTol = state->relTol;
            // A limited voltage, or a current that misses its estimate by more than the tolerance,
            // raises the count, and NewtonIterate then runs another pass.
            if (check == 1 ||
                std::fabs(cghat - cg) >= relTol * MaxOf(std::fabs(cghat), std::fabs(cg)) + state->absTol ||
                std::fabs(cdhat - cd) > relTol * MaxOf(std::fabs(cdhat), std::fabs(cd)) + state->absTol) {
                state->nonConvergenceCount += 1;
                state->troubleElement = this;
            }
        }

        s0[kVgs] = vgs;
        s0[kVgd] = vgd;
        s0[kGateCurrent] = cg;
        s0[kDrainCurrent] = cd;
        s0[kGateDrainCurrent] = cgd;
        s0[kGm] = gm;
        s0[kGds] = gds;
        s0[kGgs] = ggs;
        s0[kGgd] = ggd;
    }

    // Each source is the current minus conductance times voltage at the present point, so the
    // solver can work in whole node voltages. The sign t turns the sources back to circuit
    // polarity; the conductances need none, because t * t is 1.
    double ceqgd = t * (cgd - ggd * vgd);
    double ceqgs = t * ((cg - cgd) - ggs * vgs);
    double cdreq = t * ((cd + cgd) - gds * vds - gm * vgs);
    // The three additions sum to zero, as the currents into a device must. Keep this when changing
    // a term.
    state->solution[mGateEquation] += -ceqgs - ceqgd;
    state->solution[mInnerDrainEquation] += -cdreq + ceqgd;
    state->solution[mInnerSourceEquation] += cdreq + ceqgs;

    *mDrainInnerDrain += -gdpr;
    *mGateInnerDrain += -ggd;
    *mGateInnerSource += -ggs;
    *mSourceInnerSource += -gspr;
    *mInnerDrainDrain += -gdpr;
    *mInnerDrainGate += gm - ggd;
    *mInnerDrainInnerSource += -gds - gm;
    *mInnerSourceGate += -ggs - gm;
    *mInnerSourceSource += -gspr;
    *mInnerSourceInnerDrain += -gds;
    *mDrainDrain += gdpr;
    *mGateGate += ggd + ggs;
    *mSourceSource += gspr;
    *mInnerDrainInnerDrain += gdpr + gds + ggd;
    *mInnerSourceInnerSource += gspr + gds + gm + ggs;
}

void JFETModel::Truncate(double* step)
{
    // Only the two charges are integrated over time, so only they are checked for step error.
    // AppendChargeStates must name the same two slots.
    GetAnalyzer()->TruncationError(mStateIndex + kGateSourceCharge, *step);
    GetAnalyzer()->TruncationError(mStateIndex + kGateDrainCharge, *step);
}

void JFETModel::AppendChargeStates(std::vector<int32_t>* entries) const
{
    entries->push_back(mStateIndex + kGateSourceCharge);
    entries->push_back(mStateIndex + kGateDrainCharge);
}
