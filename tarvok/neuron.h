#pragma once
// A continuous-time recurrent neuron: its state integrates its own output,
// with a self-connection on that state and a lateral connection to the state
// of the other neuron of its layer.

#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tarvok/exponential.h"
#include "tarvok/network_settings.h"

using weights = std::vector<float>;

namespace lanes {
struct NeuronLanes;
}

// A mutated value within a range: drawn anew, or moved from `value` by the
// settings' mutation step.
float mutated_value(float value, const NeuronRanges::Range& r);
// "WHAT VALUE is outside [MIN, MAX]": a value that lies outside its range.
std::string outside(const std::string& what, float value, const NeuronRanges::Range& r);

class Neuron {
public:
    // Draws its values from the built ranges, or from the given ones.
    explicit Neuron(const uint64_t& connections, const NeuronRanges& ranges = NeuronRanges());

    // One time step; inputs holds one value per weight. Updates the state
    // and returns the output.
    float eval(const std::vector<float>& inputs, float layer_prev)
    {
        return eval_inputs(inputs.data(), _w.size(), layer_prev);
    }
    // The same for a neuron of N weights, as the innermost step of every
    // evaluation: the loop's length is known when it is compiled.
    template <uint64_t N>
    float eval(const float* inputs, float layer_prev)
    {
        return eval_inputs(inputs, N, layer_prev);
    }
    // The same for a neuron of `count` weights, the count known when run.
    float eval(const float* inputs, uint64_t count, float layer_prev)
    {
        return eval_inputs(inputs, count, layer_prev);
    }
    float prev() const { return _prev; }
    uint64_t weight_count() const { return _w.size(); }
    void clear_state() { _prev = 0.0f; }
    // Replaces one value by a fresh draw from the built ranges, or from
    // the given ones.
    void mutate(const NeuronRanges& ranges = NeuronRanges());
    void print() const;

    // The first parameter outside the range it is drawn from (the built
    // ranges, or the given ones), as "bias -11 is outside [-10, 0]"; empty
    // when every one lies within.
    std::string out_of_range(const NeuronRanges& ranges = NeuronRanges()) const;

    // Every value into lane `lane` of a group's neuron, and the state back
    // from there, for evaluations in lanes (lane_batch.h).
    void to_lane(lanes::NeuronLanes& n, uint64_t lane) const;
    void state_from_lane(const lanes::NeuronLanes& n, uint64_t lane);

    // Every value, state included, for keeping a controller exactly.
    QJsonObject write() const;
    // Throws ControllerError naming `where` when a field is missing, not a
    // number, the weights are not `connections` many, or the time constant
    // is not above 0.
    static Neuron read(const QJsonObject& o, uint64_t connections, const std::string& where);

private:
    Neuron() = default;
    float eval_inputs(const float* inputs, uint64_t count, float layer_prev)
    {
        const float* w = _w.data();
        float s = _bias;
        for (uint64_t i = 0; i < count; ++i)
            s = s + inputs[i] * w[i];
        s = (s - _self_w * _prev) + layer_prev * _layer_w;
        const float out = sigmoid(s);
        _prev = std::min(out / _time + _prev, 5.0f);
        return out;
    }
    // x times the logistic function of gain * x: 0 at 0, unbounded above.
    // Where the exponential would overflow or its result vanish beside 1,
    // the result is known without it.
    float sigmoid(const float& x) const
    {
        const float e = -(x * _gain);
        if (e > EXP_OVERFLOWS)
            return x / std::numeric_limits<float>::infinity();
        if (e < EXP_BESIDE_ONE)
            return x / 1.0f;
        return x / (1.0f + exponential::exp(e));
    }
    // e^x is infinite above log(FLT_MAX) = 88.72...; below -17 it is under
    // half the spacing of floats at 1, so 1 + e^x rounds to 1 exactly.
    static constexpr float EXP_OVERFLOWS = 89.0f;
    static constexpr float EXP_BESIDE_ONE = -17.0f;

    weights _w;
    float _bias = 0.0f;
    float _self_w = 0.0f;
    float _layer_w = 0.0f;
    float _gain = 0.0f;
    float _prev = 0.0f;
    float _time = 0.0f;
};
