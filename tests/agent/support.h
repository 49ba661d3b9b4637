#pragma once
// Helpers shared by the agent's unit tests: hand-made worlds and networks,
// a look inside an individual, and capture of a standard stream.

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "agent/flatland.h"
#include "agent/individual.h"

// Reaches the parts of an individual that only the replay uses.
class IndividualProbe {
public:
    static Position step(Individual& i) { return i.eval_step(); }
    static Flatland& world(Individual& i) { return i._f; }
};

inline Grid empty_grid()
{
    Grid g;
    for (auto& row : g)
        row.fill(EMPTY);
    return g;
}

inline bool same_world(const Flatland& a, const Flatland& b)
{
    for (uint64_t y = 0; y < SIZE; ++y)
        for (uint64_t x = 0; x < SIZE; ++x)
            if (a.getPosition(y, x) != b.getPosition(y, x))
                return false;
    const Coordinates ca = a.getC(), cb = b.getC();
    return ca._x == cb._x && ca._y == cb._y && ca._o == cb._o;
}

// A layer whose neuron k has the weights w[k] and the bias b[k].
inline Layer layer(const std::vector<std::vector<float>>& w, const std::vector<float>& b)
{
    Layer l;
    for (uint64_t k = 0; k < w.size(); ++k) {
        Neuron n(w[k].size(), 0.0f);
        n.getWeights() = w[k];
        n.setBias(b[k]);
        l._v.push_back(n);
    }
    return l;
}

inline Layer identity_input_layer()
{
    return layer({{1.0f}, {1.0f}, {1.0f}}, {0.0f, 0.0f, 0.0f});
}

// Output (0, 0.2, 0) whatever it senses: always straight ahead.
inline std::vector<Layer> straight_network()
{
    return {identity_input_layer(), layer({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0.0f, 0.2f, 0.0f})};
}

// Redirects a standard stream into a string while alive.
class StreamCapture {
public:
    explicit StreamCapture(std::ostream& stream) : _stream(stream), _old(stream.rdbuf(_buffer.rdbuf())) {}
    ~StreamCapture() { _stream.rdbuf(_old); }
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;
    std::string text() const { return _buffer.str(); }

private:
    std::ostream& _stream;
    std::ostringstream _buffer;
    std::streambuf* _old;
};
