// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A device model: a router of the analyzer's node network whose terminals
// sit on circuit nodes. It takes part in the equations by stamping its
// linearised contribution into the matrix and the right-hand side, and
// decides by itself when it is overloaded and breaks.
//
// The analyzer calls Setup, SetInitialConditions, Load, Truncate,
// ConvergenceTest and Accept on every attached model, the most recently
// attached first. A part connects the terminals, then attaches the model;
// on removal it detaches, then disconnects.
#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/ENetWorkRouter.h"
#include "Foundation/XList.h"

class CString2;
class CircuitAnalyzer;
class CircuitNode;
struct SCircuitState;
struct SMPmatrix;

class CircuitModel : public ENetWorkRouter {
public:
    explicit CircuitModel(int16_t reactive);
    // A model deleted while attached or connected detaches and disconnects
    // first. This runs after the derived part is gone, so a model with work
    // in Detached (internal nodes) calls DetachFromAnalyzer in its own
    // destructor.
    ~CircuitModel() override;

    // Right after the model joined / left the analyzer's list.
    virtual void Attached(CircuitAnalyzer* analyzer);
    virtual void Detached();
    // Terminal numbers outside the model's range are ignored.
    virtual void ConnectTerminal(CircuitNode* node, int16_t terminal) = 0;
    // Whichever terminal is on the node leaves it; other nodes are ignored.
    virtual void DisconnectTerminal(CircuitNode* node) = 0;
    // Once per rebuild: equation numbers afresh, matrix cells, state entries.
    virtual void Setup(SMPmatrix* matrix, int32_t* stateCount) = 0;
    // Only when the mode has kModeUseInitialConditions.
    virtual void SetInitialConditions(SCircuitState* state);
    // Every Newton iteration.
    virtual void Load(SCircuitState* state) = 0;
    // After every transient Newton solution: may lower the next step.
    virtual void Truncate(double* step);
    // Appends the state entries of the charges and fluxes the model
    // integrates (each followed by its current): the states whose formula
    // the transient chooses one by one. Models without any append nothing.
    virtual void AppendChargeStates(std::vector<int32_t>* entries) const;
    // Whether the model keeps its energy in a magnetic field (a coil): a
    // circuit swings only where such a model shares a loop with a charge.
    virtual bool StoresFlux() const;
    // Whether the model holds its two terminals a fixed voltage apart (a
    // battery), whatever current it carries.
    virtual bool HoldsVoltage() const;
    // Sets nonConvergenceCount and troubleElement when the model's own
    // quantities have not converged.
    virtual void ConvergenceTest(SCircuitState* state);
    // Once per delivered solution: stored values and the failure test.
    virtual void Accept(SCircuitState* state);
    // The model's main value with its unit; models without one leave the
    // text alone.
    virtual void DescribeValue(CString2* text);

    // Joins the analyzer unless attached (the analyzer must rebuild).
    void AttachToAnalyzer(CircuitAnalyzer* analyzer);
    // Leaves it when attached.
    void DetachFromAnalyzer();
    bool IsAttached() const { return mAnalyzer != nullptr; }
    bool IsReactive() const { return mReactive != 0; }
    CircuitAnalyzer* GetAnalyzer() const { return mAnalyzer; }
    SCircuitState* GetCircuitState() const;

protected:
    // The failure-after-delay rule, run from Accept: an overload that has
    // lasted `delay` wall-clock seconds since its first overloaded solution
    // breaks the model (detached, disconnected, *broken = 1). Returns true
    // when it broke now.
    bool RunFailureTest(const SCircuitState* state, bool overloaded, double delay, double* overloadStart,
                        int16_t* broken);
    // Applies a broken flag read from saved data: a set flag on an intact
    // model breaks it; otherwise the flag takes the read value.
    void RestoreBrokenFlag(int16_t readFlag, int16_t* broken);
    // Detach and disconnect: what breaking does.
    void Break(int16_t* broken);

private:
    friend class CircuitAnalyzer;

    int16_t mReactive;
    CircuitAnalyzer* mAnalyzer = nullptr;
    // Where the analyzer's model list holds this model, so leaving is quick.
    XList<CircuitModel*>::Position mListPosition = nullptr;
};
