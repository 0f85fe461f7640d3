// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A terminal of a device model.
#include <cstdint>

#include "Foundation/ENetWorkConnector.h"

class CircuitModel;
class CircuitNode;

class CircuitModelConnector : public ENetWorkConnector {
public:
    explicit CircuitModelConnector(CircuitModel* model);

    // The attached node (every node of the analyzer's network is a circuit node).
    CircuitNode* GetCircuitNode() const;
    // A loose terminal reads as ground: equation 0, 0 volts.
    int32_t GetEquationNumber() const;
    double GetVoltage() const;
};
