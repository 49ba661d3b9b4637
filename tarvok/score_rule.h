#pragma once
// How a tracker run is scored: each result's count times its weight, then
// the shaping terms, added to a running total in that order, in float; the
// same sums whether a run was played alone or in a lane.

#include <array>
#include <cstdint>
#include <optional>

struct ScoreRule {
    std::array<float, 13> weights{};  // per result -6 .. +6
    float under_small = 0.0f;         // "score.under_small", per step
    float over_big = 0.0f;            // "score.over_big", per step

    // This build's weights for the pull mode, or those the settings give
    // instead; the early ones in a restart's first generations
    // (`restart_generation` of them before this one) when fitness testing.
    static ScoreRule of(std::optional<uint64_t> restart_generation = std::nullopt);

    // `start` plus the score of the results.
    float of_results(const std::array<uint64_t, 13>& counters, float start) const
    {
        float total = start;
        for (uint64_t k = 0; k < counters.size(); ++k)
            total = total + static_cast<float>(counters[k]) * weights[k];
        return total;
    }
    // `start` plus the score of a run: its results and its steps with a
    // small object wholly and a big one partly above the pad.
    float of_run(const std::array<uint64_t, 13>& counters, uint64_t under, uint64_t over, float start) const
    {
        float total = of_results(counters, start);
        if (under_small != 0.0f)
            total = total + static_cast<float>(under) * under_small;
        if (over_big != 0.0f)
            total = total - static_cast<float>(over) * over_big;
        return total;
    }
};
