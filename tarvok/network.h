#pragma once
// The tracker's recurrent network: a hidden layer reading the five sensors,
// two output neurons and an optional timer; one step from sensor values to
// the pad's move, the genetic operators, the check against the settings and
// the network's JSON.

#include <QJsonArray>
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "tarvok/land.h"
#include "tarvok/network_settings.h"
#include "tarvok/neuron.h"
#include "tarvok/timer.h"

struct Layer {
    std::vector<Neuron> _v;
};

// The pad's move for the two outputs: towards the larger, by a distance
// from their difference against their sum; a pull instead of standing
// still when pulls are on.
inline Move move_of(float o0, float o1, bool pull)
{
    const float ratio = (std::fabs(o0 - o1) * 4.0f) / std::fabs(o0 + o1);
    const uint64_t dist = ratio < 4.0f ? static_cast<uint64_t>(ratio) : 4;
    return Move{o0 > o1 ? LEFT : RIGHT, dist, pull && dist == 0};
}

class Network {
public:
    // A random network of the shape and ranges the settings give, drawn
    // from the shared generator: hidden neurons, output neurons, timer.
    static Network drawn();
    // The given layers: the built shape unless another is given.
    explicit Network(std::vector<Layer> ann, NetworkShape shape = NetworkShape(), Timer timer = Timer());

    // The layouts a step is compiled for: two layers of two neurons (the
    // built one), the same with a timer, and any other shape.
    enum Layout { TWO_BY_TWO, TWO_BY_TWO_TIMED, ANY_SHAPE };
    Layout layout() const;
    // Calls f with the layout of this network as a compile-time constant.
    template <typename F>
    void with_layout(const F& f) const;
    // One step: the move for the sensor values, "pull" given; neuron states
    // and the timer move on.
    template <Layout L>
    Move decide(const Sensors& above, bool pull);
    // The same, written for any shape; the compiled layouts must agree with it.
    Move decide_any_shape(const Sensors& above, bool pull);
    // Every neuron's state to 0 and the timer stopped.
    void rest();

    // The receiver's hidden layer (and timer, which reads the sensors as the
    // hidden layer does) with the partner's output layer.
    Network cross_over(const Network& partner) const;
    // One value changed within the ranges the settings give.
    void mutate();

    const std::vector<Layer>& layers() const { return _ann; }
    std::vector<Layer>& layers() { return _ann; }
    const NetworkShape& shape() const { return _shape; }
    const Timer& timer() const { return _timer; }
    Timer& timer() { return _timer; }

    // The neurons' lines, then the timer's when there is one.
    void print() const;
    // Every value a step uses, neuron states included; any shape but the
    // built one is described by an object after the layers.
    QJsonArray write() const;
    // A network from such JSON; throws ControllerError naming what is wrong.
    static Network read(const QJsonArray& layers);
    // What keeps this network from being one the current settings build:
    // a shape other than theirs or a parameter outside the range it is
    // drawn from (a state that is not finite). Empty when there is nothing.
    std::string settings_mismatch() const;
    // A value outside the range the settings draw it from, whatever the
    // shape; empty when there is none.
    std::string values_outside_settings() const;
    // Memory a network of the settings' shape takes besides its own object.
    static uint64_t approximate_bytes();

private:
    std::vector<Layer> _ann;
    NetworkShape _shape;
    Timer _timer;  // used with _shape.timer
};

template <typename F>
inline void Network::with_layout(const F& f) const
{
    switch (layout()) {
    case TWO_BY_TWO:
        f(std::integral_constant<Layout, TWO_BY_TWO>());
        break;
    case TWO_BY_TWO_TIMED:
        f(std::integral_constant<Layout, TWO_BY_TWO_TIMED>());
        break;
    case ANY_SHAPE:
        f(std::integral_constant<Layout, ANY_SHAPE>());
        break;
    }
}

template <Network::Layout L>
inline Move Network::decide(const Sensors& above, bool pull)
{
    if (L == ANY_SHAPE)
        return decide_any_shape(above, pull);
    Neuron* hidden = _ann[0]._v.data();
    Neuron* output = _ann[1]._v.data();
    // Within a layer neuron 1 reads the state neuron 0 has just taken.
    const float h0 = hidden[0].eval<5>(above.data(), hidden[1].prev());
    const float h1 = hidden[1].eval<5>(above.data(), hidden[0].prev());
    const float inner[2] = {h0, h1};
    float o0 = output[0].eval<2>(inner, output[1].prev());
    float o1 = output[1].eval<2>(inner, output[0].prev());
    if (L == TWO_BY_TWO_TIMED)
        _timer.drive(above, o0, o1);
    return move_of(o0, o1, pull);
}
