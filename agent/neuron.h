#pragma once
// A linear unit: weighted sum plus bias, no squashing.

#include <QJsonObject>
#include <cstdint>
#include <string>
#include <vector>

using weights = std::vector<float>;

class Neuron {
public:
    // Random weights from the shared generator, uniform over -1..1.
    explicit Neuron(const uint64_t& connections);
    // Every weight equal to w.
    Neuron(const uint64_t& connections, const float& w);

    float eval(const std::vector<float>& inputs) const;
    // A one-input unit that reads input i.
    float eval(const std::vector<float>& inputs, const uint64_t& i) const;
    void print() const;

    // For mutation (one weight at a time) and the output layer's set-up (its
    // middle bias).
    weights& getWeights() { return _w; }
    const weights& getWeights() const { return _w; }
    float getBias() const { return _bias; }
    void setBias(float bias) { _bias = bias; }

    // Weights and bias, for keeping a controller exactly.
    QJsonObject write() const;
    // Throws ControllerError naming `where` when a field is missing, not a
    // number, or the weights are not `connections` many.
    static Neuron read(const QJsonObject& o, uint64_t connections, const std::string& where);

private:
    Neuron() = default;

    weights _w;
    float _bias = 0.0f;
};
