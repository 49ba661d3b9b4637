#pragma once
// How well an agent controller does on worlds it has never met.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "agent/individual.h"

class Assessment {
public:
    // World seeds of the unseen worlds start here; evaluation during
    // evolution uses far smaller seeds unless "seed" is 10 or more.
    static constexpr uint64_t FIRST_SEED = 1000000;

    // Runs a fresh copy of the controller on each of `worlds` unseen worlds;
    // with `reference`, the greedy rule too, on the same worlds.
    Assessment(const Individual& controller, uint64_t worlds, bool reference);
    // The controller's figures, each followed by the rule's when measured.
    void print(std::ostream& out) const;
    // The figures print() reports, by name, per run: "food_per_run",
    // "poison_per_run", "fitness_per_run", with the rule "reference_food"
    // and "reference_poison".
    std::vector<std::pair<std::string, double>> figures() const;

    // What one agent ate over all the worlds.
    struct Eaten {
        uint64_t food = 0, poison = 0;
        double fitness_sum = 0.0;
    };

    uint64_t worlds = 0;
    uint64_t food_lying = 0, poison_lying = 0;  // in the worlds as generated
    Eaten controller;
    std::optional<Eaten> rule;
};
