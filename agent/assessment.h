#pragma once
// How well an agent controller does on worlds it has never met.

#include <cstdint>
#include <ostream>

#include "individual.h"

class Assessment {
public:
    // World seeds of the unseen worlds start here; evaluation during
    // evolution uses far smaller seeds unless "seed" is 10 or more.
    static constexpr uint64_t FIRST_SEED = 1000000;

    // Runs a fresh copy of the controller on each of `worlds` unseen worlds.
    Assessment(const Individual& controller, uint64_t worlds);
    void print(std::ostream& out) const;

    uint64_t worlds = 0;
    uint64_t food_eaten = 0, poison_eaten = 0;
    uint64_t food_lying = 0, poison_lying = 0;  // in the worlds as generated
    double fitness_sum = 0.0;
};
