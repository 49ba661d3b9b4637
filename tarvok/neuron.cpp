#include "neuron.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>

#include "controller_json.h"
#include "settings.h"

namespace {
// The ranges the parameters are drawn from, bounds included (a draw of
// u * (b - a) + a reaches b).
struct Range {
    float low, high;
    bool holds(float v) const { return v >= low && v <= high; }
};
constexpr Range WEIGHT{-5.0f, 5.0f};
constexpr Range BIAS{-10.0f, 0.0f};
constexpr Range GAIN{1.0f, 5.0f};
constexpr Range TIME{1.0f, 2.0f};

draws::Generator& shared() { return Settings::inst()->_randomness_source; }
float draw(Range r) { return draws::uniform_float(shared(), r.low, r.high); }
float weight_draw() { return draw(WEIGHT); }
float bias_draw() { return draw(BIAS); }
float gain_draw() { return draw(GAIN); }
float time_draw() { return draw(TIME); }

std::string outside(const std::string& what, float value, Range r)
{
    std::ostringstream text;
    text << what << " " << double(value) << " is outside [" << double(r.low) << ", " << double(r.high) << "]";
    return text.str();
}
}  // namespace

Neuron::Neuron(const uint64_t& connections)
{
    _prev = 0.0f;
    _self_w = weight_draw();
    _layer_w = weight_draw();
    _bias = bias_draw();
    _gain = gain_draw();
    _time = time_draw();
    _w.resize(connections);
    for (float& w : _w)
        w = weight_draw();
}

void Neuron::mutate()
{
    if (draws::uniform_int(shared(), 0, 1) == 1) {
        const uint64_t j = draws::uniform_int(shared(), 0, _w.size() - 1);
        _w[j] = weight_draw();
        return;
    }
    switch (draws::uniform_int(shared(), 0, 4)) {
    case 0: _self_w = weight_draw(); break;
    case 1: _layer_w = weight_draw(); break;
    case 2: _bias = bias_draw(); break;
    case 3: _gain = gain_draw(); break;
    default: _time = time_draw(); break;
    }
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

std::string Neuron::out_of_range() const
{
    for (std::size_t i = 0; i < _w.size(); ++i)
        if (!WEIGHT.holds(_w[i]))
            return outside("weight " + std::to_string(i), _w[i], WEIGHT);
    const std::pair<const char*, std::pair<float, Range>> fields[] = {
        {"self_w", {_self_w, WEIGHT}}, {"layer_w", {_layer_w, WEIGHT}}, {"bias", {_bias, BIAS}},
        {"gain", {_gain, GAIN}},       {"time", {_time, TIME}}};
    for (const auto& [name, field] : fields)
        if (!field.second.holds(field.first))
            return outside(name, field.first, field.second);
    // The state is capped above; below it is bounded only by the run's length.
    if (!std::isfinite(_prev))
        return "state " + std::to_string(_prev) + " is not finite";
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
    Neuron n;
    n._w = controller_json::weights(o, connections, where);
    n._bias = controller_json::number(o, "bias", where);
    n._self_w = controller_json::number(o, "self_w", where);
    n._layer_w = controller_json::number(o, "layer_w", where);
    n._gain = controller_json::number(o, "gain", where);
    n._time = controller_json::number(o, "time", where);
    n._prev = controller_json::number(o, "state", where);
    return n;
}
