// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The running engine of the part tests with circuits around the parts:
// parts of any shipped kind on the board or from lab records, batteries in
// series as a source, wires of a known resistance between holes, and the
// engine stepped tick by tick, so slide shows and the analyzer's solutions
// (every 4 ticks) run as they do on screen.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "PartsEngine.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Visual/Base/VisualClock.h"

namespace partstest {

using Bytes = std::vector<uint8_t>;

class PartCircuits : public PartsEngine {
protected:
    void TearDown() override
    {
        wires.clear();
        for (CircuitBinPart* part : owned)
            delete part;
        owned.clear();
        PartsEngine::TearDown();
    }

    // A new part of the supply on the board, its first leg on the hole;
    // null when it does not go on. The fixture deletes it.
    template <typename T = CircuitBinPart>
    T* Place(CircuitPartSupply* supply, CircuitBoardPosition hole, int16_t angle = 0)
    {
        if (!supply)
            return nullptr;
        CircuitBinPart* part = CreateOverHole(supply, hole, angle);
        owned.push_back(part);
        if (!part->PrepareDrop(board.get()) || !part->SetOnBoard(1))
            return nullptr;
        return dynamic_cast<T*>(part);
    }
    template <typename T = CircuitBinPart>
    T* Place(int32_t code, int16_t variant, CircuitBoardPosition hole, int16_t angle = 0)
    {
        return Place<T>(SupplyOf(code, variant), hole, angle);
    }
    // The lab record {row, column, angle, selection} and the extra bytes.
    static Bytes Record(CircuitBoardPosition hole, int16_t selection, const Bytes& extra = {})
    {
        DataWriter writer;
        for (int16_t field : {hole.mRow, hole.mColumn, int16_t{0}, selection})
            writer.WriteValue<int16_t>(field);
        Bytes bytes(writer.Data(), writer.Data() + writer.Size());
        bytes.insert(bytes.end(), extra.begin(), extra.end());
        return bytes;
    }
    // A part of lab data; the part is the test's (or its item's) to delete.
    CircuitBinPart* FromLab(CircuitPartSupply* supply, const Bytes& record, int16_t fromBin = 0,
                            int16_t version = 260, int32_t* left = nullptr)
    {
        DataReader reader = DataReader::OverCopy(record.data(), static_cast<int32_t>(record.size()), 0);
        reader.SetVersion(version);
        CircuitBinPart* part = supply->PlacePartFromRecord(board.get(), &reader, fromBin, 0);
        if (left)
            *left = reader.Remaining();
        return part;
    }
    static Bytes Written(CircuitBoardPart* part)
    {
        DataWriter writer;
        part->Write(&writer);
        return Bytes(writer.Data(), writer.Data() + writer.Size());
    }

    static CircuitBoardPosition HoleOf(CircuitPart* part, int16_t terminal)
    {
        for (Connector* leg : part->ConnectorList())
            if (leg->GetTerminalIndex() == terminal)
                return leg->GetHolePosition();
        return kNoPosition;
    }
    testsupport::TestResistorPart* Wire(CircuitBoardPosition a, CircuitBoardPosition b,
                                        double ohms = testsupport::kJumperOhms)
    {
        wires.push_back(std::make_unique<testsupport::TestResistorPart>(ohms));
        EXPECT_TRUE(wires.back()->PlaceOn(board.get(), a, b));
        return wires.back().get();
    }
    // Batteries of the variants in series, from row 12 down, each one's -
    // wired to the one before's +; the first's - and the last's + are
    // the source's ends.
    struct Source {
        CircuitBoardPosition plus;
        CircuitBoardPosition minus;
        std::vector<Battery*> cells;
    };
    Source Batteries(std::vector<int16_t> variants, int16_t firstRow = 12)
    {
        Source source;
        for (size_t i = 0; i < variants.size(); ++i) {
            auto* cell = Place<Battery>(partrec::code::kBTY, variants[i],
                                        {static_cast<int16_t>(firstRow + 3 * i), 20});
            EXPECT_NE(cell, nullptr);
            if (!cell)
                return source;
            if (i == 0)
                source.minus = HoleOf(cell, 2);
            else
                Wire(source.plus, HoleOf(cell, 2));
            source.plus = HoleOf(cell, 1);
            source.cells.push_back(cell);
        }
        return source;
    }
    // Source + on the part's terminal a, - on b (through ohms).
    void Across(const Source& source, CircuitPart* part, int16_t a = 1, int16_t b = 2,
                double ohms = testsupport::kJumperOhms)
    {
        Wire(source.plus, HoleOf(part, a));
        Wire(HoleOf(part, b), source.minus, ohms);
    }

    // Moves the clock to the next tick and runs the engine's tick there.
    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            AdvanceToNextTick();
            app.Tick();
        }
    }
    int StartedSounds()
    {
        int started = 0;
        for (const auto& e : audio->Log())
            started += e.started ? 1 : 0;
        audio->ClearLog();
        return started;
    }

    std::vector<std::unique_ptr<testsupport::TestResistorPart>> wires;
    std::vector<CircuitBinPart*> owned;
};

} // namespace partstest
