#pragma once
// Which worlds an evaluation plays: handed by the engine to the task with
// every evaluation, so that nothing about the run in progress is kept in
// the settings.

#include <cstdint>
#include <optional>

struct EvaluationRuns {
    // How many runs the evaluation takes.
    uint64_t runs = 1;
    // The seed of the first run's world, for a task whose worlds are
    // numbered: run i plays the world of seed first_world + i.
    uint64_t first_world = 0;
    // In fitness testing: the generations of the current restart before
    // this one (0 in its first). Empty otherwise: the choice among
    // restarts, assessments, replays.
    std::optional<uint64_t> restart_generation;

    // The current generation's runs ("rep_per_gen" of them, numbered from
    // rep_per_gen * the generations completed), as fitness testing plays
    // them with `restart_generation`, or as anything else plays them
    // without it.
    static EvaluationRuns of_generation(std::optional<uint64_t> restart_generation = std::nullopt);
    // The worlds the leaders of restarts are measured on: those of the
    // generation that would come next, or with "evolution.restart_choice_runs"
    // that many worlds from the first of those on.
    static EvaluationRuns for_choice();
};
