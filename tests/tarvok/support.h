#pragma once
// Shared pieces of the tracker tests: neurons with chosen values, worlds in
// chosen positions, networks with fixed outputs, and a fixture that starts
// every test from fresh settings.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <array>
#include <cstring>
#include <vector>

#include "engine/controller_json.h"
#include "engine/settings.h"
#include "tarvok/individual.h"
#include "tarvok/land.h"
#include "tarvok/neuron.h"

// Steps an individual as the replay does.
class IndividualProbe {
public:
    static int step(Individual& i) { return i.eval_step(); }
    // A step decided by the network step written for any shape, whichever
    // step the individual's shape is compiled for.
    static int step_as_any_shape(Individual& i)
    {
        return i._l.apply(i._net.decide_any_shape(i._l.get_above(), Settings::inst()->_pull));
    }
    static uint64_t pad(const Individual& i) { return i._l.getX(); }
    static uint64_t timer_left(const Individual& i) { return i._net.timer().remaining; }
    static Timer& timer(Individual& i) { return i._net.timer(); }
    // Puts the individual on a world in a chosen position, as a run starts.
    static void place(Individual& i, Tarvok_land w)
    {
        i._l = std::move(w);
        i.begin_run();
    }
    // The run's steps with a small object wholly and a big one partly above the pad.
    static std::pair<uint64_t, uint64_t> shaping_counts(const Individual& i) { return {i._under_small, i._over_big}; }
    static const Tarvok_land& world(const Individual& i) { return i._l; }
    // Fitness testing's batch on a chosen path.
    static void evaluate_batch(lanes::Path path, Individual* const* individuals, uint64_t count, float* fitness)
    {
        Individual::evaluate_batch_on(path, individuals, count, fitness, EvaluationRuns::of_generation());
    }
};

// The bits of a float, and a float of given bits, for results that must
// agree bit for bit.
inline uint32_t bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

inline float from_bits(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

class TrackerTest : public testing::Test {
protected:
    void SetUp() override { Settings::recreate(); }
    static Settings& settings() { return *Settings::inst(); }
    static draws::Generator& generator() { return settings()._randomness_source; }
};

// Every value of a neuron, state included.
struct NeuronValues {
    std::vector<float> w;
    float bias = 0.0f, self_w = 0.0f, layer_w = 0.0f, gain = 1.0f, time = 1.0f, state = 0.0f;

    bool operator==(const NeuronValues& o) const
    {
        return w == o.w && bias == o.bias && self_w == o.self_w && layer_w == o.layer_w && gain == o.gain &&
               time == o.time && state == o.state;
    }
};

inline Neuron make_neuron(const NeuronValues& v)
{
    QJsonObject o;
    o["weights"] = controller_json::floats(v.w);
    o["bias"] = double(v.bias);
    o["self_w"] = double(v.self_w);
    o["layer_w"] = double(v.layer_w);
    o["gain"] = double(v.gain);
    o["time"] = double(v.time);
    o["state"] = double(v.state);
    return Neuron::read(o, v.w.size(), "test neuron");
}

inline NeuronValues values_of(const Neuron& n)
{
    const QJsonObject o = n.write();
    NeuronValues v;
    for (const auto& w : o["weights"].toArray())
        v.w.push_back(float(w.toDouble()));
    v.bias = float(o["bias"].toDouble());
    v.self_w = float(o["self_w"].toDouble());
    v.layer_w = float(o["layer_w"].toDouble());
    v.gain = float(o["gain"].toDouble());
    v.time = float(o["time"].toDouble());
    v.state = float(o["state"].toDouble());
    return v;
}

// The values of a whole network, layer by layer.
inline std::vector<std::vector<NeuronValues>> values_of(const std::vector<Layer>& ann)
{
    std::vector<std::vector<NeuronValues>> out;
    for (const Layer& l : ann) {
        out.emplace_back();
        for (const Neuron& n : l._v)
            out.back().push_back(values_of(n));
    }
    return out;
}

// A network whose outputs are o0 and o1 in every step: output neurons with
// gain 0 compute s / (1 + e^0) = bias / 2 whatever they receive.
inline std::vector<Layer> fixed_output_network(float o0, float o1)
{
    const NeuronValues hidden{{0, 0, 0, 0, 0}};
    NeuronValues out0{{0, 0}}, out1{{0, 0}};
    out0.gain = out1.gain = 0.0f;
    out0.bias = 2.0f * o0;
    out1.bias = 2.0f * o1;
    return {Layer{{make_neuron(hidden), make_neuron(hidden)}}, Layer{{make_neuron(out0), make_neuron(out1)}}};
}

// One pad move, by the shorter way round, of at most four columns.
inline void move_pad_towards(Tarvok_land& w, uint64_t pad_x)
{
    const uint64_t right = (pad_x + X_SIZE - w.getX()) % X_SIZE;
    if (right <= X_SIZE / 2)
        w.step(RIGHT, std::min<uint64_t>(right, 4));
    else
        w.step(LEFT, std::min<uint64_t>(X_SIZE - right, 4));
}

// A world whose falling object starts at the given column with the given
// length, found among the seeds, with the pad then moved to pad_x (at most
// four steps, so the object is still at row 10 or above).
inline Tarvok_land world_with(uint64_t object_x, uint64_t length, uint64_t pad_x)
{
    for (uint64_t seed = 0;; ++seed) {
        Tarvok_land w(seed);
        if (w.getF().x != object_x || w.getF().l != length)
            continue;
        while (w.getX() != pad_x)
            move_pad_towards(w, pad_x);
        return w;
    }
}

// The result counts of 600 steps of a world under a fixed move (or a pull in
// every step).
inline std::array<uint64_t, 13> counts_of_fixed_moves(uint64_t seed, Direction d, uint64_t dist, bool pulling)
{
    std::array<uint64_t, 13> counts{};
    Tarvok_land w(seed);
    for (int step = 0; step < 600; ++step) {
        const int r = pulling ? w.pull() : w.step(d, dist);
        if (r != NOTHING)
            ++counts[r + 6];
    }
    return counts;
}
