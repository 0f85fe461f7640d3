// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A voltmeter's tip, red or black, pushed into one hole. It has no model of
// its own: it only remembers the simulator node of its hole, and its
// voltmeter reads the red tip's node minus the black tip's. Drawn on the
// probes' layer above the parts it touches; while it is carried the tip
// itself is the pointer.
#include <cstdint>

#include "Ruvuzivi/Parts/CircuitBoardPart.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"

class VoltageDropAcquirer;

inline constexpr int16_t kRedTip = 1;
inline constexpr int16_t kBlackTip = 0;
// Bytes of a tip's lab record: the placement, then its probe flag.
inline constexpr int32_t kTipRecordSize = kBoardPartRecordSize + 2;

class VoltageProbe : public CircuitBoardPart {
public:
    // The red tip shows the appearance's picture, the black one the next
    // id, one column of the appearance's rows.
    VoltageProbe(EDirector* owner, int16_t probeFlag, const partrec::SPartAppearance& appearance,
                 SCircuitPartSignature signature, CPoint16 position, int16_t layer, int16_t schematicShown);
    ~VoltageProbe() override;

    void OnRemovedFromBoard() override;
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node, int16_t terminal) override;
    void UpdateAfterSolution(SCircuitState* state) override;
    int16_t IsDropSpotFree() override;
    void DescribeHelp() override;
    void ShowSchematicFrame() override {}
    void ShowRealFrame() override {}
    // The placement record, then the probe flag.
    void Write(DataWriter* writer) override;
    void ReturnToBin() override;
    void SetLayerOnBoard(CircuitBoardPort* board) override;
    int16_t CanDrag() override;
    int16_t AcceptDrop() override;

    int16_t GetProbeFlag() const { return mProbeFlag; }
    bool IsRed() const { return mProbeFlag == kRedTip; }
    // The node's value in the last solution; 0 off the board.
    double GetVoltage() const;
    CircuitNode* GetNode() const { return mNode; }

private:
    VoltageDropAcquirer* Acquirer() const;

    int16_t mProbeFlag;
    CircuitNode* mNode = nullptr;
    bool mPointerHidden = false;
};
