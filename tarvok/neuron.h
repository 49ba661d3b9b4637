#pragma once
// A continuous-time recurrent neuron: its state integrates its own output,
// with a self-connection on that state and a lateral connection to the state
// of the other neuron of its layer.

#include <cstdint>
#include <vector>

using weights = std::vector<float>;

class Neuron {
public:
    explicit Neuron(const uint64_t& connections);

    // One time step; inputs holds one value per weight. Updates the state
    // and returns the output.
    float eval(const float* inputs, float layer_prev);
    float eval(const std::vector<float>& inputs, float layer_prev) { return eval(inputs.data(), layer_prev); }
    float prev() const { return _prev; }
    void mutate();
    void print() const;

    // Every value, for saving and reloading a controller exactly.
    struct Values {
        weights w;
        float bias, self_w, layer_w, gain, prev, time;
    };
    Values values() const;
    static Neuron from_values(const Values& v);

private:
    Neuron() = default;
    float sigmoid(const float& x) const;

    weights _w;
    float _bias = 0.0f;
    float _self_w = 0.0f;
    float _layer_w = 0.0f;
    float _gain = 0.0f;
    float _prev = 0.0f;
    float _time = 0.0f;
};
