/*
 * Computes a neuron's output as bias plus weighted inputs, with weights that are drawn at random,
 * set to one value or read from JSON.
 */
#include "agent/neuron.h"

#include <iostream>

#include "engine/controller_json.h"
#include "engine/settings.h"

// Takes one draw per weight, in index order; the bias stays 0.
Neuron::Neuron(const uint64_t& connections)
{
    draws::Generator& g = Settings::inst()->_randomness_source;
    _w.resize(connections);
    for (float& w : _w)
        w = draws::uniform_float(g, -1.0f, 1.0f);
}

Neuron::Neuron(const uint64_t& connections, const float& w) : _w(connections, w) {}

// There must be at least as many weights as inputs, since the loop runs over the inputs.
float Neuron::eval(const std::vector<float>& inputs) const
{
    float s = _bias;
    for (uint64_t k = 0; k < inputs.size(); ++k)
        s = s + inputs[k] * _w[k];
    return s;
}

// The index picks the input only; the weight is always the first.
float Neuron::eval(const std::vector<float>& inputs, const uint64_t& i) const
{
    return inputs[i] * _w[0] + _bias;
}

void Neuron::print() const
{
    for (float w : _w)
        std::cout << double(w) << ' ';
    std::cout << std::endl;
}

QJsonObject Neuron::write() const
{
    QJsonObject o;
    o["weights"] = controller_json::floats(_w);
    o["bias"] = double(_bias);
    return o;
}

Neuron Neuron::read(const QJsonObject& o, uint64_t connections, const std::string& where)
{
    Neuron n;
    n._w = controller_json::weights(o, connections, where);
    n._bias = controller_json::number(o, "bias", where);
    return n;
}
