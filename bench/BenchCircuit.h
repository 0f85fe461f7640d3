// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A circuit of a benchmark's own: nodes and models made, connected and
// attached to one analyzer, and deleted with it, the models first (they
// leave their nodes as they go).
#include <memory>
#include <utility>
#include <vector>

#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"

namespace bench {

class Circuit {
public:
    explicit Circuit(CircuitAnalyzer& analyzer) : mAnalyzer(analyzer) {}
    ~Circuit()
    {
        mModels.clear();
        mNodes.clear();
    }
    Circuit(const Circuit&) = delete;
    Circuit& operator=(const Circuit&) = delete;

    CircuitNode* NewNode()
    {
        mNodes.push_back(std::make_unique<CircuitNode>(kVoltageNode));
        mNodes.back()->AttachToAnalyzer(&mAnalyzer);
        return mNodes.back().get();
    }
    // The two-terminal model between a and b.
    template <typename Model>
    Model* Join(std::unique_ptr<Model> model, CircuitNode* a, CircuitNode* b)
    {
        model->ConnectTerminal(a, 1);
        model->ConnectTerminal(b, 2);
        model->AttachToAnalyzer(&mAnalyzer);
        Model* raw = model.get();
        mModels.push_back(std::move(model));
        return raw;
    }

private:
    CircuitAnalyzer& mAnalyzer;
    std::vector<std::unique_ptr<CircuitNode>> mNodes;
    std::vector<std::unique_ptr<CircuitModel>> mModels;
};

} // namespace bench
