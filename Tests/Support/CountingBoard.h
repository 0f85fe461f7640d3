// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lab board, counting what goes on it: a part, a connector in a hole
// (a wire's end or a part's leg) or a floater. A refused record must leave
// the count at nothing. Free of GoogleTest, so fuzz targets use it too.
#include "Ruvuzivi/Workbench/CircuitBoard.h"

namespace testsupport {

class CountingBoard : public CircuitBoard {
public:
    using CircuitBoard::CircuitBoard;
    void AttachConnector(Connector* connector) override
    {
        ++built;
        CircuitBoard::AttachConnector(connector);
    }
    void AddPart(CircuitPart* part) override
    {
        ++built;
        CircuitBoard::AddPart(part);
    }
    void AddFloater(CircuitFloater* floater) override
    {
        ++built;
        CircuitBoard::AddFloater(floater);
    }
    int built = 0;
};

} // namespace testsupport
