#pragma once
// The tracker world: a 30 by 15 strip, a five-column pad in the bottom row
// and one falling object at a time, both wrapping around the side edges.

#include <array>
#include <cstddef>
#include <cstdint>

#include "draws.h"

constexpr size_t X_SIZE = 30;
constexpr size_t Y_SIZE = 15;
// Result of a step in which no object was resolved.
constexpr int NOTHING = 100;

enum Direction { LEFT = 0, RIGHT = 1 };

struct Falling_object {
    uint64_t x;  // leftmost column
    uint64_t y;  // row, 0 is the pad's row
    uint64_t l;  // length in columns
};

// Sensor values: 1 where the column above a pad column holds the object.
using Sensors = std::array<float, 5>;

class Tarvok_land {
public:
    explicit Tarvok_land(uint64_t seed);

    Sensors get_above() const;
    // One time step with a pad move; returns the resolved object's result
    // (+L caught, 0 partly on the pad, -L missed) or NOTHING.
    int step(const Direction& d, const uint64_t& dist);
    // One time step that drops the object at once onto the unmoved pad.
    int pull();
    uint64_t getX() const { return _x; }
    Falling_object getF() const { return _f; }

private:
    bool is_object_above(const uint64_t& x) const;
    bool is_pad_below(const uint64_t& x) const;
    void generate_new_object();
    int resolve_falled_abject();
    uint64_t draw() { return draws::full_u64(_randomness); }
    // A column number below twice the width, brought back onto the strip.
    static uint64_t wrap(uint64_t x) { return x >= X_SIZE ? x - X_SIZE : x; }

    Falling_object _f;
    uint64_t _x;
    draws::Generator _randomness;
};
