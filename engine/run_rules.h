#pragma once
// The rules a run follows from one generation to the next, as plain
// functions of its records: where a restart ends, how many fitness
// evaluations a generation makes, how the run-wide statistics fold. The
// generation loop follows them, and so does anyone who reads a run back.

#include <cstdint>
#include <vector>

#include "engine/stats.h"

// Whether the restart that began after the first `start` of the first
// `done` records has met the stop rule: the configured count of
// generations, or a best fitness at or past the threshold (or not a
// number) in its last generation, which runs at least once.
bool restart_met_stop_rule(const std::vector<GenerationRecord>& history, uint64_t done, uint64_t start);

// The restarts of a run's records, when every restart but the last ends
// once it meets the stop rule and at most `restarts` run: each record's
// `restart` set to the run it belongs to, and where the last one began.
struct RestartCount {
    uint64_t begun_after_first = 0;  // restarts begun after the first run
    uint64_t start = 0;              // the records before the last restart
};
RestartCount number_restarts(std::vector<GenerationRecord>& history, uint64_t restarts);

// Fitness evaluations of one population in one generation: the adults,
// and the children but in the first generation of a restart.
uint64_t evaluations_of_generation(bool first_of_restart);

// The statistics of the adults of several populations as one (islands):
// the largest maximum, the smallest minimum, the mean of the averages, in
// the order given.
Stats combined_stats(const std::vector<Stats>& populations);

// Folds one generation's statistics into the run-wide best, worst and sum.
void fold_run_stats(Stats& best, Stats& worst, Stats& sum, const Stats& generation);
