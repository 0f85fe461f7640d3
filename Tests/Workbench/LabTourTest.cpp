// The guided tour over the running lab.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "LabEngine.h"
#include "Platform/EventLoop.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Parts/LightBulb.h"
#include "Ruvuzivi/Parts/OnOffSwitch.h"
#include "Ruvuzivi/Workbench/CircuitEditTour.h"
#include "Ruvuzivi/Workbench/CircuitWire.h"
#include "Ruvuzivi/Workbench/CircuitWireLayout.h"
#include "Ruvuzivi/Workbench/TourButton.h"

namespace {

using wbtest::LabEngine;

std::string Describe(CircuitBoard* board)
{
    std::string out;
    char buffer[128];
    for (CircuitPart* part : board->GetParts()) {
        auto* picture = dynamic_cast<CircuitBoardPart*>(part);
        std::snprintf(buffer, sizeof buffer, "part %d", picture ? picture->GetSignature().mVariant : -1);
        out += buffer;
        for (Connector* leg : part->ConnectorList()) {
            const CircuitBoardPosition h = leg->GetHolePosition();
            std::snprintf(buffer, sizeof buffer, " (%d,%d)", h.mRow, h.mColumn);
            out += buffer;
        }
        if (auto* bulb = dynamic_cast<LightBulb*>(part)) {
            std::snprintf(buffer, sizeof buffer, " row %d", bulb->GetRow());
            out += buffer;
        }
        if (auto* sw = dynamic_cast<OnOffSwitch*>(part))
            out += sw->IsClosed() ? " closed" : " open";
        out += "; ";
    }
    for (CircuitWire* wire : board->GetWireLayout()->Wires()) {
        std::snprintf(buffer, sizeof buffer, "wire (%d,%d)-(%d,%d); ", wire->FirstHole().mRow, wire->FirstHole().mColumn,
                      wire->SecondHole().mRow, wire->SecondHole().mColumn);
        out += buffer;
    }
    return out;
}

class Trace : public CircuitEditTour::Observer {
public:
    explicit Trace(CircuitBoard* board) : mBoard(board) {}
    void NarrationEnded(int16_t step) override { std::printf("%d: %s\n", step, Describe(mBoard).c_str()); }
    CircuitBoard* mBoard;
};

class LabTour : public LabEngine {
protected:
    void Click(CPoint16 at)
    {
        PressAt(at, {{at.x, at.y, false}});
        GetModuleDescriptor()->click(at);
        platform::SetKeyDown(platform::kVkLButton, false);
    }
};

TEST_F(LabTour, Explore)
{
    Trace trace(board);
    CircuitEditTour::SetObserver(&trace);
    Click(lab->GetTourButton()->GetCenter());
    CircuitEditTour::SetObserver(nullptr);
    std::printf("last %d end %d\n", CircuitEditTour::LastStepReached(), CircuitEditTour::LastRanToEnd());
}

} // namespace
