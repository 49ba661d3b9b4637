#pragma once
// How well a tracker controller does on worlds it has never met.

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tarvok/individual.h"

class Assessment {
public:
    // World seeds of the unseen worlds start here, far above any seed that
    // an evaluation during evolution would reach in practice.
    static constexpr uint64_t FIRST_SEED = 1000000;

    // Runs a fresh copy of the controller on each of `worlds` unseen worlds,
    // of seeds `first_seed` on. The tracker has no reference rule:
    // `reference` must be false.
    Assessment(const Individual& controller, uint64_t worlds, bool reference, uint64_t first_seed = FIRST_SEED);
    void print(std::ostream& out) const;
    // The figures print() reports, by name, unrounded: "caught_pct",
    // "avoided_pct", "partly_pct", with pulls on "pulled_pct" and
    // "pulls_per_run", then "score_per_run".
    std::vector<std::pair<std::string, double>> figures() const;
    // The shares of small objects caught and of big ones avoided, in %;
    // 100 when there were none.
    double caught_percent() const;
    double avoided_percent() const;

    uint64_t first_seed = FIRST_SEED;

    uint64_t worlds = 0;
    uint64_t resolved = 0;
    uint64_t small = 0, small_caught = 0;  // length 1 to 4
    uint64_t big = 0, big_avoided = 0;     // length 5 and 6
    uint64_t partly = 0;                   // landed partly on the pad
    uint64_t pulled = 0;                   // pulled down before reaching the pad's row
    double score_sum = 0.0;
};
