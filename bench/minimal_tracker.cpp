// The tracker step's bare arithmetic, written as plainly as it can be.
#include "bench/minimal_tracker.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

#include "tarvok/land.h"

World_course::World_course(uint64_t seed, uint64_t steps)
{
    // Pulling each object down leads straight to the next one, without playing the falls. For 600
    // steps the loop keeps 600 / 14 + 2 = 44 objects, and run() gets no further than index 42.
    Tarvok_land world(seed);
    pad = world.getX();
    // Without pulls an object lands every 14 steps.
    for (uint64_t k = 0; k <= steps / (Y_SIZE - 1) + 1; ++k) {
        x.push_back(world.getF().x);
        l.push_back(world.getF().l);
        world.pull();
    }
}

Minimal_tracker::Minimal_tracker(const Individual& individual)
{
    // Counts on across the layers, so the two hidden neurons take 0 and 1 and the two outputs 2
    // and 3, as run() expects. The arrays have room for four neurons of five weights and nothing
    // checks this.
    int k = 0;
    for (const auto& layer : individual.write_network())
        for (const auto& value : layer.toArray()) {
            const QJsonObject n = value.toObject();
            const QJsonArray w = n["weights"].toArray();
            for (int i = 0; i < w.size(); ++i)
                _w[k][i] = float(w[i].toDouble());
            _bias[k] = float(n["bias"].toDouble());
            _self_w[k] = float(n["self_w"].toDouble());
            _layer_w[k] = float(n["layer_w"].toDouble());
            _gain[k] = float(n["gain"].toDouble());
            _time[k] = float(n["time"].toDouble());
            _prev[k] = float(n["state"].toDouble());
            ++k;
        }
}

template <int INPUTS>
inline float Minimal_tracker::neuron(int k, const float* inputs, float layer_prev)
{
    float s = _bias[k];
    for (int i = 0; i < INPUTS; ++i)
        s = s + inputs[i] * _w[k][i];
    // Keep the grouping: float addition depends on its order, and another order could round
    // differently from the real evaluation.
    s = (s - _self_w[k] * _prev[k]) + layer_prev * _layer_w[k];
    const float out = s / (1.0f + expf(-(s * _gain[k])));
    // The state is capped from above only: out 2, time 4 and state 4.8 give 5.3, kept as 5.
    _prev[k] = std::min(out / _time[k] + _prev[k], 5.0f);
    return out;
}

// The neurons' states are not reset here, so a second call goes on from where the first left them.
uint64_t Minimal_tracker::run(const World_course& course, uint64_t steps)
{
    const auto wrap = [](uint64_t x) { return x >= X_SIZE ? x - X_SIZE : x; };
    uint64_t pad = course.pad, object = 0, y = Y_SIZE - 1;
    uint64_t ox = course.x[0], ol = course.l[0];
    for (uint64_t step = 0; step < steps; ++step) {
        float sensors[5];
        for (uint64_t i = 0; i < 5; ++i)
            sensors[i] = static_cast<float>(wrap(wrap(pad + i) + X_SIZE - ox) < ol);
        // The order of the calls counts: h0 sees neuron 1's state from the step before, while h1
        // sees the state neuron 0 has just stored. The outputs do the same.
        const float h0 = neuron<5>(0, sensors, _prev[1]);
        const float h1 = neuron<5>(1, sensors, _prev[0]);
        const float hidden[2] = {h0, h1};
        const float o0 = neuron<2>(2, hidden, _prev[3]);
        const float o1 = neuron<2>(3, hidden, _prev[2]);
        const float ratio = (std::fabs(o0 - o1) * 4.0f) / std::fabs(o0 + o1);
        // Outputs 3 and 1 give 2 * 4 / 4 = 2, a move of two to the left. A sum of zero makes the
        // ratio infinite or NaN, which fails the comparison and so moves 4.
        const uint64_t dist = ratio < 4.0f ? static_cast<uint64_t>(ratio) : 4;
        pad = wrap(o0 > o1 ? pad + X_SIZE - dist : pad + dist);
        if (y == 0) {
            ++object;
            ox = course.x[object];
            ol = course.l[object];
            y = Y_SIZE - 1;
        }
        --y;
    }
    return pad;
}
