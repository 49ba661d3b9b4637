#pragma once
// The tracker's optional keys for the shape of its network and the ranges
// its parameters are drawn from. Absent, the network is the built one: two
// hidden neurons reading each other's state, two output neurons, and the
// built ranges.

#include <cstdint>

#include "engine/setting_keys.h"

class SettingsReader;

// Where a kind of neuron draws its values from, both ends included. The
// weights range also holds the self and lateral weights.
struct NeuronRanges {
    struct Range {
        float min, max;
        bool operator==(const Range& o) const { return min == o.min && max == o.max; }
    };
    Range weight{-5.0f, 5.0f};
    Range bias{-10.0f, 0.0f};
    Range gain{1.0f, 5.0f};
    Range time{1.0f, 2.0f};

    bool operator==(const NeuronRanges& o) const
    {
        return weight == o.weight && bias == o.bias && gain == o.gain && time == o.time;
    }
    // The lowest state a neuron drawn from these ranges reaches when it
    // starts at 0 (the highest is 5), however long it runs.
    float lowest_state() const;
};

// The largest hidden layer: its recurrent weights grow with the square.
constexpr uint64_t MAX_HIDDEN_NEURONS = 64;

// What a tracker network looks like.
struct NetworkShape {
    // Hidden neurons; each reads the five sensors.
    uint64_t hidden = 2;
    // false: each hidden neuron reads the state of the next one in the layer
    // (of the other one, with two); true: of every other one, with a weight
    // for each.
    bool recurrent = false;
    // A timer unit that adds its motor weights to the outputs (see timer.h).
    bool timer = false;

    bool built() const { return hidden == 2 && !recurrent && !timer; }
    bool operator==(const NetworkShape& o) const
    {
        return hidden == o.hidden && recurrent == o.recurrent && timer == o.timer;
    }
    // Inputs of a hidden and of an output neuron, besides the lateral state.
    uint64_t hidden_inputs() const { return 5 + (recurrent && hidden > 2 ? hidden - 2 : 0); }
    uint64_t output_inputs() const { return hidden; }
};

struct NetworkSettings {
    NetworkShape shape;
    NeuronRanges hidden, output;
    // "network.timer.length_max": the longest a timer can run, in steps.
    float timer_length_max = 20.0f;
    // "network.timer.threshold_min", "network.timer.threshold_max": where
    // the threshold is drawn from. It counts sensors, so whole numbers
    // between them are what can come of it; above 5 the timer is never set.
    NeuronRanges::Range timer_threshold{1.0f, 6.0f};
    // "network.mutation_step": a mutation moves the value it picks by a draw
    // from within this share of its range's width either way, kept inside
    // the range, in place of drawing the value anew. 0 (absent): anew.
    float mutation_step = 0.0f;

    bool built() const { return shape.built() && hidden == NeuronRanges() && output == NeuronRanges(); }
    void read(const SettingsReader& r);
    void visit(const KeyVisitor& visit) const;
};
