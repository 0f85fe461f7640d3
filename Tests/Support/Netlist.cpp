// SPDX-License-Identifier: GPL-3.0-or-later
#include "Support/Netlist.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "Ruvuzivi/Simulator/CurrentSourceModel.h"
#include "Ruvuzivi/Simulator/ResistorModel.h"
#include "Ruvuzivi/Simulator/VoltageSourceModel.h"

namespace testsupport {

// Turns netlist text into simulator models and nodes attached to one analyzer, and reads voltages
// and currents back for a test to compare. Add splits the text into words, Make builds a model
// from them, and Place connects it to nodes that NodeFor creates on first use. The two maps own
// the models and the nodes, while the models are connected through raw node pointers, so a model
// has to be disconnected before its nodes go. Check parses expected values with the same
// ParseValue that reads the netlist. Malformed netlist text is reported by std::invalid_argument.
double ParseValue(const std::string& text)
{
    size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        throw std::invalid_argument("not a value: " + text);
    }
    // Whatever stod left over must be a suffix as a whole: "4.7k" leaves "k" and gives 4700, while
    // "1k5" leaves "k5" and is refused. Case counts, so "K" is unknown.
    std::string suffix = text.substr(used);
    static const std::map<std::string, double> kScale = {
        {"", 1}, {"p", 1e-12}, {"n", 1e-9}, {"u", 1e-6}, {"m", 1e-3}, {"k", 1e3}, {"meg", 1e6}};
    auto it = kScale.find(suffix);
    if (it == kScale.end())
        throw std::invalid_argument("unknown suffix in " + text);
    return value * it->second;
}

std::vector<uint8_t> PartValueBytes(double value)
{
    int exponent = 0;
    // Whole numbers up to 32767 are kept exactly with exponent 0; the rest are scaled to use as
    // many digits as the 16-bit mantissa can hold.
    if (value != 0 && (std::fabs(value) > 32767 || std::round(value) != value)) {
        exponent = static_cast<int>(std::floor(std::log10(std::fabs(value)))) - 4;
        // Five digits may not fit: 4700000 starts at exponent 2 with 47000, too large, so it
        // becomes 4700 with exponent 3. Testing before rounding keeps the mantissa at 32767 or
        // less.
        if (std::fabs(value) / std::pow(10.0, exponent) > 32767)
            ++exponent;
    }
    auto mantissa = static_cast<int16_t>(std::lround(value / std::pow(10.0, exponent)));
    auto e = static_cast<int16_t>(exponent);
    return {static_cast<uint8_t>(mantissa & 0xFF), static_cast<uint8_t>((mantissa >> 8) & 0xFF),
            static_cast<uint8_t>(e & 0xFF), static_cast<uint8_t>((e >> 8) & 0xFF)};
}

// Commands other than kSolutionReady go on to the base class. The state is kept as a bare pointer,
// not copied.
void SolutionRecorder::Command(int16_t code, intptr_t parameter)
{
    if (code != kSolutionReady) {
        EDirector::Command(code, parameter);
        return;
    }
    ++solutions;
    lastState = reinterpret_cast<const SCircuitState*>(parameter);
    // If the hook causes another solution before it returns, this method is entered again and
    // depth reaches 2; maxDepth keeps that for the test to see.
    ++depth;
    if (depth > maxDepth)
        maxDepth = depth;
    if (onSolution)
        onSolution();
    --depth;
}

Netlist::Netlist(CircuitAnalyzer& analyzer, const std::string& text) : mAnalyzer(analyzer) { Add(text); }

Netlist::~Netlist()
{
    // The models go first because they were connected to these nodes by pointer.
    mElements.clear();
    mNodes.clear();
}

// Reads the value and the failure settings only; the node names in words 1 and 2 are left to
// Place. A word missing before the value makes at() throw.
std::unique_ptr<CircuitModel> Netlist::Make(char kind, const std::vector<std::string>& words)
{
    double value = ParseValue(words.at(3));
    switch (kind) {
    case 'R': {
        int16_t mode = kResistorNeverFails;
        double limit = 0;
        double delay = 0;
        if (words.size() > 4) {
            // For example "R1 a b 10 fuse 0.5 2" has 7 words: limit 0.5, delay 2.
            if (words.size() != 7)
                throw std::invalid_argument("a failing resistor needs a limit and a delay: " + words[0]);
            if (words[4] == "fuse")
                mode = kResistorFailsOverCurrent;
            else if (words[4] == "power")
                mode = kResistorFailsOverPower;
            else
                throw std::invalid_argument("unknown failure mode " + words[4]);
            limit = ParseValue(words[5]);
            delay = ParseValue(words[6]);
        }
        return std::make_unique<ResistorModel>(value, mode, limit, delay);
    }
    case 'V':
        // The byte vector is a temporary, so this pointer is valid only until the constructor has
        // returned.
        return std::make_unique<VoltageSourceModel>(PartValueBytes(value).data());
    case 'I':
        return std::make_unique<CurrentSourceModel>(PartValueBytes(value).data());
    default:
        throw std::invalid_argument("unknown element " + words.at(0));
    }
}

// Elements are placed as they are read, so when a line throws, those before it are already in the
// circuit.
void Netlist::Add(const std::string& text)
{
    std::string normalised = text;
    for (char& c : normalised) {
        if (c == ';')
            c = '\n';
    }
    std::istringstream lines(normalised);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;)
            words.push_back(w);
        if (words.empty())
            continue;
        if (words.size() < 4)
            throw std::invalid_argument("too short: " + line);
        char kind = words[0][0];
        Element element{kind, Make(kind, words), {words[1], words[2]}};
        Place(words[0], std::move(element));
    }
}

void Netlist::AddModel(const std::string& name, std::unique_ptr<CircuitModel> model,
                       const std::vector<std::string>& nodes)
{
    Place(name, Element{'X', std::move(model), nodes});
}

void Netlist::Place(const std::string& name, Element element)
{
    // Refused before anything is connected, so the element already under this name stays
    // untouched.
    if (mElements.count(name))
        throw std::invalid_argument("element named twice: " + name);
    // Terminals are numbered from 1: the first node named gets terminal 1.
    for (size_t i = 0; i < element.nodes.size(); ++i)
        element.model->ConnectTerminal(NodeFor(element.nodes[i]), static_cast<int16_t>(i + 1));
    element.model->AttachToAnalyzer(&mAnalyzer);
    mElements.emplace(name, std::move(element));
}

CircuitNode* Netlist::NodeFor(const std::string& name)
{
    // A new name gets an empty entry here, which the test below then fills; a known name gives
    // back the same node.
    auto& node = mNodes[name];
    if (!node) {
        node = std::make_unique<CircuitNode>(kVoltageNode);
        node->AttachToAnalyzer(&mAnalyzer);
    }
    return node.get();
}

void Netlist::Remove(const std::string& name)
{
    auto it = mElements.find(name);
    if (it == mElements.end())
        throw std::invalid_argument("no element " + name);
    CircuitModel* model = it->second.model.get();
    model->DetachFromAnalyzer();
    for (const std::string& nodeName : it->second.nodes)
        model->DisconnectTerminal(Node(nodeName));
    // Copied because erasing the element destroys its own list, and the names are still needed to
    // look for empty nodes.
    std::vector<std::string> nodes = it->second.nodes;
    mElements.erase(it);
    for (const std::string& nodeName : nodes) {
        auto node = mNodes.find(nodeName);
        // An element with both terminals on one node names it twice; the second time it may
        // already be gone from the map.
        if (node != mNodes.end() && !node->second->HasConnectors()) {
            node->second->DetachFromAnalyzer();
            mNodes.erase(node);
        }
    }
}

void Netlist::SetValue(const std::string& name, double value)
{
    auto it = mElements.find(name);
    if (it == mElements.end())
        throw std::invalid_argument("no element " + name);
    if (auto* resistor = dynamic_cast<ResistorModel*>(it->second.model.get())) {
        resistor->SetResistance(value);
        return;
    }
    char kind = it->second.kind;
    std::vector<std::string> nodes = it->second.nodes;
    // The words follow the netlist layout, with the value at index 3. Building the replacement
    // first means that a throw from Make leaves the old source in place.
    Element element{kind, Make(kind, {name, nodes.at(0), nodes.at(1), std::to_string(value)}), nodes};
    CircuitModel* old = it->second.model.get();
    old->DetachFromAnalyzer();
    for (const std::string& nodeName : nodes)
        old->DisconnectTerminal(Node(nodeName));
    // Place refuses a name in use, so the old entry must go first. The nodes stay in mNodes
    // throughout, even when left without connectors for a moment, and are reused.
    mElements.erase(it);
    Place(name, std::move(element));
}

CircuitNode* Netlist::Node(const std::string& name) const
{
    auto it = mNodes.find(name);
    return it == mNodes.end() ? nullptr : it->second.get();
}

CircuitModel* Netlist::Model(const std::string& name) const
{
    auto it = mElements.find(name);
    return it == mElements.end() ? nullptr : it->second.model.get();
}

double Netlist::V(const std::string& a, const std::string& b) const
{
    CircuitNode* na = Node(a);
    CircuitNode* nb = Node(b);
    if (!na || !nb)
        throw std::invalid_argument("no node " + (na ? b : a));
    return na->GetValue() - nb->GetValue();
}

double Netlist::I(const std::string& name) const
{
    CircuitModel* model = Model(name);
    // An unknown name gives a null model, which fails both casts and ends in the same exception as
    // a model of another type.
    if (auto* resistor = dynamic_cast<ResistorModel*>(model))
        return resistor->GetCurrent();
    if (auto* source = dynamic_cast<VoltageSourceModel*>(model))
        return source->GetBranchCurrent();
    throw std::invalid_argument("no current for " + name);
}

::testing::AssertionResult Netlist::Check(const std::string& expectations, double tolerance) const
{
    std::istringstream in(expectations);
    std::ostringstream failures;
    bool ok = true;
    for (std::string item; in >> item;) {
        size_t eq = item.find('=');
        size_t open = item.find('(');
        size_t close = item.find(')');
        // In "V(a,b)=2.5" the marks stand at 1, 5 and 6. A malformed item ends the check at once,
        // whereas wrong values are gathered so that one run reports them all.
        if (eq == std::string::npos || open == std::string::npos || close == std::string::npos || close > eq)
            return ::testing::AssertionFailure() << "bad expectation " << item;
        std::string what = item.substr(0, open);
        std::string args = item.substr(open + 1, close - open - 1);
        double expected = ParseValue(item.substr(eq + 1));
        double got = 0;
        if (what == "V") {
            size_t comma = args.find(',');
            got = comma == std::string::npos ? V(args, "0") : V(args.substr(0, comma), args.substr(comma + 1));
        } else if (what == "I") {
            got = I(args);
        } else {
            return ::testing::AssertionFailure() << "bad expectation " << item;
        }
        // Written as a negated "within" test so that a NaN result counts as a failure. An expected
        // 1000 allows 0.001 at the default tolerance, an expected 0.5m allows 1e-6.
        if (!(std::fabs(got - expected) <= tolerance * std::fmax(1.0, std::fabs(expected)))) {
            ok = false;
            failures << " " << item << " but got " << got << ";";
        }
    }
    if (ok)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << failures.str();
}

} // namespace testsupport
