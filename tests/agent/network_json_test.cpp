// The agent's network as JSON: exact round trip and refused shapes.

#include <gtest/gtest.h>

#include <functional>

#include "agent/individual.h"
#include "engine/controller_json.h"
#include "engine/settings.h"

namespace {

// Flattens a network into one list so that a single comparison covers it. Each neuron gives its
// weight count, its weights and its bias in turn, so one with weights 0.5 and -1 and bias 0 gives
// 2, 0.5, -1, 0. The count makes a neuron that gained or lost a weight show up as such.
std::vector<float> network_values(const std::vector<Layer>& ann)
{
    std::vector<float> v;
    for (const Layer& l : ann)
        for (const Neuron& n : l._v) {
            v.push_back(float(n.getWeights().size()));
            v.insert(v.end(), n.getWeights().begin(), n.getWeights().end());
            v.push_back(n.getBias());
        }
    return v;
}

TEST(AgentNetworkJson, RoundTripKeepsEveryWeightAndBias)
{
    for (uint64_t hidden : {0, 1, 6}) {
        Settings::recreate();
        Settings& s = *Settings::inst();
        s._internal_layers_count = hidden ? 1 : 0;
        s._internal_layers_sizes = hidden ? std::vector<uint64_t>{hidden} : std::vector<uint64_t>{};
        Individual original;
        // A new individual's input weights are all 1. The mutations put drawn values in their
        // place here and there, so the round trip has to carry more than constants in that layer
        // too.
        for (int m = 0; m < 20; ++m)
            original.mutate();
        const std::unique_ptr<Individual> back = Individual::read_network(original.write_network());
        // The floats are compared with ==, without tolerance, so a value that lost even its last
        // bit on the way through JSON fails here.
        EXPECT_EQ(network_values(back->getAnn()), network_values(original.getAnn())) << "hidden " << hidden;
    }
}

TEST(AgentNetworkJson, RefusesOtherShapes)
{
    Settings::recreate();
    // The table below counts on this size: with two hidden neurons, each output neuron must have
    // two weights, and layer 2 is the output layer.
    Settings::inst()->_internal_layers_sizes = {2};
    const QJsonArray good = Individual().write_network();

    // Applies one edit to the neurons of one layer and returns the whole network. toArray() gives
    // a copy, so the edited array has to be stored back, and good itself stays as it was for the
    // next row.
    const auto changed = [&good](int layer, const std::function<void(QJsonArray&)>& change) {
        QJsonArray layers = good;
        QJsonArray neurons = layers[layer].toArray();
        change(neurons);
        layers[layer] = neurons;
        return layers;
    };
    const auto weights_of = [](QJsonArray& neurons, int n, QJsonArray w) {
        QJsonObject o = neurons[n].toObject();
        o["weights"] = w;
        neurons[n] = o;
    };
    // A copy of the hidden layer at the end makes four layers, each well formed in itself, so only
    // their number can be refused.
    QJsonArray four_layers = good;
    four_layers.append(good[1]);

    // Each row breaks one thing in a good network. The message is a fragment that the error text
    // must contain, not the whole text.
    const struct {
        const char* what;
        QJsonArray layers;
        const char* message;
    } cases[] = {
        {"four layers", four_layers, "4 layers"},
        {"one layer", QJsonArray{good[0]}, "1 layers"},
        {"two input neurons", changed(0, [](QJsonArray& n) { n.removeLast(); }), "layer 0 has 2 neurons"},
        {"empty hidden layer", changed(1, [](QJsonArray& n) { n = QJsonArray(); }), "no neurons"},
        {"input neuron with two weights", changed(0, [&](QJsonArray& n) { weights_of(n, 1, {1.0, 1.0}); }),
         "layer 0 neuron 1 has 2 weights, expected 1"},
        {"output reading three hidden outputs",
         changed(2, [&](QJsonArray& n) { weights_of(n, 0, {0.1, 0.2, 0.3}); }),
         "layer 2 neuron 0 has 3 weights, expected 2"},
        {"no bias", changed(2, [](QJsonArray& n) {
             QJsonObject o = n[1].toObject();
             o.remove("bias");
             n[1] = o;
         }),
         "\"bias\""},
    };
    for (const auto& c : cases) {
        // ADD_FAILURE records a network that was wrongly read and lets the remaining rows run. An
        // exception of another type is not caught here and fails the test.
        try {
            Individual::read_network(c.layers);
            ADD_FAILURE() << c.what << " was read";
        } catch (const ControllerError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

// A replayed network may have another hidden layer than the settings give;
// only a value no settings draw is named: a weight outside [-1, 1], a bias
// other than its fixed value.
TEST(AgentNetworkJson, ValuesOutsideTheSettingsAreNamedWhateverTheShape)
{
    Settings::recreate();
    Settings::inst()->_internal_layers_sizes = {2};
    const QJsonArray good = Individual().write_network();
    // The network was written with a hidden layer of two neurons. Removing that layer from the
    // settings now makes every network read below differ from them in shape.
    Settings::inst()->_internal_layers_count = 0;
    Settings::inst()->_internal_layers_sizes.clear();
    const auto changed = [&good](int layer, int neuron, const char* key, const QJsonValue& value) {
        QJsonArray layers = good;
        QJsonArray neurons = layers[layer].toArray();
        QJsonObject o = neurons[neuron].toObject();
        o[key] = value;
        neurons[neuron] = o;
        layers[layer] = neurons;
        return layers;
    };
    // Both edits keep the shape: a hidden neuron has three weights, one per input neuron, and the
    // array still holds three. Only the value 1.5 at index 1, or the bias 0.25 where 0 is fixed,
    // is out of place.
    const std::pair<QJsonArray, std::string> cases[] = {
        {good, ""},
        {changed(1, 0, "weights", QJsonArray{0.5, 1.5, 0.0}), "the hidden layer neuron 0 weight 1 1.5 is outside [-1, 1]"},
        {changed(2, 0, "bias", 0.25), "layer 2 neuron 0 bias 0.25 is not 0"},
    };
    for (const auto& [layers, message] : cases) {
        const std::unique_ptr<Individual> read = Individual::read_network(layers);
        EXPECT_EQ(read->values_outside_settings(), message);
        // This holds for the unedited network as well, so the shape is reported apart from the
        // values.
        EXPECT_NE(read->settings_mismatch(), "") << "the settings give no hidden layer";
    }
}

}  // namespace
