// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fuse ('FUZ'): row 0 whole, row 1 blown. It blows for good exactly as
// a resistor burns out, with its blow sound; its supply is the resistor's.
#include "Ruvuzivi/Parts/Resistor.h"

class Fuse : public Resistor {
public:
    using Resistor::Resistor;
};
