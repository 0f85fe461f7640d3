// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Circuits for simulator tests, written as a small netlist text: one element
// per line or per ';'-separated item.
//
//   R<name> <node> <node> <ohms> [fuse <amperes> <seconds> | power <watts> <seconds>]
//   V<name> <+node> <-node> <volts>
//   I<name> <from> <to> <amperes>      current out of the first node's terminal
//
// Values take the suffixes p n u m k meg (1k5 is not understood; write 1.5k).
// Node names are free; "0" is only a name too, since the analyzer picks the
// ground of each connected part itself: voltages are read as differences.
//
// Nodes are made the way the board makes hole nodes: created and attached to
// the analyzer when the first terminal arrives. Models are connected, then
// attached; removing one detaches it, then disconnects it, and a node left
// without connectors is detached and deleted.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"
#include "Ruvuzivi/Simulator/CircuitModel.h"
#include "Ruvuzivi/Simulator/CircuitNode.h"
#include "Visual/Base/EDirector.h"

namespace testsupport {

// "4.7k" -> 4700; throws std::invalid_argument on anything else.
double ParseValue(const std::string& text);
// The 4 bytes of a part value (little-endian mantissa and power of ten)
// closest to value.
std::vector<uint8_t> PartValueBytes(double value);

// An owner director that counts the solution-ready commands and can run a
// hook inside each (to change the circuit from the handler).
class SolutionRecorder : public EDirector {
public:
    SolutionRecorder() : EDirector(nullptr) {}
    void Command(int16_t code, intptr_t parameter) override;

    int solutions = 0;
    const SCircuitState* lastState = nullptr;
    int depth = 0;
    int maxDepth = 0;
    std::function<void()> onSolution;
};

class Netlist {
public:
    explicit Netlist(CircuitAnalyzer& analyzer, const std::string& text = "");
    // Deletes every model (each detaches and disconnects), then every node.
    ~Netlist();
    Netlist(const Netlist&) = delete;
    Netlist& operator=(const Netlist&) = delete;

    // Adds the elements of the text and attaches them.
    void Add(const std::string& text);
    // Adds a model of the test's own, connected to the nodes in terminal order.
    void AddModel(const std::string& name, std::unique_ptr<CircuitModel> model, const std::vector<std::string>& nodes);
    // Detaches, disconnects and deletes the element.
    void Remove(const std::string& name);
    // A resistor takes the new resistance; a source is replaced by one of the
    // new value on the same nodes.
    void SetValue(const std::string& name, double value);

    CircuitNode* Node(const std::string& name) const;
    CircuitModel* Model(const std::string& name) const;
    template <typename T>
    T* As(const std::string& name) const
    {
        return dynamic_cast<T*>(Model(name));
    }

    // Value of node a minus node b.
    double V(const std::string& a, const std::string& b) const;
    // A resistor's current (its magnitude) or a voltage source's branch current.
    double I(const std::string& name) const;

    // Checks space-separated expectations such as "V(a)=5 V(a,b)=2.5
    // I(R1)=0.5m" (V(a) is V(a,0)), each within tolerance x max(1, |expected|).
    ::testing::AssertionResult Check(const std::string& expectations, double tolerance = 1e-6) const;

private:
    struct Element {
        char kind;
        std::unique_ptr<CircuitModel> model;
        std::vector<std::string> nodes;
    };
    CircuitNode* NodeFor(const std::string& name);
    void Place(const std::string& name, Element element);
    static std::unique_ptr<CircuitModel> Make(char kind, const std::vector<std::string>& words);

    CircuitAnalyzer& mAnalyzer;
    std::map<std::string, std::unique_ptr<CircuitNode>> mNodes;
    std::map<std::string, Element> mElements;
};

} // namespace testsupport
