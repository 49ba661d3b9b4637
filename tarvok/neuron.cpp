/*
 * Draws a neuron's parameters from the ranges in the settings, changes one of them at a time, and
 * carries the neuron to and from vector lanes and JSON. Drawing and mutation share one generator,
 * so the number and order of draws are part of the result. The state sits beside the parameters:
 * it starts at 0, goes out with them to a lane or to JSON, and is the one value a lane hands back.
 * Reading checks only what a step needs, and the range check is a separate call.
 */
#include "tarvok/neuron.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>

#include "engine/controller_json.h"
#include "engine/settings.h"
#include "tarvok/lane_batch.h"

namespace {
// One value from a range: u * (max - min) + min.
float draw(const NeuronRanges::Range& r) { return draws::uniform_float(shared_generator(), r.min, r.max); }
// A value that is not a number fails both comparisons and so counts as outside.
bool holds(const NeuronRanges::Range& r, float v) { return v >= r.min && v <= r.max; }
}  // namespace

std::string outside(const std::string& what, float value, const NeuronRanges::Range& r)
{
    std::ostringstream text;
    text << what << " " << double(value) << " is outside [" << double(r.min) << ", " << double(r.max) << "]";
    return text.str();
}

// With a step of 0.1 and a range of -5 to 5 the reach is 1: a value of 4.5 draws from 3.5 to 5.5,
// and whatever lands above 5 becomes 5.
float mutated_value(float value, const NeuronRanges::Range& r)
{
    const float step = Settings::inst()->_task.network.mutation_step;
    if (step == 0.0f)
        return draw(r);
    const float reach = step * (r.max - r.min);
    return std::clamp(draws::uniform_float(shared_generator(), value - reach, value + reach), r.min, r.max);
}

Neuron::Neuron(const uint64_t& connections, const NeuronRanges& ranges)
{
    _prev = 0.0f;
    // Changing the order of these draws, or adding one, gives different neurons from the same
    // generator state.
    _self_w = draw(ranges.weight);
    _layer_w = draw(ranges.weight);
    _bias = draw(ranges.bias);
    _gain = draw(ranges.gain);
    _time = draw(ranges.time);
    _w.resize(connections);
    for (float& w : _w)
        w = draw(ranges.weight);
}

// Half the mutations go to the input weights, the other half to the five single values. With five
// inputs each value has a chance of 1 in 10; with two, each weight has 1 in 4.
void Neuron::mutate(const NeuronRanges& ranges)
{
    if (draws::uniform_int(shared_generator(), 0, 1) == 1) {
        // There must be at least one weight, or size() - 1 wraps round; the settings ensure it by
        // refusing a network without hidden neurons.
        const uint64_t j = draws::uniform_int(shared_generator(), 0, _w.size() - 1);
        _w[j] = mutated_value(_w[j], ranges.weight);
        return;
    }
    switch (draws::uniform_int(shared_generator(), 0, 4)) {
    case 0: _self_w = mutated_value(_self_w, ranges.weight); break;
    case 1: _layer_w = mutated_value(_layer_w, ranges.weight); break;
    case 2: _bias = mutated_value(_bias, ranges.bias); break;
    case 3: _gain = mutated_value(_gain, ranges.gain); break;
    default: _time = mutated_value(_time, ranges.time); break;
    }
}

// Each weight has a row with one entry per lane, so neighbouring lanes hold the same weight of
// different networks. Rows past this neuron's weights are left untouched.
void Neuron::to_lane(lanes::NeuronLanes& n, uint64_t lane) const
{
    for (std::size_t i = 0; i < _w.size(); ++i)
        n.w[i][lane] = _w[i];
    n.bias[lane] = _bias;
    n.self_w[lane] = _self_w;
    n.layer_w[lane] = _layer_w;
    n.gain[lane] = _gain;
    n.time[lane] = _time;
    n.state[lane] = _prev;
}

// The lane must be the one to_lane() filled for this neuron; its parameters are not copied back.
void Neuron::state_from_lane(const lanes::NeuronLanes& n, uint64_t lane)
{
    _prev = n.state[lane];
}

void Neuron::print() const
{
    std::cout << "weights: ";
    for (float w : _w)
        std::cout << double(w) << ", ";
    std::cout << "self_w: " << double(_self_w) << ", ";
    std::cout << "layer_w: " << double(_layer_w) << ", ";
    std::cout << "gain: " << double(_gain) << ", ";
    std::cout << "bias: " << double(_bias) << ", ";
    std::cout << std::endl;
}

// Only the first value outside its range is named, weights before the single values and the state
// last.
std::string Neuron::out_of_range(const NeuronRanges& ranges) const
{
    for (std::size_t i = 0; i < _w.size(); ++i)
        if (!holds(ranges.weight, _w[i]))
            return outside("weight " + std::to_string(i), _w[i], ranges.weight);
    const std::pair<const char*, std::pair<float, NeuronRanges::Range>> fields[] = {
        {"self_w", {_self_w, ranges.weight}}, {"layer_w", {_layer_w, ranges.weight}}, {"bias", {_bias, ranges.bias}},
        {"gain", {_gain, ranges.gain}},       {"time", {_time, ranges.time}}};
    for (const auto& [name, field] : fields)
        if (!holds(field.second, field.first))
            return outside(name, field.first, field.second);
    // Capped at 5 above; below, a step lowers it by so little that it stops
    // at a floor the ranges give.
    const NeuronRanges::Range states{ranges.lowest_state(), 5.0f};
    // For the built ranges the floor is -0.2785 * 2^26, about -1.87e7.
    if (!holds(states, _prev))
        return outside("state", _prev, states);
    return {};
}

QJsonObject Neuron::write() const
{
    QJsonObject o;
    o["weights"] = controller_json::floats(_w);
    o["bias"] = double(_bias);
    o["self_w"] = double(_self_w);
    o["layer_w"] = double(_layer_w);
    o["gain"] = double(_gain);
    o["time"] = double(_time);
    o["state"] = double(_prev);
    return o;
}

Neuron Neuron::read(const QJsonObject& o, uint64_t connections, const std::string& where)
{
    // The keys must match those write() uses; a field added to one belongs in the other.
    Neuron n;
    n._w = controller_json::weights(o, connections, where);
    n._bias = controller_json::number(o, "bias", where);
    n._self_w = controller_json::number(o, "self_w", where);
    n._layer_w = controller_json::number(o, "layer_w", where);
    n._gain = controller_json::number(o, "gain", where);
    n._time = controller_json::number(o, "time", where);
    n._prev = controller_json::number(o, "state", where);
    // The state grows by the output over the time constant.
    if (!(n._time > 0.0f))
        throw ControllerError(where + ": \"time\" is " + float_text(n._time) + ": a time constant must be above 0");
    return n;
}
