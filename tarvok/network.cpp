// The tracker network's step for any shape, its genetic operators, its
// check against the settings and its JSON.
#include "tarvok/network.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "engine/controller_json.h"
#include "engine/settings.h"

// Both layers and the timer draw from one shared generator, so the order here decides which draw
// lands where: reordering the loops gives a different network from the same generator state.
Network Network::drawn()
{
    const NetworkSettings& network = Settings::inst()->_task.network;
    const NetworkShape shape = network.shape;
    Layer hidden, output;
    for (uint64_t i = 0; i < shape.hidden; ++i)
        hidden._v.emplace_back(shape.hidden_inputs(), network.hidden);
    for (int i = 0; i < 2; ++i)
        output._v.emplace_back(shape.output_inputs(), network.output);
    Timer timer;
    if (shape.timer)
        timer = Timer::drawn(network);
    return Network({std::move(hidden), std::move(output)}, shape, timer);
}

// The layers must already agree with the shape, since nothing is checked here and a step indexes
// them through raw pointers by the shape's counts.
Network::Network(std::vector<Layer> ann, NetworkShape shape, Timer timer)
    : _ann(std::move(ann)), _shape(shape), _timer(timer)
{
}

Network::Layout Network::layout() const
{
    // A recurrent layer of two neurons has the same five inputs as the built one, yet still takes
    // the general step, because the flag alone rules out the compiled layouts.
    if (_shape.hidden != 2 || _shape.recurrent)
        return ANY_SHAPE;
    return _shape.timer ? TWO_BY_TWO_TIMED : TWO_BY_TWO;
}

Move Network::decide_any_shape(const Sensors& above, bool pull)
{
    const uint64_t n = _shape.hidden;
    Neuron* hidden = _ann[0]._v.data();
    Neuron* output = _ann[1]._v.data();
    // Inputs of a hidden neuron: the sensors, then the states of the other
    // hidden neurons but the next one, whose state is the lateral input.
    // Neurons later in the layer read the states earlier ones have just
    // taken.
    float in[5 + MAX_HIDDEN_NEURONS];
    float inner[MAX_HIDDEN_NEURONS];
    std::copy(above.begin(), above.end(), in);
    for (uint64_t i = 0; i < n; ++i) {
        // The neighbour wraps round. With n = 4 and recurrent on, neuron 1 takes neuron 2 as
        // lateral input and the states of 0 and 3 as inputs 5 and 6, so k ends at 7, which is
        // hidden_inputs(). The ascending j ties each weight to a fixed neuron.
        const uint64_t next = i + 1 == n ? 0 : i + 1;
        uint64_t k = 5;
        if (_shape.recurrent)
            for (uint64_t j = 0; j < n; ++j)
                if (j != i && j != next)
                    in[k++] = hidden[j].prev();
        // A lone hidden neuron would be its own neighbour, so its lateral input is 0 instead.
        inner[i] = hidden[i].eval(in, k, n > 1 ? hidden[next].prev() : 0.0f);
    }
    // Output 0 sees the state output 1 had after the previous step, while output 1 sees the one
    // output 0 has just taken; swapping the two lines changes the moves.
    float o0 = output[0].eval(inner, n, output[1].prev());
    float o1 = output[1].eval(inner, n, output[0].prev());
    if (_shape.timer)
        _timer.drive(above, o0, o1);
    // Outputs of 3 and 1 give a ratio of 2 * 4 / 4 = 2, a move of 2 to the left. Equal nonzero
    // outputs give distance 0, which becomes a pull when pulls are on.
    return move_of(o0, o1, pull);
}

// Weights and ranges of behaviour stay as they are; only what earlier steps left behind goes. The
// floor from NeuronRanges::lowest_state() counts on a state that starts at 0.
void Network::rest()
{
    for (Layer& layer : _ann)
        for (Neuron& n : layer._v)
            n.clear_state();
    _timer.remaining = 0;
}

// The partner needs the same number of hidden neurons, because its output neurons hold one weight
// for each. Neurons are copied with their states, so the child carries states from both parents
// until rest() is called.
Network Network::cross_over(const Network& partner) const
{
    // The timer reads the sensors, as the hidden layer does: it comes with it.
    return Network({_ann[0], partner._ann[1]}, _shape, _timer);
}

void Network::mutate()
{
    draws::Generator& g = Settings::inst()->_randomness_source;
    const NetworkSettings& network = Settings::inst()->_task.network;
    // The built shape picks a layer and then a neuron, which takes two draws where other shapes
    // take one. Merging the branches would shift every later draw from the shared generator.
    if (_shape.built()) {
        // Within the ranges the neurons were drawn from: the built ones
        // unless the settings give others.
        const uint64_t l = draws::full_u64(g) % _ann.size();
        Layer& layer = _ann[l];
        layer._v[draws::full_u64(g) % layer._v.size()].mutate(l == 0 ? network.hidden : network.output);
        return;
    }
    // Every neuron, and the timer, as likely as each other.
    const uint64_t hidden = _ann[0]._v.size();
    // With three hidden neurons and a timer there are six units: 0 to 2 are hidden neurons, 3 and
    // 4 the outputs, 5 the timer.
    const uint64_t unit = draws::full_u64(g) % (hidden + 2 + (_shape.timer ? 1 : 0));
    if (unit < hidden)
        _ann[0]._v[unit].mutate(network.hidden);
    else if (unit < hidden + 2)
        _ann[1]._v[unit - hidden].mutate(network.output);
    else
        _timer.mutate(network);
}

void Network::print() const
{
    for (const Layer& layer : _ann)
        for (const Neuron& n : layer._v) {
            // Neuron::print ends its own line, so the line break after it leaves an empty line
            // between neurons.
            n.print();
            std::cout << std::endl;
        }
    if (_shape.timer) {
        _timer.print();
        std::cout << std::endl;
    }
}

// The built shape counts 2 * 5 + 2 * 2 = 14 weights and four neurons. Vector lengths are counted,
// not spare capacity or the allocator's own overhead.
uint64_t Network::approximate_bytes()
{
    const NetworkShape& shape = Settings::inst()->_task.network.shape;
    const uint64_t weights = shape.hidden * shape.hidden_inputs() + 2 * shape.output_inputs();
    return (shape.hidden + 2) * sizeof(Neuron) + weights * sizeof(float) + 2 * sizeof(Layer);
}

std::string Network::settings_mismatch() const
{
    const NetworkSettings& network = Settings::inst()->_task.network;
    const NetworkShape& want = network.shape;
    // The hidden layer reads the sensors (and other hidden states), the two
    // output neurons the hidden layer.
    const uint64_t sizes[2] = {want.hidden, 2};
    const uint64_t inputs[2] = {want.hidden_inputs(), want.output_inputs()};
    // This must come first, since the loop below indexes two layers without looking at the size
    // again.
    if (_ann.size() != 2)
        return "the network has " + std::to_string(_ann.size()) + " layers, the settings give 2";
    if (_shape.recurrent != want.recurrent || _shape.timer != want.timer)
        return std::string("the network is ") + (_shape.recurrent ? "" : "not ") + "recurrent and " +
               (_shape.timer ? "has a" : "has no") + " timer, the settings give " + (want.recurrent ? "" : "not ") +
               "recurrent and " + (want.timer ? "a" : "no") + " timer";
    for (uint64_t l = 0; l < 2; ++l) {
        const std::string where = "layer " + std::to_string(l);
        const std::vector<Neuron>& neurons = _ann[l]._v;
        if (neurons.size() != sizes[l])
            return where + " has " + std::to_string(neurons.size()) + " neurons, the settings give " +
                   std::to_string(sizes[l]);
        for (uint64_t i = 0; i < neurons.size(); ++i)
            if (neurons[i].weight_count() != inputs[l])
                return where + " neuron " + std::to_string(i) + " has " + std::to_string(neurons[i].weight_count()) +
                       " weights, the settings give " + std::to_string(inputs[l]);
    }
    // Values are compared only once the shape fits, so a wrong shape is what gets reported first.
    return values_outside_settings();
}

std::string Network::values_outside_settings() const
{
    const NetworkSettings& network = Settings::inst()->_task.network;
    const NeuronRanges* ranges[2] = {&network.hidden, &network.output};
    // This can run on a network whose shape was not compared, so the loop stops at the two layers
    // there are ranges for.
    for (uint64_t l = 0; l < std::min<uint64_t>(_ann.size(), 2); ++l)
        for (uint64_t i = 0; i < _ann[l]._v.size(); ++i) {
            const std::string why = _ann[l]._v[i].out_of_range(*ranges[l]);
            if (!why.empty())
                return "layer " + std::to_string(l) + " neuron " + std::to_string(i) + ": " + why;
        }
    // The network's own flag decides here, not the one in the settings.
    if (_shape.timer) {
        const std::string why = _timer.out_of_range(network);
        if (!why.empty())
            return "the timer's " + why;
    }
    return {};
}

QJsonArray Network::write() const
{
    QJsonArray layers = controller_json::write_layers(_ann);
    // The built shape stays a plain array of two layers. read() takes the lack of a description to
    // mean that shape and refuses one that describes it, so each shape has a single form.
    if (!_shape.built()) {
        QJsonObject shape;
        shape["hidden_neurons"] = double(_shape.hidden);
        shape["recurrent"] = _shape.recurrent;
        if (_shape.timer)
            shape["timer"] = _timer.write();
        layers.append(shape);
    }
    return layers;
}

Network Network::read(const QJsonArray& layers)
{
    // Two layers: the hidden one, then two output neurons; any shape but the
    // built one is described by an object after them.
    if (layers.size() != 2 && !(layers.size() == 3 && layers[2].isObject()))
        throw ControllerError("the network has " + std::to_string(layers.size()) +
                              " layers, expected 2 (and a shape description)");
    // The default is the built shape, which is what an array of two layers keeps.
    NetworkShape shape;
    Timer timer;
    if (layers.size() == 3) {
        const QJsonObject o = layers[2].toObject();
        const std::string where = "the network's shape";
        const float hidden = controller_json::number(o, "hidden_neurons", where);
        // The negated test also refuses a value that is not a number, and it runs before the
        // conversion to an integer, so 0, 2.5 and 65 all fail here.
        if (!(hidden >= 1.0f && hidden <= float(MAX_HIDDEN_NEURONS) && hidden == std::floor(hidden)))
            throw ControllerError(where + ": \"hidden_neurons\" must be a whole number from 1 to " +
                                  std::to_string(MAX_HIDDEN_NEURONS));
        shape.hidden = static_cast<uint64_t>(hidden);
        if (!o.value("recurrent").isBool())
            throw ControllerError(where + ": \"recurrent\" must be true or false");
        shape.recurrent = o.value("recurrent").toBool();
        // The timer has no flag of its own in the JSON: the presence of its object is what turns
        // it on.
        shape.timer = o.contains("timer");
        if (shape.timer)
            timer = Timer::read(controller_json::object(o.value("timer"), "the timer"), "the timer");
        if (shape.built())
            throw ControllerError(where + " describes the built shape, which has no description");
    }
    const uint64_t sizes[2] = {shape.hidden, 2};
    // The expected weight counts follow from the description: four recurrent hidden neurons need 5
    // + 2 = 7 weights each, and each output neuron 4.
    const uint64_t inputs[2] = {shape.hidden_inputs(), shape.output_inputs()};
    std::vector<Layer> ann(2);
    for (int l = 0; l < 2; ++l) {
        const std::string where = "layer " + std::to_string(l);
        if (!layers[l].isArray())
            throw ControllerError(where + " is not an array of neurons");
        const QJsonArray neurons = layers[l].toArray();
        if (uint64_t(neurons.size()) != sizes[l])
            throw ControllerError(where + " has " + std::to_string(neurons.size()) + " neurons, expected " +
                                  std::to_string(sizes[l]));
        for (uint64_t i = 0; i < sizes[l]; ++i) {
            const std::string neuron = where + " neuron " + std::to_string(i);
            ann[l]._v.push_back(Neuron::read(controller_json::object(neurons[int(i)], neuron), inputs[l], neuron));
        }
    }
    // The settings play no part in reading; settings_mismatch() compares the result with them.
    return Network(std::move(ann), shape, timer);
}
