// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
#pragma once
// The plumbing of a test model between two terminals: its connectors, its
// four matrix cells, and a conductance stamped between them. A test model
// derives from it and says only what it does at each load.
#include <cstdint>

#include "Ruvuzivi/Simulator/CircuitModel.h"
#include "Ruvuzivi/Simulator/CircuitModelConnector.h"
#include "Ruvuzivi/Simulator/CircuitNode.h"
#include "Ruvuzivi/Spice/SMPmatrix.h"

class TwoTerminalTestModel : public CircuitModel {
public:
    explicit TwoTerminalTestModel(int16_t reactive) : CircuitModel(reactive)
    {
        mA = new CircuitModelConnector(this);
        mB = new CircuitModelConnector(this);
    }
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override
    {
        if (terminal == 1 || terminal == 2)
            node->AddConnector(terminal == 1 ? mA : mB);
    }
    void DisconnectTerminal(CircuitNode* node) override
    {
        for (CircuitModelConnector* c : {mA, mB})
            if (c->GetNode() == node)
                node->RemoveConnector(c);
    }
    void Setup(SMPmatrix* matrix, int32_t* /*stateCount*/) override
    {
        const int32_t a = mA->GetEquationNumber(), b = mB->GetEquationNumber();
        mCells[0] = SMPmakeElt(matrix, a, a);
        mCells[1] = SMPmakeElt(matrix, b, b);
        mCells[2] = SMPmakeElt(matrix, a, b);
        mCells[3] = SMPmakeElt(matrix, b, a);
    }

protected:
    // `g` siemens between the two terminals, into this load's matrix.
    void StampConductance(double g)
    {
        *mCells[0] += g;
        *mCells[1] += g;
        *mCells[2] -= g;
        *mCells[3] -= g;
    }

private:
    CircuitModelConnector* mA;
    CircuitModelConnector* mB;
    double* mCells[4] = {};
};
