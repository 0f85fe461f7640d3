// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Simulator/CircuitNodeVisitors.h"

#include "Ruvuzivi/Simulator/CircuitMath.h"
#include "Ruvuzivi/Simulator/CircuitNode.h"
#include "Ruvuzivi/Simulator/SCircuitState.h"

// Handles one node per call during a network walk: finding or thinning grounds, resetting or
// updating values, and testing convergence. The unchecked casts need a network made up solely of
// circuit nodes.
void GroundNodeLocater::Visit(ENetWorkNode* node)
{
    auto* circuitNode = static_cast<CircuitNode*>(node);
    if (circuitNode->IsGround()) {
        mFound = circuitNode;
        Stop();
    }
}

void ExcessGroundNodeRemover::Visit(ENetWorkNode* node)
{
    auto* circuitNode = static_cast<CircuitNode*>(node);
    if (circuitNode->IsGround()) {
        // The first ground stays at equation 0 as the reference; later ones become unknowns with
        // their own equations.
        if (!mKept)
            mKept = circuitNode;
        else
            circuitNode->MakeNonGround();
    }
    circuitNode->ClearChanged();
}

void SetNodeInitialConditionsIterator::Visit(ENetWorkNode* node) { static_cast<CircuitNode*>(node)->ClearValue(); }

void UpdateNodeValueIterator::Visit(ENetWorkNode* node) { static_cast<CircuitNode*>(node)->CopyValue(mSolution); }

void NonConvergentNodeLocater::Visit(ENetWorkNode* node)
{
    auto* circuitNode = static_cast<CircuitNode*>(node);
    int32_t equation = circuitNode->GetEquationNumber();
    double now = mState->solution[equation];
    double before = mState->previousSolution[equation];
    // With relTol 0.001 and voltTol 1e-6, going from 4.99 to 5 allows 0.005001, so the 0.01 change
    // fails. The absolute term keeps values near 0 from needing exact equality.
    double tolerance = mState->relTol * MaxOf(AbsDouble(now), AbsDouble(before)) +
                       (circuitNode->IsVoltageNode() ? mState->voltTol : mState->absTol);
    if (AbsDouble(now - before) > tolerance) {
        mState->troubleNode = equation;
        // Drops a model noted earlier, as by a diode's Load, so only this node is blamed.
        mState->troubleElement = nullptr;
        mFound = circuitNode;
        Stop();
    }
}
