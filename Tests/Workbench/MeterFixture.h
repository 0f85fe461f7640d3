// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The meter panel on a test board: the shipped lab module (or a copy of it
// with some resources replaced), a multitester made as the builder makes
// it, and helpers that put parts, tips and gauges on holes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "Engine/Core/ResFileFormat.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Parts/Records/MeterRecords.h"
#include "Ruvuzivi/Workbench/CircuitDataAcquirer.h"
#include "Ruvuzivi/Workbench/CircuitDataAcquirerInventory.h"
#include "Ruvuzivi/Workbench/CircuitMultiTester.h"
#include "Ruvuzivi/Workbench/CurrentGauge.h"
#include "Ruvuzivi/Workbench/ResistanceGauge.h"
#include "Ruvuzivi/Workbench/VoltageProbe.h"
#include "Support/ModuleFiles.h"
#include "Visual/EFontRegistry.h"
#include "Tests/Parts/PartsEngine.h"

namespace metertest {

using Bytes = std::vector<uint8_t>;
using Resources = std::map<std::pair<ResTag, int>, Bytes>;

// Every resource of a module file.
inline Resources ReadModuleFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Resources out;
    if (file.size() < resfile::kHeaderSize)
        return out;
    const resfile::SHeader header = resfile::DecodeHeader(file.data());
    for (size_t at = header.directoryOffset; at + resfile::kEntrySize <= file.size(); at += resfile::kEntrySize) {
        const resfile::SEntry entry = resfile::DecodeEntry(file.data() + at);
        if (entry.offset + static_cast<size_t>(entry.size) <= file.size())
            out[{entry.tag, entry.id}] = Bytes(file.begin() + entry.offset, file.begin() + entry.offset + entry.size);
    }
    return out;
}

inline CircuitBoardPosition Hole(int16_t row, int16_t column) { return CircuitBoardPosition(row, column); }

class MeterPanel : public partstest::PartsEngine {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PartsEngine::SetUp());
        // The read-outs' font, as the lab registers it.
        RegisterFont(kMeterFont, 10, 1);
        tester = std::make_unique<CircuitMultiTester>(partstest::gLab->root);
    }
    void TearDown() override
    {
        tester.reset();
        owned.clear();
        PartsEngine::TearDown();
    }
    // The shipped module with the test's changes.
    virtual void Change(Resources&) {}
    void WriteLabModule(const std::filesystem::path& local) override
    {
        Resources resources = ReadModuleFile(std::filesystem::path(ZARAVI_TEST_DATA_DIR) / "Zaravi2.res");
        Change(resources);
        resfile::CResFileWriter writer;
        for (auto& [key, data] : resources)
            writer.Add(key.first, static_cast<uint16_t>(key.second), data);
        testsupport::WriteModuleFile(local, 2, writer);
        // The function buttons' pictures are module 8's.
        std::filesystem::copy_file(std::filesystem::path(ZARAVI_TEST_DATA_DIR) / "Zaravi8.res", local / "Zaravi8.res",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    CircuitDataAcquirerInventory* Channel(int16_t c) { return tester->GetChannel(c); }
    template <typename T>
    T* Function(int16_t channel, int32_t index)
    {
        return dynamic_cast<T*>(Channel(channel)->GetAcquirer(index));
    }
    // Channel 0's functions as shipped: volts, amperes, ohms.
    VoltageDropAcquirer* Volts() { return Function<VoltageDropAcquirer>(0, 0); }
    CurrentAcquirer* Amperes() { return Function<CurrentAcquirer>(0, 1); }
    ResistanceAcquirer* Ohms() { return Function<ResistanceAcquirer>(0, 2); }

    // The part's first leg on the hole, then onto the board.
    bool PlaceAt(CircuitBoardPart* part, CircuitBoardPosition hole)
    {
        part->SetPosition(board->HoleToPoint(hole) - part->FirstConnector()->GetOffset());
        return part->PrepareDrop(board.get()) && part->SetOnBoard(1);
    }
    testsupport::TestResistorPart* Resistor(double ohms, CircuitBoardPosition a, CircuitBoardPosition b)
    {
        auto part = std::make_unique<testsupport::TestResistorPart>(ohms);
        EXPECT_TRUE(part->PlaceOn(board.get(), a, b));
        owned.push_back(std::move(part));
        return static_cast<testsupport::TestResistorPart*>(owned.back().get());
    }
    // A 1.5 V cell with its + leg on the hole; its legs' holes.
    std::pair<CircuitBoardPosition, CircuitBoardPosition> Cell(CircuitBoardPosition plus)
    {
        Battery* cell = PlaceBattery(1, plus);
        EXPECT_NE(cell, nullptr);
        if (!cell)
            return {kNoPosition, kNoPosition};
        owned.emplace_back(cell);
        const std::vector<Connector*> legs = cell->ConnectorList();
        const Connector* positive = legs[0]->GetTerminalIndex() == 1 ? legs[0] : legs[1];
        const Connector* negative = positive == legs[0] ? legs[1] : legs[0];
        return {positive->GetHolePosition(), negative->GetHolePosition()};
    }
    std::string Readout(int16_t channel, int32_t index)
    {
        EGraphicText* text = Channel(channel)->GetReadout(index);
        return std::string(text->GetText().GetChars(), static_cast<size_t>(text->GetText().GetLength()));
    }

    std::unique_ptr<CircuitMultiTester> tester;
    std::vector<std::unique_ptr<CircuitPart>> owned;
};

} // namespace metertest
