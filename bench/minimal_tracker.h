#pragma once
// The yardstick of the tracker's hot path: the arithmetic of one world step
// and nothing else (five sensors, four neurons, the pad's move and the
// object's fall), with the network in plain arrays and the world in four
// numbers. Fed the same networks and worlds as the real evaluation, it does
// the same float operations on the same values.

#include <cstdint>
#include <vector>

#include "tarvok/individual.h"

// The objects a world lets fall, in order, and where its pad starts.
struct World_course {
    uint64_t pad;
    std::vector<uint64_t> x, l;

    // The course of the world of `seed` over `steps` steps without pulls.
    World_course(uint64_t seed, uint64_t steps);
};

class Minimal_tracker {
public:
    // The network of the individual, states included.
    explicit Minimal_tracker(const Individual& individual);

    // Runs `steps` steps on the course; returns where the pad ends, so that
    // nothing can be left out.
    uint64_t run(const World_course& course, uint64_t steps);

private:
    template <int INPUTS>
    float neuron(int k, const float* inputs, float layer_prev);

    float _w[4][5] = {};
    float _bias[4], _self_w[4], _layer_w[4], _gain[4], _time[4], _prev[4];
};
