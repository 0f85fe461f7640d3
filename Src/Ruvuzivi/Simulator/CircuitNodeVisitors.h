// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The walks the analysis makes over the node network.
#include "Foundation/EIterator.h"

class CircuitNode;
class ENetWorkNode;
struct SCircuitState;

// Finds a ground node and stops.
class GroundNodeLocater : public EIterator<ENetWorkNode*> {
public:
    void Visit(ENetWorkNode* node) override;
    CircuitNode* GetFound() const { return mFound; }

private:
    CircuitNode* mFound = nullptr;
};

// The ground rule over one connected part: the first ground met stays, every
// further one is numbered, and every visited node is unmarked.
class ExcessGroundNodeRemover : public EIterator<ENetWorkNode*> {
public:
    void Visit(ENetWorkNode* node) override;
    CircuitNode* GetKeptGround() const { return mKept; }

private:
    CircuitNode* mKept = nullptr;
};

// Every node's value back to 0.
class SetNodeInitialConditionsIterator : public EIterator<ENetWorkNode*> {
public:
    explicit SetNodeInitialConditionsIterator(SCircuitState* state) : mState(state) {}
    void Visit(ENetWorkNode* node) override;
    SCircuitState* GetCircuitState() const { return mState; }

private:
    SCircuitState* mState;
};

// Every node takes its entry of the solution vector.
class UpdateNodeValueIterator : public EIterator<ENetWorkNode*> {
public:
    explicit UpdateNodeValueIterator(const double* solution) : mSolution(solution) {}
    void Visit(ENetWorkNode* node) override;

private:
    const double* mSolution;
};

// The Newton convergence test of one node at a time; stops at the first
// node whose new and previous values differ by more than the tolerance.
class NonConvergentNodeLocater : public EIterator<ENetWorkNode*> {
public:
    explicit NonConvergentNodeLocater(SCircuitState* state) : mState(state) {}
    void Visit(ENetWorkNode* node) override;
    CircuitNode* GetFound() const { return mFound; }

private:
    CircuitNode* mFound = nullptr;
    SCircuitState* mState;
};
