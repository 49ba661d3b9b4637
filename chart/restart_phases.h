#pragma once
// A run's restarts as its records show them: where each restart begins,
// which generations lie in their restart's early phase (the first
// generations of every restart, which a task may score apart) and which in
// the first tenth of their restart.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/stats.h"

// The positions in `history` of the first record of every restart after
// the first: where a record's restart differs from the one before it.
std::vector<std::size_t> restart_starts(const std::vector<GenerationRecord>& history);

// For each record, whether it is among the first `early_generations`
// records of its restart; all false when `early_generations` is 0.
std::vector<bool> early_phase(const std::vector<GenerationRecord>& history, uint64_t early_generations);

// For each record, whether it is among the first tenth of its restart's
// records (none in a restart of fewer than ten).
std::vector<bool> first_tenth(const std::vector<GenerationRecord>& history);
