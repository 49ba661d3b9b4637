#pragma once
// A continuous-time recurrent neuron: its state integrates its own output,
// with a self-connection on that state and a lateral connection to the state
// of the other neuron of its layer.

#include <QJsonObject>
#include <cstdint>
#include <string>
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

    // Every value, state included, for keeping a controller exactly.
    QJsonObject write() const;
    // Throws ControllerError naming `where` when a field is missing, not a
    // number, or the weights are not `connections` many.
    static Neuron read(const QJsonObject& o, uint64_t connections, const std::string& where);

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
